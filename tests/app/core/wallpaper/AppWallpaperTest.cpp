#include "core/wallpaper/AppWallpaper.h"
#include "core/wallpaper/Wallpapers.h"

#include <QFileInfo>
#include <QImage>
#include <QtTest>

using namespace pelto::wallpaper;

// The catalogue, its lookups, the assets the build puts beside the library, and the geometry
// and veil the screens draw with.
class AppWallpaperTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueInPickerOrder();
    void forKey_data();
    void forKey();
    void assetPathsStayInTheAssetsFolder_data();
    void assetPathsStayInTheAssetsFolder();
    void everyAssetIsInstalledAndReadable();
    void logoIsATransparentSquare();
    void veilOpacity_data();
    void veilOpacity();
    void coverRect_data();
    void coverRect();
    void qmlSeesTheCatalogue();
};

void AppWallpaperTest::catalogueInPickerOrder() {
    const QList<AppWallpaper> &all = AppWallpaper::all();
    QCOMPARE(all.size(), 3);
    const QList<QStringList> expected = {
        {"none", "Star Space", "assets/videos/wallpaper_default.mp4",
         "assets/images/wallpaper_default.jpg"},
        {"snowfall", "Snowfall", "assets/videos/snowfall.mp4",
         "assets/images/wallpaper_snowfall.png"},
        {"abstract", "Waterfall", "assets/videos/abstract_animation.mp4",
         "assets/images/wallpaper_abstract.png"},
    };
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE((QStringList{all[i].key, all[i].name, all[i].videoAsset, all[i].previewImage}),
                 expected[i]);
        QCOMPARE(all[i].type, WallpaperType::video);
        QCOMPARE(all[i].typeName(), QStringLiteral("video"));
    }
}

void AppWallpaperTest::forKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("video");
    QTest::addRow("abstract") << "abstract"
                              << "assets/videos/abstract_animation.mp4";
    QTest::addRow("snowfall") << "snowfall"
                              << "assets/videos/snowfall.mp4";
    QTest::addRow("none is the star space") << "none"
                                            << "assets/videos/wallpaper_default.mp4";
    QTest::addRow("empty") << ""
                           << "assets/videos/wallpaper_default.mp4";
    QTest::addRow("unknown, e.g. from the cloud") << "aurora"
                                                  << "assets/videos/wallpaper_default.mp4";
    QTest::addRow("keys are exact") << "Abstract"
                                    << "assets/videos/wallpaper_default.mp4";
    QTest::addRow("a name is no key") << "Waterfall"
                                      << "assets/videos/wallpaper_default.mp4";
}

void AppWallpaperTest::forKey() {
    QFETCH(QString, key);
    QFETCH(QString, video);
    QCOMPARE(AppWallpaper::forKey(key).videoAsset, video);
}

void AppWallpaperTest::assetPathsStayInTheAssetsFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file"); // relative to the assets folder; empty: refused
    QTest::addRow("video") << "assets/videos/snowfall.mp4"
                           << "videos/snowfall.mp4";
    QTest::addRow("without the prefix") << "images/logo.png"
                                        << "images/logo.png";
    QTest::addRow("parent") << "assets/../libpelto_app.so"
                            << "";
    QTest::addRow("deeper parent") << "assets/videos/../../../etc/passwd"
                                   << "";
    QTest::addRow("absolute") << "/etc/passwd"
                              << "";
    QTest::addRow("empty") << ""
                           << "";
}

void AppWallpaperTest::assetPathsStayInTheAssetsFolder() {
    QFETCH(QString, path);
    QFETCH(QString, file);
    if (file.isEmpty()) {
        QVERIFY(AppWallpaper::assetFile(path).isEmpty());
        QVERIFY(AppWallpaper::assetUrl(path).isEmpty());
        return;
    }
    const QString expected = AppWallpaper::assetsDir() + QLatin1Char('/') + file;
    QCOMPARE(AppWallpaper::assetFile(path), expected);
    QCOMPARE(AppWallpaper::assetUrl(path), QUrl::fromLocalFile(expected));
}

