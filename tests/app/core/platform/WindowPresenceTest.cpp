#include "core/platform/WindowPresence.h"

#include <QRasterWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace pelto::platform;

// Whether anyone can see a window, on a real X server with a window manager: what hides it from
// the user (the tray, the task bar, another window on top, the user gone) and what brings it
// back.
class WindowPresenceTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheWindow_data();
    void followsTheWindow();
    void withoutAWindowOnlyAwayCounts();
};

void WindowPresenceTest::followsTheWindow_data() {
    QTest::addColumn<QString>("change");
    QTest::addRow("closed to the tray") << "hide";
    QTest::addRow("minimised") << "minimise";
    QTest::addRow("covered by another window") << "cover";
    QTest::addRow("user away") << "away";
}

void WindowPresenceTest::followsTheWindow() {
    QFETCH(QString, change);
    QRasterWindow window;
    window.setGeometry(100, 100, 320, 240);
    WindowPresence presence;
    presence.setWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(presence.seen());
    QSignalSpy seenChanged(&presence, &WindowPresence::seenChanged);

    std::unique_ptr<QRasterWindow> cover;
    if (change == QLatin1String("hide")) {
        window.hide();
    } else if (change == QLatin1String("minimise")) {
        window.showMinimized();
    } else if (change == QLatin1String("cover")) {
        // Larger than the window and its frame, wherever the window manager puts either.
        cover = std::make_unique<QRasterWindow>();
        cover->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        const QScreen *screen = window.screen();
        cover->setGeometry(screen->geometry());
        cover->show();
        QVERIFY(QTest::qWaitForWindowExposed(cover.get()));
    } else {
        presence.setAway(true);
    }
    QTRY_VERIFY(!presence.seen());
    QVERIFY(seenChanged.count() >= 1);

    if (change == QLatin1String("hide") || change == QLatin1String("minimise"))
        window.showNormal();
    else if (cover)
        cover->hide();
    else
        presence.setAway(false);
    QTRY_VERIFY(presence.seen());
}

void WindowPresenceTest::withoutAWindowOnlyAwayCounts() {
    WindowPresence presence;
    QVERIFY(presence.seen());
    presence.setAway(true);
    QVERIFY(!presence.seen());
    presence.setAway(false);
    QVERIFY(presence.seen());
}

QTEST_MAIN(WindowPresenceTest)

#include "WindowPresenceTest.moc"
