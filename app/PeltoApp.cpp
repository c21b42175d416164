#include "PeltoApp.h"

#include "core/async/DetachedTask.h"
#include "core/di/AppRegistry.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/Preferences.h"
#include "core/routing/AppRouter.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/services/notifications/NotificationService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSocketNotifier>
#include <QThreadPool>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <memory>
#include <set>
#include <thread>

namespace pelto::app {

void bindToolkit() {
    // One locale only: dates, numbers and the QML engine's language never follow the system's.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (QLocale() != english)
        QLocale::setDefault(english);
    // The theme paints the Basic style; the platform's default style (Fusion on Linux) would
    // follow the desktop's palette instead. Set once, before any engine imports the controls.
    static bool styled = false;
    if (!styled) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        styled = true;
    }
}

void prepareEngine(QQmlEngine *engine) {
    bindToolkit();
    // Qt 6.4 does not put the resource root on the import path by itself.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->setUiLanguage(QStringLiteral("en_US"));
}

backend::BackendConfig backendConfigFromEnvironment(backend::BackendConfig build) {
    if (qEnvironmentVariableIsSet("PELTO_BACKEND_URL"))
        build.baseUrl = QUrl(qEnvironmentVariable("PELTO_BACKEND_URL"), QUrl::StrictMode);
    if (qEnvironmentVariableIsSet("PELTO_BACKEND_KEY"))
        build.publishableKey = qEnvironmentVariable("PELTO_BACKEND_KEY");
    return build;
}

namespace {

constexpr auto kRuntimeName = "peltoAppRuntime";

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Set by the test hooks "hang-teardown" and "event-left-at-teardown".
bool g_hangTeardown = false;
bool g_eventLeftAtTeardown = false;

// Leaves two events posted to the UI thread for the application object's teardown, as a
// video sink's last frame does: a queued call whose functor owns an object, and then an event of
// that object's own, so that deleting the call ends an object with an event still posted.
void leaveEventsForTeardown() {
    auto *owned = new QObject;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [holder = std::shared_ptr<QObject>(owned)] {},
        Qt::QueuedConnection);
    QCoreApplication::postEvent(owned, new QEvent(QEvent::User));
}

// Everything the running App owns: the preferences store, the backend client and the registry
// built over them. Lives under the host's main view, so it goes with the view, while the event
// loop and the database's worker can still finish what was sent; UI thread.
class AppRuntime : public QObject {
public:
    explicit AppRuntime(QObject *parent)
        : QObject(parent) {
        setObjectName(QLatin1String(kRuntimeName));
    }

    ~AppRuntime() override {
        // The registry's values hold the client and the store; they go first.
        registry.reset();
        client.reset();
        if (g_hangTeardown)
            std::this_thread::sleep_for(std::chrono::minutes(1));
        if (g_eventLeftAtTeardown)
            leaveEventsForTeardown();
    }

    std::unique_ptr<platform::Preferences> preferences;
    std::unique_ptr<backend::BackendClient> client;
    std::unique_ptr<di::AppRegistry> registry;
};

// PELTO_TRACE_FRAMES: logs, once per router location, the moment the first frame showing it was
// on screen ("pelto: first frame of /home at 1234.567 ms", CLOCK_MONOTONIC), for start-up
// measurements. The location a frame shows is taken while the frame is synchronised (the UI
// thread waits then), and the line is written when that frame is swapped, on the render thread.
class FrameTrace : public QObject {
public:
    FrameTrace(QQuickView *view, routing::AppRouter *router)
        : QObject(view)
        , m_router(router) {
        connect(
            view, &QQuickWindow::afterSynchronizing, this, [this] { onSynchronized(); },
            Qt::DirectConnection);
        connect(
            view, &QQuickWindow::frameSwapped, this, [this] { onSwapped(); }, Qt::DirectConnection);
    }

private:
    void onSynchronized() { m_frameLocation = m_router ? m_router->location() : QString(); }
    void onSwapped() {
        const double at = monotonicMs();
        if (m_frameLocation.isEmpty() || !m_seen.insert(m_frameLocation).second)
            return;
        logLine(QStringLiteral("pelto: first frame of %1 at %2 ms")
                    .arg(m_frameLocation)
                    .arg(at, 0, 'f', 3));
    }

    QPointer<routing::AppRouter> m_router;
    // Render thread only, but for the write while the UI thread waits in synchronisation.
    QString m_frameLocation;
    std::set<QString> m_seen;
};

