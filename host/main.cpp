#include "DesktopIntegration.h"
#include "HostProcess.h"
#include "LoginLinkServer.h"
#include "QuitWatchdog.h"
#include "SingleInstanceLock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The App's log lines (info messages) go to standard output, one per line; warnings and errors
// keep Qt's default route to standard error.
QtMessageHandler g_defaultHandler = nullptr;

void routeMessages(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtInfoMsg) {
        std::fputs(text.toLocal8Bit().append('\n').constData(), stdout);
        std::fflush(stdout);
        return;
    }
    g_defaultHandler(type, context, text);
}

// --exit-when-shown: quit with status 0 once the App's root item is shown in the main window,
// printing its object name. Used by packaging checks and tests to prove the App loads.
void exitWhenShown(HostProcess &host) {
    QQuickView *view = host.mainView();
    auto check = [view] {
        if (view->status() == QQuickView::Ready && view->rootObject() && view->isExposed()) {
            QTextStream(stdout) << "pelto: root shown: " << view->rootObject()->objectName()
                                << Qt::endl;
            QCoreApplication::exit(0);
        }
    };
    QObject::connect(view, &QQuickView::statusChanged, view, check);
    QObject::connect(view, &QWindow::visibleChanged, view, check);
    QObject::connect(view, &QQuickWindow::frameSwapped, view, check);
}

// Runs `work` on the UI thread once `window` has drawn its first frame, or after a few seconds if
// it draws none (minimised at start): for work the first picture does not need, which would
// otherwise hold the UI thread while the window waits for it.
void afterFirstFrame(QQuickWindow *window, std::function<void()> work) {
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto runOnce = [pending] {
        if (*pending)
            std::exchange(*pending, {})();
    };
    // frameSwapped comes from the render thread; the queued connection brings it back here.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection, runOnce] {
            QObject::disconnect(*connection);
            runOnce();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(3s, window, runOnce);
}

// How long a second start waits for the running host to answer: that host may itself be
// starting (its socket comes after its windows) or ending (its lock goes with the process).
constexpr auto kHandOverLimit = 30s;

enum class HandOver { handed, lockTaken, noAnswer };

// Another host holds the lock: hands `line` to it, or takes the lock once that host has ended.
HandOver handOverToRunning(SingleInstanceLock &lock, const QString &line,
                           const QString &ownServerName) {
    const QDeadlineTimer deadline(kHandOverLimit);
    while (!deadline.hasExpired()) {
        // Refused at once while nothing listens; once connected, the running host answers when
        // its event loop runs, and the line is sent only once. Its socket is the one it wrote
        // beside the lock: the environment it started in may have named another.
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        const QString holderServerName = lock.holderServerName();
        if (LoginLinkServer::handOff(line, remaining,
                                     holderServerName.isEmpty() ? ownServerName : holderServerName))
            return HandOver::handed;
        if (lock.tryAgain())
            return HandOver::lockTaken;
        std::this_thread::sleep_for(100ms);
    }
    return HandOver::noAnswer;
}

