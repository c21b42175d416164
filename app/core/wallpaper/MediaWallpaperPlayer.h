#pragma once

#include "core/wallpaper/WallpaperPlayer.h"

#include <QPointer>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::wallpaper {

// Plays a wallpaper video from the assets folder through QtMultimedia (a QMediaPlayer feeding
// the view's video sink). A muted player has no audio output at all, so it never opens a sound
// device. Loading ends when the media is loaded, fails, or kLoadTimeout passes on the clock.
// UI thread.
class MediaWallpaperPlayer final : public WallpaperPlayer {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kLoadTimeout{15};

    MediaWallpaperPlayer(QString assetPath, platform::Clock *clock, QObject *parent = nullptr);
    ~MediaWallpaperPlayer() override;

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> setLooping(bool looping) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QSize naturalSize() const override { return m_size; }
    QCoro::Task<void> dispose() override;
    void setVideoSink(QObject *sink) override;

signals:
    // Loading has ended, one way or the other; initialize() resumes on it.
    void loadSettled();

private:
    enum class Load { idle, pending, loaded, failed };

    void settle(const QString &error);
    void updateNaturalSize();

    QPointer<platform::Clock> m_clock;
    QMediaPlayer *m_player;
    QAudioOutput *m_audio = nullptr;
    std::unique_ptr<platform::Timer> m_timeout;
    Load m_load = Load::idle;
    QString m_error;
    QSize m_size;
    bool m_disposed = false;
};

} // namespace pelto::wallpaper
