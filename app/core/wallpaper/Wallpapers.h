#pragma once

#include "core/wallpaper/AppWallpaper.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

namespace pelto::wallpaper {

// The wallpaper catalogue and the asset helpers as QML sees them (`Wallpapers`): the settings
// picker lists `all`, the screens resolve asset paths and the veil through it. Stateless; UI
// thread.
class Wallpapers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList all READ all CONSTANT)
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)
public:
    using QObject::QObject;

    // The catalogue entries (`appWallpaper` values), in the picker's order.
    QVariantList all() const;
    QUrl logoUrl() const { return AppWallpaper::assetUrl(QString::fromLatin1(kLogoAsset)); }

    Q_INVOKABLE pelto::wallpaper::AppWallpaper forKey(const QString &key) const {
        return AppWallpaper::forKey(key);
    }
    Q_INVOKABLE QUrl assetUrl(const QString &path) const { return AppWallpaper::assetUrl(path); }
    // `variant` is "signIn", "onboarding" or "frame"; anything else counts as "frame".
    Q_INVOKABLE double veilOpacity(const QString &variant, double strength) const;
    // The uniform scale that makes a video of the natural size cover the box (see
    // AppWallpaper::coverRect); 0 when the natural size is not known.
    Q_INVOKABLE double coverScale(double naturalWidth, double naturalHeight, double boxWidth,
                                  double boxHeight) const;

    // The variant a view names, with "frame" for anything unknown.
    static VideoBgVariant variantFromName(const QString &name);
};

} // namespace pelto::wallpaper
