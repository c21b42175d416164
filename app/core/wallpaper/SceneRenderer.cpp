#include "core/wallpaper/SceneRenderer.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>

#include <memory>

namespace pelto::wallpaper {

SceneRenderer::SceneRenderer() {
    if (auto *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

SceneRenderer *SceneRenderer::instance() {
    // Kept for the whole process: windows and their render threads may ask until the end.
    static SceneRenderer *const renderer = new SceneRenderer;
    return renderer;
}

SceneRenderer *SceneRenderer::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine) {
    Q_UNUSED(qmlEngine);
    Q_UNUSED(jsEngine);
    SceneRenderer *renderer = instance();
    QJSEngine::setObjectOwnership(renderer, QJSEngine::CppOwnership);
    return renderer;
}

QString SceneRenderer::name() const {
    QMutexLocker lock(&m_mutex);
    return m_name;
}

bool SceneRenderer::isSoftwareName(const QString &glRenderer) {
    for (const char *rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (glRenderer.contains(QLatin1String(rasteriser), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void SceneRenderer::note(const QString &name, bool software) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_known.load())
            return;
        m_name = name;
        m_software.store(software);
        m_known.store(true);
    }
    QMetaObject::invokeMethod(this, &SceneRenderer::changed, Qt::QueuedConnection);
}

void SceneRenderer::reset() {
    {
        QMutexLocker lock(&m_mutex);
        m_name.clear();
        m_software.store(false);
        m_known.store(false);
    }
    emit changed();
}

void SceneRenderer::learnFrom(QQuickWindow *window) {
    if (!window || known())
        return;
    // Qt Quick's own software backend is known before any frame.
    switch (QQuickWindow::graphicsApi()) {
    case QSGRendererInterface::Software:
        note(QStringLiteral("software"), true);
        return;
    case QSGRendererInterface::OpenGL:
        break;
    default:
        // Vulkan and the like run on a GPU.
        note(QStringLiteral("hardware"), false);
        return;
    }
    // With OpenGL the driver names itself, on the thread that renders, while its context is
    // current: right after the frame is swapped.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection] {
            SceneRenderer *renderer = instance();
            if (!renderer->known()) {
                QOpenGLContext *context = QOpenGLContext::currentContext();
                if (!context)
                    return; // Not OpenGL, or not yet: look again at the next frame.
                const auto *text =
                    reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
                const QString name = text ? QString::fromUtf8(text) : QString();
                renderer->note(name, isSoftwareName(name));
            }
            QObject::disconnect(*connection);
        },
        Qt::DirectConnection);
}

} // namespace pelto::wallpaper
