#pragma once

// What the in-process host tests do to the host's views as a user would: find an item by its
// name, click it with the mouse, and end the run by closing the main window.

#include "QuickItems.h"
#include "SettledScene.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

namespace pelto::testing {

using pelto::host::findItem;

inline QQuickItem *item(QQuickView *view, const QString &name) {
    return view ? findItem(view->rootObject(), name) : nullptr;
}

// Clicks the middle of `target` once it stands still (see SettledLayout.h).
inline void click(QQuickView *view, QQuickItem *target) {
    const QRect settled = waitSettled(target);
    QVERIFY2(!settled.isEmpty(), "the target is not shown, or did not stand still");
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, settled.center());
}

// Closes `mainWindow` from inside the application's own loop and runs that loop, as a run of the
// host does: the application quits only from it. The loop's exit status; 1 when the application
// had not quit after `giveUpMs`.
inline int closeAndRunUntilQuit(QWindow *mainWindow, int giveUpMs) {
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, mainWindow, [mainWindow] { mainWindow->close(); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &giveUp, [] { QCoreApplication::exit(1); });
    close.start(0);
    giveUp.start(giveUpMs);
    return QCoreApplication::exec();
}

} // namespace pelto::testing
