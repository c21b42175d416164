#include "LogCapture.h"

#include "core/platform/FakeClock.h"
#include "core/wallpaper/SceneRenderer.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"

#include <QtTest>

using namespace pelto;
using namespace pelto::wallpaper;

// Which player the App makes by default: the video where a GPU draws, the still picture where a
// software rasteriser would redraw the whole window for every video frame, and what
// PELTO_WALLPAPER_PLAYER forces.
class WallpaperPlayerFactoryTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void softwareNames_data();
    void softwareNames();
    void choosesThePlayer_data();
    void choosesThePlayer();
    void sharedRendererTakesTheFirstNote();

private:
    platform::FakeClock m_clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0))};
};

void WallpaperPlayerFactoryTest::cleanup() {
    qunsetenv("PELTO_WALLPAPER_PLAYER");
    SceneRenderer::instance()->reset();
}

void WallpaperPlayerFactoryTest::softwareNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("software");
    QTest::addRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::addRow("softpipe") << "softpipe" << true;
    QTest::addRow("swrast") << "Mesa DRI swrast" << true;
    // AMD's Mesa driver names the LLVM that compiles its shaders; it draws on the GPU.
    QTest::addRow("radeon") << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)"
                            << false;
    QTest::addRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    QTest::addRow("unknown") << "" << false;
}

void WallpaperPlayerFactoryTest::softwareNames() {
    QFETCH(QString, name);
    QFETCH(bool, software);
    QCOMPARE(SceneRenderer::isSoftwareName(name), software);
}

void WallpaperPlayerFactoryTest::choosesThePlayer_data() {
    QTest::addColumn<QString>("environment"); // PELTO_WALLPAPER_PLAYER; "-" leaves it unset
    QTest::addColumn<QString>("renderer");    // "" when no frame has told yet
    QTest::addColumn<bool>("still");
    QTest::addColumn<bool>("logged");
    QTest::addRow("hardware") << "-"
                              << "Mesa Intel(R) UHD Graphics 620" << false << false;
    QTest::addRow("not known yet") << "-"
                                   << "" << false << false;
    QTest::addRow("llvmpipe") << "-"
                              << "llvmpipe (LLVM 15.0.6, 256 bits)" << true << true;
    QTest::addRow("unknown value, llvmpipe") << "fast"
                                             << "llvmpipe" << true << true;
    QTest::addRow("video forced on llvmpipe") << "video"
                                              << "llvmpipe" << false << false;
    QTest::addRow("still forced on hardware") << "still"
                                              << "AMD Radeon RX 580" << true << false;
}

void WallpaperPlayerFactoryTest::choosesThePlayer() {
    QFETCH(QString, environment);
    QFETCH(QString, renderer);
    QFETCH(bool, still);
    QFETCH(bool, logged);
    if (environment != QLatin1String("-"))
        qputenv("PELTO_WALLPAPER_PLAYER", environment.toUtf8());
    if (!renderer.isEmpty())
        SceneRenderer::instance()->note(renderer, SceneRenderer::isSoftwareName(renderer));

    testing::LogCapture log;
    WallpaperPlayerFactory factory(WallpaperPlayerFactory::fromEnvironment(&m_clock));
    for (const char *asset :
         {"assets/videos/snowfall.mp4", "assets/videos/wallpaper_default.mp4"}) {
        const auto player = factory.create(QString::fromLatin1(asset));
        QVERIFY(player);
        QCOMPARE(player->hasStill(), still);
    }
    // Said once, however many players follow.
    const QStringList lines = log.lines().filter(QStringLiteral("draws in software"));
    QCOMPARE(lines.size(), logged ? 1 : 0);
    if (logged) {
        QCOMPARE(lines.first(), QStringLiteral("[VideoBg] %1 draws in software: showing the "
                                               "wallpaper's still picture "
                                               "(PELTO_WALLPAPER_PLAYER=video plays the video)")
                                    .arg(renderer));
    }
}

void WallpaperPlayerFactoryTest::sharedRendererTakesTheFirstNote() {
    SceneRenderer *renderer = SceneRenderer::instance();
    QVERIFY(!renderer->known());
    QVERIFY(!renderer->software());
    renderer->note(QStringLiteral("llvmpipe"), true);
    // Another window of the same process cannot draw differently.
    renderer->note(QStringLiteral("Mesa Intel(R) UHD Graphics 620"), false);
    QVERIFY(renderer->known());
    QVERIFY(renderer->software());
    QCOMPARE(renderer->name(), QStringLiteral("llvmpipe"));
}

QTEST_MAIN(WallpaperPlayerFactoryTest)

#include "WallpaperPlayerFactoryTest.moc"
