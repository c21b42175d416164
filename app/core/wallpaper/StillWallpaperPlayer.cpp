#include "core/wallpaper/StillWallpaperPlayer.h"

#include "core/wallpaper/AppWallpaper.h"

#include <QImageReader>

namespace pelto::wallpaper {

namespace {

QUrl stillFor(const QString &videoAsset) {
    const AppWallpaper *entry = AppWallpaper::forVideoAsset(videoAsset);
    return entry ? entry->previewUrl() : QUrl();
}

} // namespace

StillWallpaperPlayer::StillWallpaperPlayer(QString assetPath, QObject *parent)
    : WallpaperPlayer(std::move(assetPath), parent)
    , m_still(stillFor(this->assetPath())) {}

QCoro::Task<void> StillWallpaperPlayer::initialize() {
    if (m_still.isEmpty())
        throw WallpaperPlayerError("no still for " + assetPath().toStdString());
    QImageReader reader(m_still.toLocalFile());
    const QSize size = reader.size();
    if (!size.isValid())
        throw WallpaperPlayerError(QStringLiteral("cannot read %1: %2")
                                       .arg(m_still.toLocalFile(), reader.errorString())
                                       .toStdString());
    m_size = size;
    emit naturalSizeChanged();
    co_return;
}

QCoro::Task<void> StillWallpaperPlayer::setLooping(bool looping) {
    Q_UNUSED(looping);
    co_return;
}

QCoro::Task<void> StillWallpaperPlayer::setVolume(double volume) {
    Q_UNUSED(volume);
    co_return;
}

QCoro::Task<void> StillWallpaperPlayer::play() {
    co_return;
}

QCoro::Task<void> StillWallpaperPlayer::pause() {
    co_return;
}

QCoro::Task<void> StillWallpaperPlayer::dispose() {
    co_return;
}

} // namespace pelto::wallpaper
