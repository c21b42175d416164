#pragma once

#include "core/wallpaper/WallpaperPlayer.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace pelto::wallpaper {

// A wallpaper player whose loading and disposal end when the test says so. It records every
// call in `calls()` ("initialize", "setLooping(true)", "setVolume(0)", "play", "pause", "dispose")
// and shows nothing. By default disposal is immediate and fails a pending load, as the real player
// does. UI thread.
class ScriptedWallpaperPlayer final : public WallpaperPlayer {
    Q_OBJECT
public:
    explicit ScriptedWallpaperPlayer(QString assetPath, QSize naturalSize = QSize(960, 540),
                                     QObject *parent = nullptr);

    // Loads at once instead of waiting for completeInitialization().
    void loadAtOnce() { m_loadAtOnce = true; }

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> setLooping(bool looping) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QSize naturalSize() const override { return m_loaded ? m_naturalSize : QSize(); }
    QCoro::Task<void> dispose() override;
    void setVideoSink(QObject *sink) override { m_sink = sink; }

    // Ends a pending initialize() with success or with `error`.
    void completeInitialization();
    void failInitialization(const QString &error);
    // Keeps dispose() pending until completeDisposal().
    void holdDisposal() { m_holdDisposal = true; }
    void completeDisposal();
    // Lets a pending load go on after disposal, so that it can still complete late.
    void keepLoadingWhenDisposed() { m_disposalEndsLoad = false; }
    // Makes play() fail with `error`.
    void failPlay(const QString &error) { m_playError = error; }

    const QStringList &calls() const { return m_calls; }
    bool initializing() const { return m_initializing; }
    bool disposed() const { return m_disposed; }
    bool disposing() const { return m_disposing; }
    QObject *sink() const { return m_sink; }

signals:
    void initializationSettled();
    void disposalSettled();

private:
    QSize m_naturalSize;
    QStringList m_calls;
    QPointer<QObject> m_sink;
    QString m_initError;
    QString m_playError;
    bool m_initializing = false;
    bool m_loaded = false;
    bool m_loadAtOnce = false;
    bool m_holdDisposal = false;
    bool m_disposalEndsLoad = true;
    bool m_disposing = false;
    bool m_disposed = false;
};

// Makes ScriptedWallpaperPlayers and remembers each, in order of creation. The factory it
// hands out must not outlive it.
class ScriptedWallpaperPlayers {
public:
    WallpaperPlayerFactory::Create factory();
    // Players that load at once, by themselves; nothing remembers them. For view tests that
    // need a wallpaper that plays but no picture.
    static WallpaperPlayerFactory::Create instant();

    // Every player made so far; those already deleted are null.
    const QList<QPointer<ScriptedWallpaperPlayer>> &made() const { return m_made; }
    ScriptedWallpaperPlayer *last() const { return m_made.isEmpty() ? nullptr : m_made.last(); }
    // Players made and not yet deleted.
    int alive() const;

private:
    QList<QPointer<ScriptedWallpaperPlayer>> m_made;
};

} // namespace pelto::wallpaper
