// The session set-up dialog opening over 500 installed applications, in-process.
//
//   bench_setup_dialog [ROUNDS]
//
// Builds the App's real registry over a fake host that reports 500 installed applications (each
// with a PNG icon in its application-support folder) and 20 running ones, a fake clock and a
// temporary home, and a 1280×800 window with the home page. Once the page stands it opens the
// dialog ROUNDS times (default 30) as "Start Session" does, and times, from just before the call
// that opens it:
//   - the first frame swapped with the dialog on screen;
//   - the first frame swapped with its application panel showing rows.
// The first opening of the run also reads the host's index and writes app_index.json; the later
// ones take the index from memory, as every later opening in a run of the App does. Run under a
// display (`with-x11`) with the basic render loop, so frames are swapped on this thread.
#include "FakeHost.h"

#include "PeltoApp.h"
#include "core/di/AppRegistry.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pelto;

namespace {

constexpr int kApps = 500;
constexpr int kRunning = 20;

// The home page, as a signed-in user sees it before pressing "Start Session".
const char *kWindowQml = R"(
import QtQuick
import Pelto

Window {
    width: 1280
    height: 800
    visible: true
    color: "#14121c"

    HomePage {
        id: home
        anchors.fill: parent
    }

    function openSetup() {
        home.openSessionSetup()
    }
}
)";

void writeIcon(const QString &path, const QColor &color) {
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 28, 28);
    painter.end();
    image.save(path, "PNG");
}

void fail(const char *what) {
    std::fprintf(stderr, "bench_setup_dialog: %s\n", what);
    std::exit(1);
}

struct Figures {
    std::vector<double> dialog;
    std::vector<double> panel;
};

void print(const char *label, std::vector<double> values) {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %7.1f  median %7.1f  max %7.1f ms  (n=%zu)\n", label, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    QTemporaryDir home;
    for (const char *name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    // The host's side: 500 applications with icons, 20 of them running.
    testing::FakeHost host;
    const QString support = home.filePath(QStringLiteral("app-support"));
    QDir().mkpath(support + QStringLiteral("/app_icons"));
    Value pairs = Value::array();
    Value running = Value::array();
    for (int i = 0; i < kApps; ++i) {
        const QString id = QStringLiteral("org.example.app%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("Application %1").arg(i, 3, 10, QLatin1Char('0'));
        pairs.push_back(Value::array({id.toStdString(), name.toStdString()}));
        if (i % (kApps / kRunning) == 0)
            running.push_back(id.toStdString());
        if (qEnvironmentVariableIsEmpty("BENCH_NO_ICONS"))
            writeIcon(support + QStringLiteral("/app_icons/") + id + QStringLiteral(".png"),
                      QColor::fromHsv((i * 37) % 360, 180, 220));
    }
    const QString tracking = QString::fromLatin1(channels::kTracking);
    host.answer(tracking, QStringLiteral("getAppSupportPath"), support.toStdString());
    host.answer(tracking, QStringLiteral("indexAllApps"), pairs);
    host.answer(tracking, QStringLiteral("getRunningAppBundleIds"), running);

    platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
    std::unique_ptr<platform::Preferences> prefs =
        platform::Preferences::load(home.filePath(QStringLiteral("prefs.json")));
    backend::BackendClient client(backend::BackendConfig::fromBuild(), prefs.get(), &clock);
    di::AppRegistryOptions options;
    options.databasePath = home.filePath(QStringLiteral("pelto.db"));
    options.openUrl = [](const QUrl &) {};
    options.connectivityMonitor = [] {
        return std::make_unique<platform::FakeConnectivityMonitor>(true);
    };
    auto registry =
        std::make_unique<di::AppRegistry>(&host, &clock, prefs.get(), &client, std::move(options));
    di::AppRegistry::setQmlInstance(registry.get());

    QQmlEngine engine;
    app::prepareEngine(&engine);
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            std::fprintf(stderr, "%s\n", qPrintable(warning.toString()));
    });
    QQmlComponent component(&engine);
    // A local URL: a scheme of its own would make the engine load the imports asynchronously.
    component.setData(kWindowQml,
                      QUrl::fromLocalFile(home.filePath(QStringLiteral("SetupDialogBench.qml"))));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window)
        fail(qPrintable(component.errorString()));

    // Frames are swapped on this thread (basic loop): each one is checked as it happens.
    QElapsedTimer timer;
    bool waiting = false;
    double dialogAt = -1;
    double panelAt = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!waiting)
            return;
        QObject *dialog = root->findChild<QObject *>(QStringLiteral("sessionSetupDialog"));
        if (!dialog || !dialog->property("visible").toBool())
            return;
        const double now = double(timer.nsecsElapsed()) / 1e6;
        if (dialogAt < 0)
            dialogAt = now;
        QObject *list = dialog->findChild<QObject *>(QStringLiteral("setupAppList"));
        if (panelAt < 0 && list && list->property("count").toInt() > 0)
            panelAt = now;
    });

    // The page first stands, as it does before anyone can press "Start Session".
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        app.processEvents(QEventLoop::AllEvents, 20);

    Figures first;
    Figures later;
    for (int round = 0; round < rounds; ++round) {
        dialogAt = -1;
        panelAt = -1;
        waiting = true;
        timer.start();
        QMetaObject::invokeMethod(root.get(), "openSetup");
        QElapsedTimer limit;
        limit.start();
        while ((dialogAt < 0 || panelAt < 0) && limit.elapsed() < 10000)
            app.processEvents(QEventLoop::AllEvents, 5);
        waiting = false;
        if (dialogAt < 0 || panelAt < 0)
            fail("the dialog or its panel never showed");
        Figures &figures = round == 0 ? first : later;
        figures.dialog.push_back(dialogAt);
        figures.panel.push_back(panelAt);
        QObject *dialog = root->findChild<QObject *>(QStringLiteral("sessionSetupDialog"));
        QMetaObject::invokeMethod(dialog, "close");
        // Closing lets it go; the next opening builds a new one.
        QElapsedTimer pause;
        pause.start();
        while ((root->findChild<QObject *>(QStringLiteral("sessionSetupDialog")) ||
                pause.elapsed() < 150) &&
               pause.elapsed() < 5000) {
            app.processEvents(QEventLoop::AllEvents, 10);
            // processEvents() leaves deleteLater() to the event loop proper.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::printf("set-up dialog, %d installed applications (%d running), %d openings, %s\n", kApps,
                kRunning, rounds, qPrintable(QGuiApplication::platformName()));
    print("first opening: first frame with the dialog", first.dialog);
    print("first opening: first frame with its panel", first.panel);
    print("later openings: first frame with the dialog", later.dialog);
    print("later openings: first frame with its panel", later.panel);

    root.reset();
    di::AppRegistry::setQmlInstance(nullptr);
    registry.reset();
    return 0;
}