// PELTO_TEST_HOOKS: end-to-end tests drive the real process through its standard input, one
// command a line, each answered by one line on standard output:
//   locate PATH  -> "pelto-test: locate PATH X Y W H" (the rectangle on the screen of the
//                   first shown item named PATH, or the last name of OUTER/NAME inside a shown
//                   OUTER) or "pelto-test: locate PATH none"
//   eval EXPR    -> "pelto-test: eval RESULT" or "pelto-test: eval error: MESSAGE"; EXPR is
//                   evaluated in the root view's context, where the Pelto module is imported.
//   grab PATH    -> "pelto-test: grab ok" once the main view's picture is saved as PATH (PNG),
//                   or "pelto-test: grab error".
//   hang-teardown -> "pelto-test: hang-teardown ok"; the App's teardown at the end of the run
//                   then blocks for a minute, as a teardown that hangs would.
//   event-left-at-teardown -> "pelto-test: event-left-at-teardown ok"; the App's teardown then
//                   leaves a queued call owning an object with an event of its own posted.
class TestHooks : public QObject {
public:
    explicit TestHooks(QQuickView *view)
        : QObject(view)
        , m_view(view)
        , m_stdin(STDIN_FILENO, QSocketNotifier::Read, this) {
        connect(&m_stdin, &QSocketNotifier::activated, this, [this] { readCommands(); });
    }

private:
    void readCommands() {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            m_stdin.setEnabled(false);
            return;
        }
        m_buffer.append(chunk, static_cast<qsizetype>(got));
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            run(line);
        }
    }

    void run(const QString &line) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("locate"))
            logLine(QStringLiteral("pelto-test: locate %1 %2").arg(argument, locate(argument)));
        else if (command == QLatin1String("eval"))
            logLine(QStringLiteral("pelto-test: eval ") + evaluate(argument));
        else if (command == QLatin1String("grab"))
            logLine(QStringLiteral("pelto-test: grab ") +
                    (m_view && m_view->grabWindow().save(argument, "PNG")
                         ? QStringLiteral("ok")
                         : QStringLiteral("error")));
        else if (command == QLatin1String("hang-teardown")) {
            g_hangTeardown = true;
            logLine(QStringLiteral("pelto-test: hang-teardown ok"));
        } else if (command == QLatin1String("event-left-at-teardown")) {
            g_eventLeftAtTeardown = true;
            logLine(QStringLiteral("pelto-test: event-left-at-teardown ok"));
        } else
            logLine(QStringLiteral("pelto-test: unknown command ") + command);
    }

    // Items of the visual tree under `from` named `name` that a user can see: visible, with a
    // size, and fully opaque (a screen fading out during a change does not count).
    static void shown(QQuickItem *from, const QString &name, QList<QQuickItem *> &found) {
        const auto children = from->childItems();
        for (QQuickItem *child : children) {
            if (!child->isVisible() || child->opacity() < 0.999)
                continue;
            if (child->objectName() == name && child->width() > 0 && child->height() > 0)
                found.append(child);
            shown(child, name, found);
        }
    }

    // NAME, or OUTER/NAME for a NAME inside a shown OUTER.
    QString locate(const QString &path) const {
        QQuickItem *scope = m_view ? m_view->contentItem() : nullptr;
        const QStringList names = path.split(QLatin1Char('/'));
        QQuickItem *item = nullptr;
        for (const QString &name : names) {
            QList<QQuickItem *> found;
            if (scope)
                shown(scope, name, found);
            item = found.isEmpty() ? nullptr : found.first();
            scope = item;
        }
        if (!item)
            return QStringLiteral("none");
        const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
        return QStringLiteral("%1 %2 %3 %4")
            .arg(qRound(topLeft.x()))
            .arg(qRound(topLeft.y()))
            .arg(qRound(item->width()))
            .arg(qRound(item->height()));
    }

    QString evaluate(const QString &source) const {
        QQuickItem *root = m_view ? m_view->rootObject() : nullptr;
        QQmlContext *context = root ? qmlContext(root) : nullptr;
        if (!context)
            return QStringLiteral("error: no root view");
        QQmlExpression expression(context, root, source);
        bool undefined = false;
        const QVariant value = expression.evaluate(&undefined);
        if (expression.hasError())
            return QStringLiteral("error: ") + expression.error().description();
        return undefined ? QStringLiteral("undefined") : value.toString();
    }

    QPointer<QQuickView> m_view;
    QSocketNotifier m_stdin;
    QByteArray m_buffer;
};

