#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

namespace pelto::wallpaper {

// The kinds of wallpaper; every catalogue entry is a looping video.
enum class WallpaperType { video };

// Which screen a video background sits behind. They differ in when they restart the video and
// in how strong a veil their screen lays over it.
enum class VideoBgVariant { signIn, onboarding, frame };

// One wallpaper of the catalogue: the key stored in the preferences and the cloud settings, the
// name the settings picker shows, and the asset paths of its video and preview still (relative
// to the assets folder). Immutable value; QML sees it as `appWallpaper`.
struct AppWallpaper {
    Q_GADGET
    QML_VALUE_TYPE(appWallpaper)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString type READ typeName CONSTANT)
    Q_PROPERTY(QString videoAsset MEMBER videoAsset CONSTANT)
    Q_PROPERTY(QString previewImage MEMBER previewImage CONSTANT)
    Q_PROPERTY(QUrl videoUrl READ videoUrl CONSTANT)
    Q_PROPERTY(QUrl previewUrl READ previewUrl CONSTANT)
public:
    QString key;
    QString name;
    WallpaperType type = WallpaperType::video;
    QString videoAsset;
    QString previewImage;

    QString typeName() const;
    QUrl videoUrl() const { return assetUrl(videoAsset); }
    QUrl previewUrl() const { return assetUrl(previewImage); }

    bool operator==(const AppWallpaper &) const = default;

    // The catalogue, in the order the settings picker shows it.
    static const QList<AppWallpaper> &all();
    // The entry with `key`; any other key, the empty one included, gives the star-space entry
    // (key "none"), which is never reported as an error.
    static const AppWallpaper &forKey(const QString &key);
    // The entry whose video is `videoAsset`, or null.
    static const AppWallpaper *forVideoAsset(const QString &videoAsset);

    // The folder the App's assets are installed in: "assets" beside libpelto_app.so (in the
    // build tree <build>/bin/assets), else beside the running executable.
    static QString assetsDir();
    // The local file of an asset path such as "assets/images/logo.png" (the leading "assets/"
    // names the folder itself), and its file URL. Paths that would leave the folder give an
    // empty result.
    static QString assetFile(const QString &path);
    static QUrl assetUrl(const QString &path);

    // The opacity of the black veil a screen lays over its video: the overlay strength scaled
    // by 0.85 behind the app frame and the onboarding flow, by 0.6 behind the sign-in page.
    static double veilOpacity(VideoBgVariant variant, double strength);
    // Where a video of `natural` size goes so that it covers `box` uniformly: the larger of the
    // two scale factors, centred, overflowing the box where the aspect ratios differ. An empty
    // natural size covers the box exactly.
    static QRectF coverRect(const QSizeF &natural, const QSizeF &box);
};

inline constexpr auto kLogoAsset = "assets/images/logo.png";

} // namespace pelto::wallpaper