void AppWallpaperTest::everyAssetIsInstalledAndReadable() {
    // The build copies them beside the library this test loaded.
    QVERIFY2(QFileInfo(AppWallpaper::assetsDir()).isDir(), qPrintable(AppWallpaper::assetsDir()));
    for (const AppWallpaper &entry : AppWallpaper::all()) {
        const QFileInfo video(AppWallpaper::assetFile(entry.videoAsset));
        QVERIFY2(video.isFile(), qPrintable(video.filePath()));
        QVERIFY2(video.size() > 10'000 && video.size() < 1'000'000, qPrintable(entry.key));
        const QImage still(AppWallpaper::assetFile(entry.previewImage));
        QVERIFY2(!still.isNull(), qPrintable(entry.previewImage));
        // The stills share the videos' 16:9 frame, so a picker tile shows them alike.
        QCOMPARE(still.width() * 9, still.height() * 16);
    }
}

void AppWallpaperTest::logoIsATransparentSquare() {
    const QImage logo(AppWallpaper::assetFile(QString::fromLatin1(kLogoAsset)));
    QVERIFY(!logo.isNull());
    QCOMPARE(logo.size(), QSize(256, 256));
    QVERIFY(logo.hasAlphaChannel());
    QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(logo.pixel(128, 128)), 255);
    QCOMPARE(Wallpapers().logoUrl(),
             AppWallpaper::assetUrl(QStringLiteral("assets/images/logo.png")));
}

void AppWallpaperTest::veilOpacity_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("strength");
    QTest::addColumn<double>("opacity");
    QTest::addRow("frame") << "frame" << 0.4 << 0.34;
    QTest::addRow("onboarding") << "onboarding" << 0.4 << 0.34;
    QTest::addRow("sign-in") << "signIn" << 0.4 << 0.24;
    QTest::addRow("sign-in, stronger setting") << "signIn" << 1.0 << 0.6;
    QTest::addRow("unknown counts as frame") << "settings" << 0.4 << 0.34;
}

void AppWallpaperTest::veilOpacity() {
    QFETCH(QString, variant);
    QFETCH(double, strength);
    QFETCH(double, opacity);
    QVERIFY(qFuzzyCompare(Wallpapers().veilOpacity(variant, strength), opacity));
}

void AppWallpaperTest::coverRect_data() {
    QTest::addColumn<QSizeF>("natural");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QRectF>("expected");
    // 1280x800 is taller than 16:9: the height decides (800/540) and the sides overflow.
    QTest::addRow("window taller than the video")
        << QSizeF(960, 540) << QSizeF(1280, 800)
        << QRectF(-(960 * 800.0 / 540 - 1280) / 2, 0, 960 * 800.0 / 540, 800);
    QTest::addRow("window wider than the video")
        << QSizeF(960, 540) << QSizeF(2000, 500) << QRectF(0, -(1125 - 500) / 2.0, 2000, 1125);
    QTest::addRow("same aspect, scaled up")
        << QSizeF(960, 540) << QSizeF(1920, 1080) << QRectF(0, 0, 1920, 1080);
    QTest::addRow("larger video scales down")
        << QSizeF(3840, 2160) << QSizeF(960, 540) << QRectF(0, 0, 960, 540);
    QTest::addRow("unknown size fills the box")
        << QSizeF() << QSizeF(1280, 800) << QRectF(0, 0, 1280, 800);
}

void AppWallpaperTest::coverRect() {
    QFETCH(QSizeF, natural);
    QFETCH(QSizeF, box);
    QFETCH(QRectF, expected);
    const QRectF rect = AppWallpaper::coverRect(natural, box);
    QVERIFY2(qAbs(rect.x() - expected.x()) < 1e-6 && qAbs(rect.y() - expected.y()) < 1e-6 &&
                 qAbs(rect.width() - expected.width()) < 1e-6 &&
                 qAbs(rect.height() - expected.height()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(rect.x())
                            .arg(rect.y())
                            .arg(rect.width())
                            .arg(rect.height())));
    // No empty band: the box lies inside the drawn video.
    QVERIFY(rect.contains(QRectF(QPointF(0, 0), box).adjusted(1e-6, 1e-6, -1e-6, -1e-6)));
}

void AppWallpaperTest::qmlSeesTheCatalogue() {
    const QVariantList all = Wallpapers().all();
    QCOMPARE(all.size(), 3);
    const auto first = all.first().value<AppWallpaper>();
    QCOMPARE(first.key, QStringLiteral("none"));
    QCOMPARE(first.previewUrl(), AppWallpaper::assetUrl(first.previewImage));
    QCOMPARE(Wallpapers().forKey(QStringLiteral("snowfall")).name, QStringLiteral("Snowfall"));
}

QTEST_MAIN(AppWallpaperTest)

#include "AppWallpaperTest.moc"
