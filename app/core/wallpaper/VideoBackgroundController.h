#pragma once

#include "core/wallpaper/AppWallpaper.h"
#include "core/wallpaper/WallpaperPlayer.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

class QQuickWindow;

namespace pelto::state {
class SettableText;
}

namespace pelto::wallpaper {

class WallpaperPlayerFactory;

// Decides which wallpaper video a screen's background plays, and owns that screen's player:
// the view (VideoBackground.qml) draws `player` once `ready`. One per shown screen; UI thread.
//
// The three variants differ only in when they load:
// - signIn: at start() and at each environmentChanged(), unless the selected key is the one
//   it loaded last;
// - onboarding: at start() and at each environmentChanged(), even with the same key;
// - frame: at start() (which the view calls after its first frame) and at every later change
//   of the selection; it empties the area at once, waits for the old player's disposal before
//   making the next one, and logs a failure to load.
// While `suspended` (nobody can see the window) the player is paused, and a player that loads
// meanwhile is not played until it ends. Ending the controller disposes its player.
class VideoBackgroundController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("core/state/SettableText.h")
    Q_MOC_INCLUDE("core/wallpaper/WallpaperPlayerFactory.h")
    Q_MOC_INCLUDE(<QQuickWindow>)
    // "signIn", "onboarding" or "frame" (the default; also for any other text). Set it before
    // start().
    Q_PROPERTY(QString variant READ variantName WRITE setVariantName NOTIFY variantChanged)
    // The selected wallpaper key (the registry's `selectedWallpaper`).
    Q_PROPERTY(pelto::state::SettableText *selection READ selection WRITE setSelection NOTIFY
                   selectionChanged)
    Q_PROPERTY(pelto::wallpaper::WallpaperPlayerFactory *playerFactory READ playerFactory WRITE
                   setPlayerFactory NOTIFY playerFactoryChanged)
    // Where the players draw: the view's VideoOutput (or its sink) while it shows video.
    Q_PROPERTY(QObject *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(pelto::wallpaper::WallpaperPlayer *player READ player NOTIFY playerChanged)
    Q_PROPERTY(bool suspended READ suspended WRITE setSuspended NOTIFY suspendedChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // The current player's video size in pixels; 0 without a player or before it is known.
    Q_PROPERTY(int naturalWidth READ naturalWidth NOTIFY naturalSizeChanged)
    Q_PROPERTY(int naturalHeight READ naturalHeight NOTIFY naturalSizeChanged)
public:
    explicit VideoBackgroundController(QObject *parent = nullptr);
    ~VideoBackgroundController() override;

    VideoBgVariant variant() const { return m_variant; }
    void setVariant(VideoBgVariant variant);
    QString variantName() const;
    void setVariantName(const QString &name);

    state::SettableText *selection() const { return m_selection; }
    void setSelection(state::SettableText *selection);
    WallpaperPlayerFactory *playerFactory() const { return m_factory; }
    void setPlayerFactory(WallpaperPlayerFactory *factory);
    QObject *videoSink() const { return m_videoSink; }
    void setVideoSink(QObject *sink);

    WallpaperPlayer *player() const { return m_player.get(); }
    bool suspended() const { return m_suspended; }
    void setSuspended(bool suspended);
    bool ready() const { return m_ready; }
    QSize naturalSize() const;
    int naturalWidth() const { return naturalSize().width(); }
    int naturalHeight() const { return naturalSize().height(); }
    // The key of the last load; none before the first, so that a first load always proceeds,
    // also for the empty key (which plays the star-space video like any unknown key).
    std::optional<QString> lastKey() const { return m_lastKey; }

    // The first load, once. Does nothing without a selection.
    Q_INVOKABLE void start();
    // start() once `window` has shown its next frame. Without a window it waits to be called
    // again with one: an item gets its window only once it is placed in a scene, and starting
    // the media framework then would hold back the window's first frame. Learns the renderer
    // from that frame before the first player is made.
    Q_INVOKABLE void startAfterFrame(QQuickWindow *window);
    // The screen's surroundings changed: signIn and onboarding load again (see above); the
    // frame follows the selection instead and ignores it.
    Q_INVOKABLE void environmentChanged();

signals:
    void variantChanged();
    void selectionChanged();
    void playerFactoryChanged();
    void videoSinkChanged();
    void playerChanged();
    void readyChanged();
    void naturalSizeChanged();
    void suspendedChanged();

private:
    using PlayerPtr = std::shared_ptr<WallpaperPlayer>;

    void initForKey();
    QCoro::Task<void> startPlayer(PlayerPtr player);
    QCoro::Task<void> loadVideo(QString key);
    void followSelection();
    void onSelectionChanged();

    PlayerPtr makePlayer(const QString &assetPath) const;
    void setPlayer(PlayerPtr player);
    PlayerPtr takePlayer();
    void setReady(bool ready);
    static void disposeDetached(PlayerPtr player);

    VideoBgVariant m_variant = VideoBgVariant::frame;
    QPointer<state::SettableText> m_selection;
    QPointer<WallpaperPlayerFactory> m_factory;
    QPointer<QObject> m_videoSink;
    QMetaObject::Connection m_selectionConnection;
    PlayerPtr m_player;
    bool m_ready = false;
    bool m_started = false;
    bool m_suspended = false;
    QPointer<QQuickWindow> m_frameWindow;
    std::optional<QString> m_lastKey;
};

} // namespace pelto::wallpaper
