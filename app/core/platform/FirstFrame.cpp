#include "core/platform/FirstFrame.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>
#include <utility>

namespace pelto::platform {

void afterFirstFrame(QQuickWindow *window, QObject *context, std::function<void()> work,
                     std::optional<std::chrono::milliseconds> atLatest) {
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto runOnce = [pending, connection] {
        QObject::disconnect(*connection);
        if (*pending)
            std::exchange(*pending, {})();
    };
    // frameSwapped comes from the render thread; the queued connection brings it back here.
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, context, runOnce,
                                   Qt::QueuedConnection);
    if (atLatest)
        QTimer::singleShot(*atLatest, context, runOnce);
}

} // namespace pelto::platform
