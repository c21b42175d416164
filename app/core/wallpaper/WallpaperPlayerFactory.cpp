#include "core/wallpaper/WallpaperPlayerFactory.h"

#include "core/wallpaper/MediaWallpaperPlayer.h"
#include "core/wallpaper/SceneRenderer.h"
#include "core/wallpaper/StillWallpaperPlayer.h"

#include <QDebug>

#include <memory>

namespace pelto::wallpaper {

WallpaperPlayerFactory::Create WallpaperPlayerFactory::fromEnvironment(platform::Clock *clock) {
    const QString choice = qEnvironmentVariable("PELTO_WALLPAPER_PLAYER");
    const auto still = [](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
        return std::make_unique<StillWallpaperPlayer>(std::move(assetPath));
    };
    const auto video = [clock](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
        return std::make_unique<MediaWallpaperPlayer>(std::move(assetPath), clock);
    };
    if (choice == QLatin1String("still"))
        return still;
    if (choice == QLatin1String("video"))
        return video;
    auto told = std::make_shared<bool>(false);
    return [still, video, told](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
        const SceneRenderer *renderer = SceneRenderer::instance();
        if (!renderer->software())
            return video(std::move(assetPath));
        if (!*told) {
            *told = true;
            qInfo().noquote() << QStringLiteral(
                                     "[VideoBg] %1 draws in software: showing the wallpaper's "
                                     "still picture (PELTO_WALLPAPER_PLAYER=video plays the video)")
                                     .arg(renderer->name());
        }
        return still(std::move(assetPath));
    };
}

} // namespace pelto::wallpaper
