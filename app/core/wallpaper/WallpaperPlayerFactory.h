#pragma once

#include "core/wallpaper/WallpaperPlayer.h"

#include <QObject>
#include <QtQmlIntegration>

#include <functional>
#include <memory>

namespace pelto::platform {
class Clock;
}

namespace pelto::wallpaper {

// Makes the players of the video backgrounds. The registry holds one for the run
// (`Registry.wallpaperPlayerFactory`), built from its options, so tests and screenshots swap the
// real video player for another. UI thread.
class WallpaperPlayerFactory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the wallpaper player factory")
public:
    using Create = std::function<std::unique_ptr<WallpaperPlayer>(QString assetPath)>;

    // An empty `create` makes no players (a video background then stays empty).
    explicit WallpaperPlayerFactory(Create create, QObject *parent = nullptr)
        : QObject(parent)
        , m_create(std::move(create)) {}

    // A new player for `assetPath`, or null.
    std::unique_ptr<WallpaperPlayer> create(const QString &assetPath) const {
        return m_create ? m_create(assetPath) : nullptr;
    }

    // What a run uses unless told otherwise, by the environment variable PELTO_WALLPAPER_PLAYER:
    // "still" shows each wallpaper's preview still (screenshots, machines that cannot decode
    // video); "video" plays the videos through QtMultimedia; unset or anything else plays them
    // too, except where a software rasteriser draws the windows (SceneRenderer), which would
    // spend more than a core redrawing the window for every video frame: there the stills are
    // shown, and the first player made says so in the log. `clock` times out a load that never
    // ends; it must outlive the players.
    static Create fromEnvironment(platform::Clock *clock);

private:
    Create m_create;
};

} // namespace pelto::wallpaper
