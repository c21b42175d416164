#pragma once

#include "core/wallpaper/WallpaperPlayer.h"

namespace pelto::wallpaper {

// Shows a wallpaper's preview still in place of its video: for screenshots and for machines
// without video decoding. Loading fails when the video asset is not in the catalogue or its
// still cannot be read; everything else completes at once. UI thread.
class StillWallpaperPlayer final : public WallpaperPlayer {
    Q_OBJECT
public:
    explicit StillWallpaperPlayer(QString assetPath, QObject *parent = nullptr);

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> setLooping(bool looping) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QSize naturalSize() const override { return m_size; }
    QCoro::Task<void> dispose() override;
    QUrl stillSource() const override { return m_still; }

private:
    QUrl m_still;
    QSize m_size;
};

} // namespace pelto::wallpaper
