#include "core/wallpaper/MediaWallpaperPlayer.h"

#include "core/async/NextSignal.h"
#include "core/platform/Clock.h"
#include "core/wallpaper/AppWallpaper.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMediaPlayer>

namespace pelto::wallpaper {

MediaWallpaperPlayer::MediaWallpaperPlayer(QString assetPath, platform::Clock *clock,
                                           QObject *parent)
    : WallpaperPlayer(std::move(assetPath), parent)
    , m_clock(clock)
    , m_player(new QMediaPlayer(this)) {
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia)
                    settle({});
                else if (status == QMediaPlayer::InvalidMedia)
                    settle(m_player->errorString().isEmpty() ? QStringLiteral("invalid media")
                                                             : m_player->errorString());
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) {
                settle(message.isEmpty() ? QStringLiteral("playback error") : message);
            });
    connect(m_player, &QMediaPlayer::metaDataChanged, this,
            &MediaWallpaperPlayer::updateNaturalSize);
    connect(m_player, &QMediaPlayer::tracksChanged, this, &MediaWallpaperPlayer::updateNaturalSize);
}

MediaWallpaperPlayer::~MediaWallpaperPlayer() = default;

QCoro::Task<void> MediaWallpaperPlayer::initialize() {
    if (m_disposed)
        throw WallpaperPlayerError("the player was disposed");
    if (m_load != Load::idle)
        throw WallpaperPlayerError("the player was already initialised");
    const QString file = AppWallpaper::assetFile(assetPath());
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw WallpaperPlayerError("asset not found: " + assetPath().toStdString());

    m_load = Load::pending;
    if (m_clock) {
        m_timeout = m_clock->createTimer();
        connect(m_timeout.get(), &platform::Timer::timeout, this,
                [this] { settle(QStringLiteral("loading timed out")); });
        m_timeout->start(kLoadTimeout, false);
    }
    // GStreamer reports loading (and most failures) later, from the event loop.
    m_player->setSource(QUrl::fromLocalFile(file));
    if (m_load == Load::pending)
        co_await pelto::async::nextSignal(this, &MediaWallpaperPlayer::loadSettled);
    if (m_load == Load::failed)
        throw WallpaperPlayerError(m_error.toStdString());
    updateNaturalSize();
}

QCoro::Task<void> MediaWallpaperPlayer::setLooping(bool looping) {
    m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    co_return;
}

QCoro::Task<void> MediaWallpaperPlayer::setVolume(double volume) {
    if (volume <= 0) {
        if (m_audio) {
            m_player->setAudioOutput(nullptr);
            delete m_audio;
            m_audio = nullptr;
        }
        co_return;
    }
    if (!m_audio) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_audio->setVolume(float(std::min(volume, 1.0)));
    co_return;
}

QCoro::Task<void> MediaWallpaperPlayer::play() {
    if (m_disposed)
        throw WallpaperPlayerError("the player was disposed");
    m_player->play();
    if (m_player->error() != QMediaPlayer::NoError)
        throw WallpaperPlayerError(m_player->errorString().toStdString());
    co_return;
}

QCoro::Task<void> MediaWallpaperPlayer::pause() {
    if (m_disposed)
        throw WallpaperPlayerError("the player was disposed");
    m_player->pause();
    co_return;
}

QCoro::Task<void> MediaWallpaperPlayer::dispose() {
    m_disposed = true;
    // A pending load fails for this reason, not for whatever the teardown below reports.
    settle(QStringLiteral("the player was disposed"));
    m_player->stop();
    m_player->setVideoOutput(nullptr);
    m_player->setSource(QUrl());
    co_return;
}

void MediaWallpaperPlayer::setVideoSink(QObject *sink) {
    if (!m_disposed)
        m_player->setVideoOutput(sink);
}

void MediaWallpaperPlayer::settle(const QString &error) {
    if (m_load != Load::pending)
        return;
    m_timeout.reset();
    m_load = error.isEmpty() ? Load::loaded : Load::failed;
    m_error = error;
    emit loadSettled();
}

void MediaWallpaperPlayer::updateNaturalSize() {
    QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (!size.isValid()) {
        const QList<QMediaMetaData> tracks = m_player->videoTracks();
        if (!tracks.isEmpty())
            size = tracks.first().value(QMediaMetaData::Resolution).toSize();
    }
    if (!size.isValid() || size == m_size)
        return;
    m_size = size;
    emit naturalSizeChanged();
}

} // namespace pelto::wallpaper
