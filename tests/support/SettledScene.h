#pragma once

// The settled wait of SettledLayout.h for an item of a Qt Quick scene in the test's own process:
// between two looks the scene draws one more frame.

#include "SettledLayout.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

#include <atomic>
#include <memory>

namespace pelto::testing {

// A frame of a Debug build with sanitizers, drawn by Mesa's software driver on a loaded machine,
// can take seconds; the first frames of a page with glass more.
constexpr int kSettleMs = 20000;

// Lets the scene of `window` move on by one frame: its pending layouts are done (polished) and
// one more frame is drawn. False when no frame came.
inline bool nextFrame(QQuickWindow *window, int ms = kSettleMs) {
    if (!window || !QQuickTest::qWaitForPolish(window, ms))
        return false;
    // frameSwapped comes from the render thread where there is one.
    auto swapped = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [swapped] { *swapped = true; },
        Qt::DirectConnection);
    window->update();
    const bool drawn = QTest::qWaitFor([&] { return swapped->load(); }, ms);
    QObject::disconnect(connection);
    return drawn;
}

// The rectangle of `item` in its window's scene once it stands still (see SettledLayout.h),
// looked at frame by frame; empty when it is not shown or did not settle within `ms`.
inline QRect waitSettled(QQuickItem *item, int ms = kSettleMs) {
    if (!item || !item->window())
        return {};
    QPointer<QQuickWindow> window = item->window();
    QPointer<QQuickItem> watched = item;
    return waitSettled(
        [watched] {
            QQuickItem *item = watched.data();
            if (!item || !item->isVisible())
                return QRect();
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                .toAlignedRect();
        },
        [window] { return nextFrame(window.data()); }, ms);
}

} // namespace pelto::testing
