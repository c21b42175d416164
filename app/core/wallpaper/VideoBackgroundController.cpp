#include "core/wallpaper/VideoBackgroundController.h"

#include "core/async/DetachedTask.h"
#include "core/platform/FirstFrame.h"
#include "core/state/SettableText.h"
#include "core/wallpaper/SceneRenderer.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"
#include "core/wallpaper/Wallpapers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQuickWindow>

#include <exception>

namespace pelto::wallpaper {

namespace {

QCoro::Task<void> disposePlayer(std::shared_ptr<WallpaperPlayer> player) {
    co_await player->dispose();
}

} // namespace

VideoBackgroundController::VideoBackgroundController(QObject *parent)
    : QObject(parent) {
    // When the run's loop ends, playback stops while the views and their video sinks are all
    // still there, and the players go with the deferred deletions right after; left playing,
    // a player's streaming threads would go on delivering frames into a teardown.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (PlayerPtr old = takePlayer())
                disposeDetached(std::move(old));
        });
    }
}

VideoBackgroundController::~VideoBackgroundController() {
    if (m_player)
        disposeDetached(std::move(m_player));
}

void VideoBackgroundController::setVariant(VideoBgVariant variant) {
    if (variant == m_variant)
        return;
    m_variant = variant;
    emit variantChanged();
}

QString VideoBackgroundController::variantName() const {
    switch (m_variant) {
    case VideoBgVariant::signIn:
        return QStringLiteral("signIn");
    case VideoBgVariant::onboarding:
        return QStringLiteral("onboarding");
    case VideoBgVariant::frame:
        break;
    }
    return QStringLiteral("frame");
}

void VideoBackgroundController::setVariantName(const QString &name) {
    setVariant(Wallpapers::variantFromName(name));
}

void VideoBackgroundController::setSelection(state::SettableText *selection) {
    if (selection == m_selection)
        return;
    m_selection = selection;
    if (m_started && m_variant == VideoBgVariant::frame)
        followSelection();
    emit selectionChanged();
}

void VideoBackgroundController::setPlayerFactory(WallpaperPlayerFactory *factory) {
    if (factory == m_factory)
        return;
    m_factory = factory;
    emit playerFactoryChanged();
}

void VideoBackgroundController::setVideoSink(QObject *sink) {
    if (sink == m_videoSink)
        return;
    m_videoSink = sink;
    if (m_player)
        m_player->setVideoSink(sink);
    emit videoSinkChanged();
}

QSize VideoBackgroundController::naturalSize() const {
    return m_player ? m_player->naturalSize() : QSize();
}

void VideoBackgroundController::start() {
    if (m_started || !m_selection)
        return;
    m_started = true;
    if (m_variant == VideoBgVariant::frame) {
        followSelection();
        return;
    }
    initForKey();
}

void VideoBackgroundController::startAfterFrame(QQuickWindow *window) {
    if (!window || m_started || m_frameWindow == window)
        return;
    m_frameWindow = window;
    // Connected first, so that the renderer is known by the time start() makes a player.
    SceneRenderer::instance()->learnFrom(window);
    platform::afterFirstFrame(window, this, [this] { start(); });
}

void VideoBackgroundController::setSuspended(bool suspended) {
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    // A player not yet ready is played (or not) when its start ends.
    if (m_player && m_ready) {
        async::startDetached(suspended ? m_player->pause() : m_player->play(),
                             QStringLiteral("[VideoBg] pause or resume failed"));
    }
    emit suspendedChanged();
}

void VideoBackgroundController::environmentChanged() {
    if (!m_started || m_variant == VideoBgVariant::frame)
        return;
    initForKey();
}

void VideoBackgroundController::initForKey() {
    if (!m_selection)
        return;
    const QString key = m_selection->value();
    if (m_variant == VideoBgVariant::signIn && m_lastKey == key)
        return;
    m_lastKey = key;
    const AppWallpaper &entry = AppWallpaper::forKey(key);
    if (PlayerPtr old = takePlayer())
        disposeDetached(std::move(old));
    setReady(false);
    PlayerPtr player = makePlayer(entry.videoAsset);
    setPlayer(player);
    if (player)
        async::startDetached(startPlayer(std::move(player)),
                             QStringLiteral("[VideoBg] failed to start"));
}

