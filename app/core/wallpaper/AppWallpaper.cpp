#include "core/wallpaper/AppWallpaper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

namespace pelto::wallpaper {

namespace {

constexpr auto kNoneKey = "none";
constexpr auto kAssetsPrefix = "assets/";

const QHash<QString, const AppWallpaper *> &keyMap() {
    // Built once, at the first lookup, from the catalogue it points into.
    static const QHash<QString, const AppWallpaper *> map = [] {
        QHash<QString, const AppWallpaper *> byKey;
        for (const AppWallpaper &entry : AppWallpaper::all())
            byKey.insert(entry.key, &entry);
        return byKey;
    }();
    return map;
}

QString libraryDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&libraryDir), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QString AppWallpaper::typeName() const {
    switch (type) {
    case WallpaperType::video:
        return QStringLiteral("video");
    }
    return {};
}

const QList<AppWallpaper> &AppWallpaper::all() {
    static const QList<AppWallpaper> catalogue = {
        {QStringLiteral("none"), QStringLiteral("Star Space"), WallpaperType::video,
         QStringLiteral("assets/videos/wallpaper_default.mp4"),
         QStringLiteral("assets/images/wallpaper_default.jpg")},
        {QStringLiteral("snowfall"), QStringLiteral("Snowfall"), WallpaperType::video,
         QStringLiteral("assets/videos/snowfall.mp4"),
         QStringLiteral("assets/images/wallpaper_snowfall.png")},
        {QStringLiteral("abstract"), QStringLiteral("Waterfall"), WallpaperType::video,
         QStringLiteral("assets/videos/abstract_animation.mp4"),
         QStringLiteral("assets/images/wallpaper_abstract.png")},
    };
    return catalogue;
}

const AppWallpaper &AppWallpaper::forKey(const QString &key) {
    const auto &map = keyMap();
    const auto found = map.constFind(key);
    if (found != map.cend())
        return **found;
    return *map.value(QString::fromLatin1(kNoneKey));
}

const AppWallpaper *AppWallpaper::forVideoAsset(const QString &videoAsset) {
    for (const AppWallpaper &entry : all()) {
        if (entry.videoAsset == videoAsset)
            return &entry;
    }
    return nullptr;
}

QString AppWallpaper::assetsDir() {
    static const QString dir = [] {
        // The host executable and the library share a folder in a build; a test binary may lie
        // elsewhere, so the library's own location comes first.
        QString base = libraryDir();
        if (base.isEmpty())
            base = QCoreApplication::applicationDirPath();
        return QDir(base).filePath(QStringLiteral("assets"));
    }();
    return dir;
}

QString AppWallpaper::assetFile(const QString &path) {
    QString relative = path;
    if (relative.startsWith(QLatin1String(kAssetsPrefix)))
        relative.remove(0, int(qstrlen(kAssetsPrefix)));
    const QString cleaned = QDir::cleanPath(relative);
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") ||
        cleaned.startsWith(QLatin1String("../")) || cleaned == QLatin1String("..") ||
        QDir::isAbsolutePath(cleaned))
        return {};
    return QDir(assetsDir()).filePath(cleaned);
}

QUrl AppWallpaper::assetUrl(const QString &path) {
    const QString file = assetFile(path);
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

double AppWallpaper::veilOpacity(VideoBgVariant variant, double strength) {
    switch (variant) {
    case VideoBgVariant::signIn:
        return 0.6 * strength;
    case VideoBgVariant::onboarding:
    case VideoBgVariant::frame:
        return 0.85 * strength;
    }
    return strength;
}

QRectF AppWallpaper::coverRect(const QSizeF &natural, const QSizeF &box) {
    if (natural.width() <= 0 || natural.height() <= 0)
        return QRectF(QPointF(0, 0), box);
    const double scale = std::max(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF size = natural * scale;
    return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                  size);
}

} // namespace pelto::wallpaper