QCoro::Task<void> startUp(Host *host, StartOptions options) {
    QPointer<QQuickView> view = host->mainView();
    if (!view) {
        host->startFailed(QStringLiteral("the host has no main view."));
        co_return;
    }

    // 1. The toolkit.
    prepareEngine(view->engine());

    // 2. The preferences store (a missing or unreadable file reads as empty).
    QPointer<AppRuntime> runtime = new AppRuntime(view);
    platform::Clock *clock = platform::Clock::system();
    runtime->preferences = platform::Preferences::load(options.preferencesPath.isEmpty()
                                                           ? platform::Preferences::defaultPath()
                                                           : options.preferencesPath);
    // A file that cannot be written is tried again on the clock, so a change (a sign-out) made
    // while it could not be reaches it once it can.
    runtime->preferences->setClock(clock);
    // When the run's loop ends, before anything is torn down: the preferences are written, and
    // work still queued for Qt's worker pool (icon decodes, agent analyses) is dropped. The
    // application object waits for that pool before the process can end, and with the loop
    // gone no result of it would reach anyone; the tasks already running finish.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, runtime.data(),
                     [runtime] {
                         if (runtime && runtime->preferences)
                             runtime->preferences->flush();
                         QThreadPool::globalInstance()->clear();
                     });

    // 3. The backend client: no network yet, so an offline start still shows its window.
    const backend::BackendConfig config =
        options.backend ? *options.backend
                        : backendConfigFromEnvironment(backend::BackendConfig::fromBuild());
    QString failure;
    if (config.baseUrl.isEmpty()) {
        failure = QStringLiteral("the backend URL is not set in this build.");
    } else if (config.publishableKey.isEmpty()) {
        failure = QStringLiteral("the backend key is not set in this build.");
    } else {
        try {
            runtime->client =
                std::make_unique<backend::BackendClient>(config, runtime->preferences.get(), clock);
            runtime->client->setUp();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    if (!failure.isEmpty()) {
        delete runtime.data();
        host->startFailed(failure);
        co_return;
    }
    QPointer<backend::BackendClient> client(runtime->client.get());
    host->setLoginLinkHandler([client](const QUrl &link) {
        if (client)
            client->acceptLoginCallback(link);
    });

    // 4. Local notifications: without them the App still runs.
    services::NotificationService *notifications =
        options.notifications ? options.notifications : &services::NotificationService::instance();
    try {
        co_await notifications->init();
    } catch (...) {
        logLine(QStringLiteral("NotificationService init failed: ") +
                async::errorText(std::current_exception()));
    }
    if (!runtime || !view)
        co_return;
    if (!options.registry.notifications)
        options.registry.notifications = notifications;

    // 5. The UI: the registry over the store and the client, and the root view, which reads the
    // router and starts the jobs that live for the run.
    runtime->registry =
        std::make_unique<di::AppRegistry>(host, clock, runtime->preferences.get(),
                                          runtime->client.get(), std::move(options.registry));
    di::AppRegistry::setQmlInstance(runtime->registry.get());
    if (qEnvironmentVariableIsSet("PELTO_TRACE_FRAMES"))
        new FrameTrace(view, runtime->registry->appRouterProvider());
    if (qEnvironmentVariableIsSet("PELTO_TEST_HOOKS"))
        new TestHooks(view);

    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QString::fromLatin1(kRootUrl)));
    if (view->status() == QQuickView::Error) {
        QStringList errors;
        for (const auto &e : view->errors())
            errors << e.toString();
        host->startFailed(errors.join(QLatin1Char('\n')));
        co_return;
    }
    view->setTitle(view->rootObject()->property("title").toString());
}

} // namespace

void start(Host *host, StartOptions options) {
    async::startDetached(startUp(host, std::move(options)), QStringLiteral("Pelto start-up"));
}

di::AppRegistry *runningRegistry(Host *host) {
    QQuickView *view = host ? host->mainView() : nullptr;
    auto *runtime =
        view ? view->findChild<QObject *>(QLatin1String(kRuntimeName), Qt::FindDirectChildrenOnly)
             : nullptr;
    return runtime ? static_cast<AppRuntime *>(runtime)->registry.get() : nullptr;
}

} // namespace pelto::app

extern "C" Q_DECL_EXPORT void pelto_app_start(pelto::Host *host) {
    // On a software renderer every texture and layer (a glass card's picture and its depth
    // buffer) is a malloc'd block of a few hundred kilobytes to a few megabytes, made afresh when
    // its item changes size (the sidebar narrowing at a session's start). glibc raises its mmap
    // threshold to the largest such block freed, after which they come from the heap and their
    // freed space stays resident: 25-30 MB for the rest of the run. A fixed threshold keeps
    // large blocks mapped and gives them back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    pelto::app::start(host);
}
