#include "core/wallpaper/WallpaperPlayerFactory.h"

#include "core/wallpaper/MediaWallpaperPlayer.h"
#include "core/wallpaper/StillWallpaperPlayer.h"

namespace pelto::wallpaper {

WallpaperPlayerFactory::Create WallpaperPlayerFactory::fromEnvironment(platform::Clock *clock) {
    if (qEnvironmentVariable("PELTO_WALLPAPER_PLAYER") == QLatin1String("still")) {
        return [](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
            return std::make_unique<StillWallpaperPlayer>(std::move(assetPath));
        };
    }
    return [clock](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
        return std::make_unique<MediaWallpaperPlayer>(std::move(assetPath), clock);
    };
}

} // namespace pelto::wallpaper
