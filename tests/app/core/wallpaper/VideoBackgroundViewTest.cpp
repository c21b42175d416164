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

// The frame's video background shown in a 640×400 window of its own, over a registry of its own
// whose files are named after `tag` in `dir`. `storedWallpaper` is the user's choice, if any.
class BackgroundScene {
public:
    BackgroundScene(const QTemporaryDir &dir, const QString &tag, const QString &storedWallpaper)
        : m_prefs(platform::Preferences::load(dir.filePath(tag + QStringLiteral(".json")))) {
        if (!storedWallpaper.isEmpty())
            m_prefs->setString(QStringLiteral("selected_wallpaper"), storedWallpaper);
        // Never set up: the background reads no backend value.
        m_client = std::make_unique<backend::BackendClient>(backend::BackendConfig::fromBuild(),
                                                            m_prefs.get(), &m_clock);
        m_registry = std::make_unique<di::AppRegistry>(
            &m_host, &m_clock, m_prefs.get(), m_client.get(),
            di::AppRegistry::Options{.databasePath = dir.filePath(tag + QStringLiteral(".db"))});
        di::AppRegistry::setQmlInstance(m_registry.get());
    }
    ~BackgroundScene() {
        m_created.reset();
        m_view.reset();
        di::AppRegistry::setQmlInstance(nullptr);
    }

    // Makes the background and shows its window over `windowColor`; false (with the test failed)
    // when either did not happen.
    bool show(QColor windowColor) {
        m_view = std::make_unique<QQuickView>();
        app::prepareEngine(m_view->engine());
        QQmlComponent component(m_view->engine());
        component.setData("import QtQuick\nimport Pelto\n"
                          "VideoBackground { variant: \"frame\"; width: 640; height: 400 }",
                          QUrl(QStringLiteral("memory:/VideoBackgroundViewTest.qml")));
        // The module's types load on the QML loader thread.
        if (!QTest::qWaitFor([&component] { return !component.isLoading(); }, 20000)) {
            QTest::qFail("the QML module did not load", __FILE__, __LINE__);
            return false;
        }
        m_created.reset(component.create());
        if (!m_created) {
            QTest::qFail(qPrintable(component.errorString()), __FILE__, __LINE__);
            return false;
        }
        background = qobject_cast<QQuickItem *>(m_created.get());
        background->setParentItem(m_view->contentItem());
        m_view->resize(640, 400);
        m_view->setColor(windowColor);
        m_view->show();
        return QTest::qWaitForWindowExposed(m_view.get());
    }
    QQuickView &view() { return *m_view; }

    QQuickItem *background = nullptr;

private:
    testing::FakeHost m_host;
    platform::FakeClock m_clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0))};
    std::unique_ptr<platform::Preferences> m_prefs;
    std::unique_ptr<backend::BackendClient> m_client;
    std::unique_ptr<di::AppRegistry> m_registry;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QObject> m_created;
};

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
    {
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        BackgroundScene scene(m_dir, tag, stored);
        QVERIFY(scene.show(Qt::white));
        QQuickItem *background = scene.background;
        QQuickView &view = scene.view();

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
    }
    qunsetenv("PELTO_WALLPAPER_PLAYER");
}

void VideoBackgroundViewTest::softwareRendererShowsTheStillByDefault() {
    // As a fresh process would find it.
    wallpaper::SceneRenderer::instance()->reset();
    BackgroundScene scene(m_dir, QStringLiteral("still"), {});
    testing::LogCapture log;
    QVERIFY(scene.show(Qt::white));
    QQuickItem *background = scene.background;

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
}

QTEST_MAIN(VideoBackgroundViewTest)

#include "VideoBackgroundViewTest.moc"
