#include "FakeHost.h"
#include "GraphicsDriverPin.h"
#include "LogCapture.h"

#include "PeltoApp.h"
#include "core/di/AppRegistry.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/state/SettableText.h"
#include "core/wallpaper/SceneRenderer.h"
#include "core/wallpaper/VideoBackgroundController.h"
#include "core/wallpaper/WallpaperPlayer.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pelto;

namespace {

// Whether a shared library whose file name contains `name` is loaded into this process.
bool loaded(const char *name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// The media framework's QML plugin and its GStreamer backend.
constexpr auto kMultimediaQml = "libquickmultimediaplugin";
constexpr auto kGStreamer = "libgstreamermediaplugin";

} // namespace

// The App's video background as the App runs it: the registry's default player, on a real X
// server through OpenGL (Mesa's llvmpipe here). The video (QtMultimedia decoding the installed
// videos into the view's VideoOutput) is forced, since on a software rasteriser the default is
// the still picture.
class VideoBackgroundViewTest : public QObject {
    Q_OBJECT

public:
    VideoBackgroundViewTest() { testsupport::pinGraphicsDriver(); }

private slots:
    // First: it also proves that the still picture loads no part of the media framework, which
    // the video, once played in this process, leaves loaded.
    void softwareRendererShowsTheStillByDefault();
    void framePlaysTheStoredWallpaper_data();
    void framePlaysTheStoredWallpaper();

private:
    QTemporaryDir m_dir;
};

void VideoBackgroundViewTest::framePlaysTheStoredWallpaper_data() {
    QTest::addColumn<QString>("stored"); // empty: no preference
    QTest::addColumn<QString>("asset");
    QTest::addRow("first run") << ""
                               << "assets/videos/abstract_animation.mp4";
    QTest::addRow("snowfall") << "snowfall"
                              << "assets/videos/snowfall.mp4";
    QTest::addRow("unknown key") << "aurora"
                                 << "assets/videos/wallpaper_default.mp4";
}

void VideoBackgroundViewTest::framePlaysTheStoredWallpaper() {
    QFETCH(QString, stored);
    QFETCH(QString, asset);
    qputenv("PELTO_WALLPAPER_PLAYER", "video");
    testing::FakeHost host;
    platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    auto prefs = platform::Preferences::load(m_dir.filePath(tag + QStringLiteral(".json")));
    if (!stored.isEmpty())
        prefs->setString(QStringLiteral("selected_wallpaper"), stored);
    // Never set up: the background reads no backend value.
    backend::BackendClient client(backend::BackendConfig::fromBuild(), prefs.get(), &clock);
    di::AppRegistry registry(&host, &clock, prefs.get(), &client,
                             {.databasePath = m_dir.filePath(tag + QStringLiteral(".db"))});
    di::AppRegistry::setQmlInstance(&registry);

    {
        QQuickView view;
        app::prepareEngine(view.engine());
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Pelto\n"
                          "VideoBackground { variant: \"frame\"; width: 640; height: 400 }",
                          QUrl(QStringLiteral("memory:/VideoBackgroundViewTest.qml")));
        // The module's types load on the QML loader thread.
        QTRY_VERIFY(!component.isLoading());
        std::unique_ptr<QObject> created(component.create());
        QVERIFY2(created, qPrintable(component.errorString()));
        auto *background = qobject_cast<QQuickItem *>(created.get());
        background->setParentItem(view.contentItem());
        view.resize(640, 400);
        view.setColor(Qt::white);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // GStreamer loads and decodes in its own threads; this waits for them.
        QTRY_VERIFY_WITH_TIMEOUT(background->property("ready").toBool(), 15000);
        auto *player = background->property("player").value<wallpaper::WallpaperPlayer *>();
        QVERIFY(player);
        QCOMPARE(player->assetPath(), asset);
        QVERIFY(!player->hasStill());
        QVERIFY(background->findChild<QObject *>(QStringLiteral("videoBackgroundOutput")));
        QVERIFY(loaded(kMultimediaQml));

        // A decoded frame covers the white window: dark everywhere, corner to corner.
        const auto darkAt = [&view](QPoint point) {
            return qGray(view.grabWindow().pixel(point)) < 140;
        };
        QTRY_VERIFY_WITH_TIMEOUT(darkAt(QPoint(320, 200)), 15000);
        QVERIFY(darkAt(QPoint(2, 2)));
        QVERIFY(darkAt(QPoint(637, 397)));

        // Nobody sees a hidden window: the video holds still until it is shown again.
        auto *controller = background->findChild<wallpaper::VideoBackgroundController *>();
        QVERIFY(controller);
        QVERIFY(!controller->suspended());
        view.hide();
        QTRY_VERIFY(controller->suspended());
        view.show();
        QTRY_VERIFY(!controller->suspended());
        created.reset();
    }
    di::AppRegistry::setQmlInstance(nullptr);
    qunsetenv("PELTO_WALLPAPER_PLAYER");
}

void VideoBackgroundViewTest::softwareRendererShowsTheStillByDefault() {
    // As a fresh process would find it.
    wallpaper::SceneRenderer::instance()->reset();
    testing::FakeHost host;
    platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
    auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("still.json")));
    backend::BackendClient client(backend::BackendConfig::fromBuild(), prefs.get(), &clock);
    di::AppRegistry registry(&host, &clock, prefs.get(), &client,
                             {.databasePath = m_dir.filePath(QStringLiteral("still.db"))});
    di::AppRegistry::setQmlInstance(&registry);
    testing::LogCapture log;
    {
        QQuickView view;
        app::prepareEngine(view.engine());
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Pelto\n"
                          "VideoBackground { variant: \"frame\"; width: 640; height: 400 }",
                          QUrl(QStringLiteral("memory:/VideoBackgroundViewTest.qml")));
        QTRY_VERIFY(!component.isLoading());
        std::unique_ptr<QObject> created(component.create());
        QVERIFY2(created, qPrintable(component.errorString()));
        auto *background = qobject_cast<QQuickItem *>(created.get());
        background->setParentItem(view.contentItem());
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QTRY_VERIFY_WITH_TIMEOUT(background->property("ready").toBool(), 15000);
        // The player was made after the window's first frame had named its renderer.
        QVERIFY(wallpaper::SceneRenderer::instance()->known());
        QVERIFY2(wallpaper::SceneRenderer::instance()->software(),
                 qPrintable(wallpaper::SceneRenderer::instance()->name()));
        auto *player = background->property("player").value<wallpaper::WallpaperPlayer *>();
        QVERIFY(player);
        QVERIFY(player->hasStill());
        QCOMPARE(log.lines().filter(QStringLiteral("draws in software")).size(), 1);
        QVERIFY(!background->findChild<QObject *>(QStringLiteral("videoBackgroundOutput")));
        QVERIFY(!loaded(kMultimediaQml));
        QVERIFY(!loaded(kGStreamer));
        created.reset();
    }
    di::AppRegistry::setQmlInstance(nullptr);
}

QTEST_MAIN(VideoBackgroundViewTest)

#include "VideoBackgroundViewTest.moc"