QCoro::Task<void> VideoBackgroundController::startPlayer(PlayerPtr player) {
    QPointer<VideoBackgroundController> self(this);
    try {
        co_await player->initialize();
    } catch (...) {
        // These screens show the bare background until their next load.
        co_return;
    }
    // A view that moved on to another player, or went, leaves this one alone.
    if (!self || self->m_player != player)
        co_return;
    async::startDetached(player->setLooping(true), QStringLiteral("[VideoBg] setLooping failed"));
    async::startDetached(player->setVolume(0.0), QStringLiteral("[VideoBg] setVolume failed"));
    if (!self->m_suspended)
        async::startDetached(player->play(), QStringLiteral("[VideoBg] play failed"));
    self->setReady(true);
}

void VideoBackgroundController::followSelection() {
    disconnect(m_selectionConnection);
    if (!m_selection)
        return;
    m_selectionConnection = connect(m_selection, &state::SettableText::changed, this,
                                    &VideoBackgroundController::onSelectionChanged);
    onSelectionChanged();
}

void VideoBackgroundController::onSelectionChanged() {
    if (m_selection)
        async::startDetached(loadVideo(m_selection->value()),
                             QStringLiteral("[VideoBg] failed to load"));
}

QCoro::Task<void> VideoBackgroundController::loadVideo(QString key) {
    if (m_lastKey == key)
        co_return;
    m_lastKey = key;
    PlayerPtr old = takePlayer();
    setReady(false);

    QPointer<VideoBackgroundController> self(this);
    if (old) {
        old->setVideoSink(nullptr);
        try {
            co_await old->dispose();
        } catch (...) {
            // A player that failed to stop is let go all the same.
        }
        old.reset();
    }
    // Gone, or a later change of key has taken over while the old player was going.
    if (!self || self->m_lastKey != key)
        co_return;

    const AppWallpaper &entry = AppWallpaper::forKey(key);
    PlayerPtr player = makePlayer(entry.videoAsset);
    setPlayer(player);
    if (!player)
        co_return;
    try {
        co_await player->initialize();
        // When the view went, its end disposed the player; when another load took over, that
        // load did.
        if (!self || self->m_player != player)
            co_return;
        co_await player->setLooping(true);
        if (!self || self->m_player != player)
            co_return;
        co_await player->setVolume(0.0);
        if (!self || self->m_player != player)
            co_return;
        if (!self->m_suspended) {
            co_await player->play();
            if (!self || self->m_player != player)
                co_return;
            // Hidden while play() ran: setSuspended saw no ready player to pause.
            if (self->m_suspended)
                co_await player->pause();
            if (!self || self->m_player != player)
                co_return;
        }
        self->setReady(true);
    } catch (...) {
        // A failure of a player nobody shows any more (disposed with the view or replaced) is
        // no failure to load.
        if (self && self->m_player == player) {
            qInfo().noquote() << QStringLiteral("[VideoBg] failed to load \"%1\": %2")
                                     .arg(key, async::errorText(std::current_exception()));
        }
    }
}

VideoBackgroundController::PlayerPtr
VideoBackgroundController::makePlayer(const QString &assetPath) const {
    if (!m_factory)
        return nullptr;
    std::unique_ptr<WallpaperPlayer> made = m_factory->create(assetPath);
    if (!made)
        return nullptr;
    made->setVideoSink(m_videoSink);
    // The last owner may let go from inside one of the player's own signals (a pending load
    // that disposal ends), so the object goes once control is back in the event loop.
    return PlayerPtr(made.release(), [](WallpaperPlayer *player) { player->deleteLater(); });
}

void VideoBackgroundController::setPlayer(PlayerPtr player) {
    if (m_player)
        disconnect(m_player.get(), nullptr, this, nullptr);
    m_player = std::move(player);
    if (m_player) {
        connect(m_player.get(), &WallpaperPlayer::naturalSizeChanged, this,
                &VideoBackgroundController::naturalSizeChanged);
    }
    emit playerChanged();
    emit naturalSizeChanged();
}

VideoBackgroundController::PlayerPtr VideoBackgroundController::takePlayer() {
    if (!m_player)
        return nullptr;
    PlayerPtr old = m_player;
    setPlayer(nullptr);
    return old;
}

void VideoBackgroundController::setReady(bool ready) {
    if (ready == m_ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

void VideoBackgroundController::disposeDetached(PlayerPtr player) {
    player->setVideoSink(nullptr);
    async::startDetached(disposePlayer(std::move(player)),
                         QStringLiteral("[VideoBg] failed to dispose a player"));
}

} // namespace pelto::wallpaper
