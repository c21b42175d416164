#include "core/wallpaper/ScriptedWallpaperPlayer.h"

#include <QCoro/QCoroSignal>

namespace pelto::wallpaper {

ScriptedWallpaperPlayer::ScriptedWallpaperPlayer(QString assetPath, QSize naturalSize,
                                                 QObject *parent)
    : WallpaperPlayer(std::move(assetPath), parent)
    , m_naturalSize(naturalSize) {}

QCoro::Task<void> ScriptedWallpaperPlayer::initialize() {
    m_calls << QStringLiteral("initialize");
    if (m_disposed)
        throw WallpaperPlayerError("the player was disposed");
    if (!m_loadAtOnce) {
        m_initializing = true;
        co_await qCoro(this, &ScriptedWallpaperPlayer::initializationSettled);
    }
    if (!m_initError.isEmpty())
        throw WallpaperPlayerError(m_initError.toStdString());
    m_loaded = true;
    emit naturalSizeChanged();
}

void ScriptedWallpaperPlayer::completeInitialization() {
    if (!m_initializing)
        return;
    m_initializing = false;
    emit initializationSettled();
}

void ScriptedWallpaperPlayer::failInitialization(const QString &error) {
    if (!m_initializing)
        return;
    m_initializing = false;
    m_initError = error;
    emit initializationSettled();
}

QCoro::Task<void> ScriptedWallpaperPlayer::setLooping(bool looping) {
    m_calls << QStringLiteral("setLooping(%1)").arg(looping ? "true" : "false");
    co_return;
}

QCoro::Task<void> ScriptedWallpaperPlayer::setVolume(double volume) {
    m_calls << QStringLiteral("setVolume(%1)").arg(volume);
    co_return;
}

QCoro::Task<void> ScriptedWallpaperPlayer::play() {
    m_calls << QStringLiteral("play");
    if (!m_playError.isEmpty())
        throw WallpaperPlayerError(m_playError.toStdString());
    co_return;
}

QCoro::Task<void> ScriptedWallpaperPlayer::pause() {
    m_calls << QStringLiteral("pause");
    co_return;
}

QCoro::Task<void> ScriptedWallpaperPlayer::dispose() {
    m_calls << QStringLiteral("dispose");
    if (m_disposalEndsLoad)
        failInitialization(QStringLiteral("the player was disposed"));
    if (m_holdDisposal) {
        m_disposing = true;
        co_await qCoro(this, &ScriptedWallpaperPlayer::disposalSettled);
        m_disposing = false;
    }
    m_disposed = true;
}

void ScriptedWallpaperPlayer::completeDisposal() {
    if (m_disposing)
        emit disposalSettled();
}

WallpaperPlayerFactory::Create ScriptedWallpaperPlayers::factory() {
    return [this](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
        auto player = std::make_unique<ScriptedWallpaperPlayer>(std::move(assetPath));
        m_made.append(player.get());
        return player;
    };
}

WallpaperPlayerFactory::Create ScriptedWallpaperPlayers::instant() {
    return [](QString assetPath) -> std::unique_ptr<WallpaperPlayer> {
        auto player = std::make_unique<ScriptedWallpaperPlayer>(std::move(assetPath));
        player->loadAtOnce();
        return player;
    };
}

int ScriptedWallpaperPlayers::alive() const {
    int count = 0;
    for (const auto &player : m_made) {
        if (player)
            ++count;
    }
    return count;
}

} // namespace pelto::wallpaper
