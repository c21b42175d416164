#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <stdexcept>

namespace pelto::wallpaper {

// Why a player could not load or start its video: the asset is missing or undecodable, it took
// too long, or the player was disposed first.
class WallpaperPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plays one wallpaper video: looping, at a volume, drawn into a video sink (or shown as a still
// picture by players that have no video). Made for one asset path by the
// WallpaperPlayerFactory; a video background keeps it from its load until the next load or its
// own end, and disposes it then. Every pending operation holds the player alive until it
// settles, so disposal makes a pending initialize() fail rather than leave it hanging. UI thread.
class WallpaperPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Players are made by the wallpaper player factory")
    Q_PROPERTY(QString assetPath READ assetPath CONSTANT)
    Q_PROPERTY(QSize naturalSize READ naturalSize NOTIFY naturalSizeChanged)
    Q_PROPERTY(QUrl stillSource READ stillSource CONSTANT)
    Q_PROPERTY(bool hasStill READ hasStill CONSTANT)
public:
    explicit WallpaperPlayer(QString assetPath, QObject *parent = nullptr)
        : QObject(parent)
        , m_assetPath(std::move(assetPath)) {}

    // The asset path it was made for, e.g. "assets/videos/snowfall.mp4".
    QString assetPath() const { return m_assetPath; }

    // Loads the asset. Throws WallpaperPlayerError when it is missing or unreadable, or when the
    // player is disposed before loading ends.
    virtual QCoro::Task<void> initialize() = 0;
    virtual QCoro::Task<void> setLooping(bool looping) = 0;
    // 0.0 (silent) to 1.0.
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual QCoro::Task<void> play() = 0;
    // Holds the video on its current frame, so that nothing is decoded or drawn until play()
    // again; for a window nobody sees.
    virtual QCoro::Task<void> pause() = 0;
    // The video's size in pixels; empty until it is known.
    virtual QSize naturalSize() const = 0;
    // Stops playback and lets go of the media. The player is of no further use.
    virtual QCoro::Task<void> dispose() = 0;

    // A picture to show in place of video frames; empty for players that draw into a sink.
    virtual QUrl stillSource() const { return {}; }
    bool hasStill() const { return !stillSource().isEmpty(); }
    // Where decoded frames go: a QVideoSink, or a VideoOutput item. Null detaches. Players
    // without video ignore it.
    virtual void setVideoSink(QObject *sink) { Q_UNUSED(sink); }

signals:
    void naturalSizeChanged();

private:
    QString m_assetPath;
};

} // namespace pelto::wallpaper
