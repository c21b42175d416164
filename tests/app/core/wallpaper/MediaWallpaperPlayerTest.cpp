#include "core/wallpaper/MediaWallpaperPlayer.h"
#include "core/platform/FakeClock.h"
#include "core/wallpaper/AppWallpaper.h"

#include <QCoro/QCoroTask>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <chrono>
#include <exception>
#include <optional>

using namespace pelto;
using namespace pelto::wallpaper;

namespace {

QCoro::Task<std::optional<QString>> errorOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// Runs a player operation to its end; the error text when it failed. (QCoro 0.8's waitFor
// never returns for a task that has already failed, so the failure is caught inside.)
std::optional<QString> run(QCoro::Task<void> task) {
    return QCoro::waitFor(errorOf(std::move(task)));
}

} // namespace

// The real player over QtMultimedia and GStreamer, on the videos the build installs: frames
// arrive, at the video's size, and dark enough for white text over the veil.
class MediaWallpaperPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void playsEachWallpaper_data();
    void playsEachWallpaper();
    void missingAssetFailsToInitialise();
    void disposingEndsAPendingLoad();

private:
    platform::FakeClock m_clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0))};
};

void MediaWallpaperPlayerTest::playsEachWallpaper_data() {
    QTest::addColumn<QString>("asset");
    for (const AppWallpaper &entry : AppWallpaper::all())
        QTest::addRow("%s", qPrintable(entry.key)) << entry.videoAsset;
}

void MediaWallpaperPlayerTest::playsEachWallpaper() {
    QFETCH(QString, asset);
    QVideoSink sink;
    QVideoFrame frame;
    connect(&sink, &QVideoSink::videoFrameChanged, this, [&frame](const QVideoFrame &next) {
        if (next.isValid())
            frame = next;
    });

    MediaWallpaperPlayer player(asset, &m_clock);
    player.setVideoSink(&sink);
    QCOMPARE(run(player.initialize()), std::nullopt);
    QCOMPARE(player.naturalSize(), QSize(960, 540));
    QCOMPARE(run(player.setLooping(true)), std::nullopt);
    QCOMPARE(run(player.setVolume(0.0)), std::nullopt);
    QCOMPARE(run(player.play()), std::nullopt);

    // Decoding runs in GStreamer's own threads; this waits for it, not for a timer of ours.
    QTRY_VERIFY_WITH_TIMEOUT(frame.isValid(), 15000);
    QCOMPARE(frame.size(), QSize(960, 540));
    const QImage image = frame.toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    double luminance = 0;
    for (int y = 0; y < image.height(); y += 10) {
        for (int x = 0; x < image.width(); x += 10)
            luminance += qGray(image.pixel(x, y));
    }
    luminance /= double((image.height() / 10) * (image.width() / 10));
    // Something is drawn, and it stays dark.
    QVERIFY2(luminance > 8 && luminance < 110, qPrintable(QString::number(luminance)));

    QCOMPARE(run(player.dispose()), std::nullopt);
}

void MediaWallpaperPlayerTest::missingAssetFailsToInitialise() {
    MediaWallpaperPlayer player(QStringLiteral("assets/videos/missing.mp4"), &m_clock);
    const auto error = run(player.initialize());
    QVERIFY(error.has_value());
    QVERIFY2(error->contains(QLatin1String("assets/videos/missing.mp4")), qPrintable(*error));

    MediaWallpaperPlayer escaping(QStringLiteral("assets/../libpelto_app.so"), &m_clock);
    QVERIFY(run(escaping.initialize()).has_value());
}

void MediaWallpaperPlayerTest::disposingEndsAPendingLoad() {
    MediaWallpaperPlayer player(QStringLiteral("assets/videos/snowfall.mp4"), &m_clock);
    std::optional<QString> outcome;
    bool settled = false;
    auto load = [](MediaWallpaperPlayer *p, std::optional<QString> *out,
                   bool *done) -> QCoro::Task<void> {
        try {
            co_await p->initialize();
        } catch (const std::exception &error) {
            *out = QString::fromUtf8(error.what());
        }
        *done = true;
    };
    QCoro::Task<void> loading = load(&player, &outcome, &settled);
    QCOMPARE(run(player.dispose()), std::nullopt);
    QTRY_VERIFY(settled);
    QCOMPARE(outcome, std::optional<QString>(QStringLiteral("the player was disposed")));
    QVERIFY(run(player.play()).has_value());
}

QTEST_MAIN(MediaWallpaperPlayerTest)

#include "MediaWallpaperPlayerTest.moc"