// The run inside the application object: everything it creates is gone when it returns.
int run(QApplication &app, SingleInstanceLock &lock, const QString &serverName) {
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption exitWhenShownOption(QStringLiteral("exit-when-shown"),
                                           QStringLiteral("Quit once the App's root is shown."));
    parser.addOption(exitWhenShownOption);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A login-callback link."));
    parser.process(app);

    std::optional<QUrl> link;
    if (!parser.positionalArguments().isEmpty()) {
        link = QUrl(parser.positionalArguments().first(), QUrl::StrictMode);
        if (!LoginLinkServer::isLoginLink(*link)) {
            QTextStream(stderr) << "pelto: not a login link (only org.quillfen.pelto: is taken)"
                                << Qt::endl;
            return 2;
        }
    }
    // One host per user: a second start hands its link (or only the wish to see the window) to
    // the running one and ends.
    const QString handed = link ? link->toString(QUrl::FullyEncoded) : QString();
    if (!lock.isHeld() && lock.error().isEmpty()) {
        const qint64 holder = lock.holderPid();
        switch (handOverToRunning(lock, handed, serverName)) {
        case HandOver::handed:
            QTextStream(stdout) << "pelto: Pelto is already running (pid " << holder << "); handed "
                                << (link ? "the link" : "the window request") << " to it"
                                << Qt::endl;
            return 0;
        case HandOver::noAnswer:
            QTextStream(stderr) << "pelto: Pelto is already running (pid " << holder
                                << ") but did not answer within "
                                << std::chrono::seconds(kHandOverLimit).count()
                                << "s; not starting a second one" << Qt::endl;
            return 1;
        case HandOver::lockTaken:
            break;
        }
    } else if (!lock.isHeld()) {
        QTextStream(stderr) << "pelto: cannot take the lock " << lock.path() << " (" << lock.error()
                            << "); starting without it" << Qt::endl;
    }
    // A host that runs without the lock (an older version) still answers on the socket.
    if (LoginLinkServer::handOff(handed, 3s, serverName))
        return 0;

    HostProcess host;
    // With a tray, closing the main window leaves Pelto running there (its "Quit" ends the
    // run); without one, closing the main window ends it.
    QApplication::setQuitOnLastWindowClosed(!host.menuBar().hasTray());
    QObject::connect(&host, &HostProcess::failed, &app, [] { QCoreApplication::exit(1); });
    if (parser.isSet(exitWhenShownOption))
        exitWhenShown(host);

    LoginLinkServer links;
    if (!links.listen(serverName)) {
        QTextStream(stderr) << "pelto: login links cannot reach this window: " << serverName
                            << Qt::endl;
    }
    QObject::connect(&links, &LoginLinkServer::linkReceived, &host, [&host](const QUrl &url) {
        host.deliverLoginLink(url);
        host.showMainWindow();
    });
    QObject::connect(&links, &LoginLinkServer::showRequested, &host,
                     [&host] { host.showMainWindow(); });

    afterFirstFrame(host.mainView(), [] {
        const QString installError =
            DesktopIntegration::installApplicationEntry(QCoreApplication::applicationFilePath());
        if (!installError.isEmpty())
            QTextStream(stderr) << "pelto: " << installError << Qt::endl;
    });

    if (link)
        host.deliverLoginLink(*link);
    host.mainView()->show();
    pelto_app_start(&host);
    if (host.hasFailed())
        return 1;
    const int status = app.exec();
    pelto::host::QuitWatchdog::arm(10s);
    // The watchdog names the step of the teardown that hangs.
    pelto::host::QuitWatchdog::step("the login-link server, the App and the main view go");
    return status;
}

} // namespace

int main(int argc, char *argv[]) {
    // The names first: they name the App's data folder, where the lock lies.
    QApplication::setOrganizationName(QStringLiteral("quillfen"));
    QApplication::setApplicationName(QStringLiteral("Pelto"));
    // Chosen once: the runtime folder can appear while the host starts (Qt makes a missing
    // one), and the socket must stay the one written beside the lock.
    const QString serverName = LoginLinkServer::serverName();
    // Before anything else: a second start must not touch the socket, the preferences or the
    // database of the running one.
    SingleInstanceLock lock(SingleInstanceLock::defaultPath(), serverName);
    g_defaultHandler = qInstallMessageHandler(routeMessages);
    QApplication::setDesktopFileName(QLatin1String(DesktopIntegration::kDesktopId));
    int status;
    {
        QApplication app(argc, argv);
        status = run(app, lock, serverName);
        // Events still posted to the UI thread are dropped here rather than by the application
        // object, which deletes them while it holds the lock of the event queue: one whose
        // deletion ends an object with events of its own (a video sink's last frame) would wait
        // for that lock for ever. Here they are deleted after the lock is let go.
        pelto::host::QuitWatchdog::step("the events still posted are dropped");
        QCoreApplication::removePostedEvents(nullptr, 0);
        // Waits for the tasks of Qt's global worker pool.
        pelto::host::QuitWatchdog::step("the application object goes");
    }
    pelto::host::QuitWatchdog::step("the process exits");
    return status;
}
