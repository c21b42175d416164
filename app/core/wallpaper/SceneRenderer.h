#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <atomic>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;

namespace pelto::wallpaper {

// What draws the App's windows, as far as their cost goes: a software rasteriser (Mesa's
// llvmpipe or softpipe, or Qt Quick's own `software` backend), which draws every frame on the
// CPU, or anything else. One per process, since every window shares the scene graph's backend
// and the GL driver; learnt from the first frame a window renders (`Renderer` in QML). Written
// from the render thread, read on the UI thread; `changed` arrives on the UI thread.
class SceneRenderer : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Renderer)
    QML_SINGLETON
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(bool software READ software NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
public:
    static SceneRenderer *instance();
    static SceneRenderer *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool known() const { return m_known.load(); }
    // False while not known: until a frame says otherwise, a renderer is taken to be hardware.
    bool software() const { return m_software.load(); }
    QString name() const;

    // Learns the renderer from `window`'s next frame, unless it is known already. Call on the UI
    // thread.
    void learnFrom(QQuickWindow *window);
    // Records what draws; the first record holds. Any thread.
    void note(const QString &name, bool software);
    // Forgets what was learnt (for tests that pretend to be on another machine).
    void reset();

    // Whether a GL_RENDERER text names a software rasteriser.
    static bool isSoftwareName(const QString &glRenderer);

signals:
    void changed();

private:
    SceneRenderer();

    mutable QMutex m_mutex;
    QString m_name;
    std::atomic<bool> m_known = false;
    std::atomic<bool> m_software = false;
};

} // namespace pelto::wallpaper
