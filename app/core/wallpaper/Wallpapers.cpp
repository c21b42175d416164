#include "core/wallpaper/Wallpapers.h"

namespace pelto::wallpaper {

QVariantList Wallpapers::all() const {
    QVariantList list;
    for (const AppWallpaper &entry : AppWallpaper::all())
        list.append(QVariant::fromValue(entry));
    return list;
}

double Wallpapers::veilOpacity(const QString &variant, double strength) const {
    return AppWallpaper::veilOpacity(variantFromName(variant), strength);
}

double Wallpapers::coverScale(double naturalWidth, double naturalHeight, double boxWidth,
                              double boxHeight) const {
    if (naturalWidth <= 0 || naturalHeight <= 0)
        return 0;
    return AppWallpaper::coverRect(QSizeF(naturalWidth, naturalHeight), QSizeF(boxWidth, boxHeight))
               .width() /
           naturalWidth;
}

VideoBgVariant Wallpapers::variantFromName(const QString &name) {
    if (name == QLatin1String("signIn"))
        return VideoBgVariant::signIn;
    if (name == QLatin1String("onboarding"))
        return VideoBgVariant::onboarding;
    return VideoBgVariant::frame;
}

} // namespace pelto::wallpaper
