// The host's floating views in a real window manager: the overlay panel's answers, placement and
// time, and pictures of the overlay and the popover as they stand on a user's desktop.
#include "HostProcess.h"
#include "HostViewSteps.h"
#include "ScreensFolder.h"
#include "X11Windows.h"
#include "data/datasources/platform/OverlayPlatform.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using pelto::HostReply;
using pelto::Value;
using pelto::data::OverlayPlatform;
using pelto::testing::click;
using pelto::testing::closeAndRunUntilQuit;
using pelto::testing::item;

namespace {

// Stands in for the application the user works in, under the floating views: a light document,
// the case where a see-through or pale panel would be hardest to read.
class DocumentWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(QRect(QPoint(0, 0), size()), QColor(0xE9, 0xEB, 0xEF));
        p.fillRect(QRect(0, 0, width(), 40), QColor(0xF8, 0xF9, 0xFA));
        const QRect page(160, 72, width() - 320, height() - 72);
        p.fillRect(page, Qt::white);
        p.setPen(QColor(0x20, 0x22, 0x26));
        QFont title = p.font();
        title.setPixelSize(26);
        title.setBold(true);
        p.setFont(title);
        p.drawText(page.adjusted(64, 48, -64, 0), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Quarterly planning notes"));
        // Lines of body text, as grey bars.
        for (int line = 0; line < 22; ++line) {
            const int width = (page.width() - 128) * (line % 5 == 4 ? 55 : 92 - line % 3 * 6) / 100;
            p.fillRect(QRect(page.left() + 64, page.top() + 120 + line * 26, width, 10),
                       QColor(0xC9, 0xCD, 0xD3));
        }
    }
};

// The whole screen as the X server shows it.
QImage grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The screen with `window` over `desktop` as a compositing desktop shows it: the window's own
// picture, transparent corners included. (The X server's picture of a window with an alpha
// channel is undefined.)
QImage screenWith(QQuickWindow *window, const QImage &desktop) {
    QImage screen = desktop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    painter.drawImage(window->position(), window->grabWindow());
    return screen;
}

} // namespace

class OverlayPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonsSendTheAnswer_data();
    void buttonsSendTheAnswer();
    void withoutButtonsThePanelHidesAfterItsSeconds();
    void malformedRequestIsRefused();
    void closingTheMainWindowDuringANudgeEndsTheRun();
    void overlayScreens_data();
    void overlayScreens();
    void popoverScreens_data();
    void popoverScreens();

private:
    void showDocument();

    std::unique_ptr<DocumentWindow> m_document;
    QImage m_desktop;
    std::unique_ptr<HostProcess> m_host;
    std::unique_ptr<OverlayPlatform> m_overlay;
};

void OverlayPanelTest::initTestCase() {
    m_host = std::make_unique<HostProcess>();
    m_overlay = std::make_unique<OverlayPlatform>(m_host.get());
    QQuickView *main = m_host->mainView();
    main->show();
    main->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

void OverlayPanelTest::buttonsSendTheAnswer_data() {
    QTest::addColumn<bool>("showButtons");
    QTest::addColumn<QString>("buttonMode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("answers");
    QTest::addRow("snooze") << true << ""
                            << "snoozeButton" << QStringList{"snooze"};
    QTest::addRow("refocus") << true << ""
                             << "refocusButton" << QStringList{"refocus"};
    // The warm-up invitation asks for no answer buttons, yet offers to start a session.
    QTest::addRow("warm-up start") << false << "warmup"
                                   << "startSessionButton" << QStringList{"start_session"};
    QTest::addRow("warm-up not now") << false << "warmup"
                                     << "notNowButton" << QStringList{};
}

void OverlayPanelTest::buttonsSendTheAnswer() {
    QFETCH(bool, showButtons);
    QFETCH(QString, buttonMode);
    QFETCH(QString, button);
    QFETCH(QStringList, answers);
    QSignalSpy responses(m_overlay.get(), &OverlayPlatform::nudgeResponses);

    const QString message =
        QStringLiteral("Social media can wait — your focus session is running.");
    QCoro::waitFor(
        m_overlay->showOverlay(QStringLiteral("concerned"), 10, message, showButtons, buttonMode));
    QQuickView *panel = m_host->overlay().window();
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    QVERIFY(panel->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(panel->flags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_COMPARE(panel->geometry().right(), screen.right() - 16);
    QCOMPARE(panel->geometry().top(), screen.top() + 16);
    // The user's window keeps the keyboard.
    QCOMPARE(X11Windows().activeWindow().value_or(X11Windows::Window{}).id,
             static_cast<unsigned long>(m_host->mainView()->winId()));
    QCOMPARE(item(panel, "message")->property("text").toString(), message);

    QQuickItem *target = item(panel, button);
    QVERIFY(target);
    click(panel, target);

    QTRY_VERIFY(!panel->isVisible());
    QStringList received;
    for (const QList<QVariant> &signal : responses)
        received.append(signal.at(0).toString());
    QCOMPARE(received, answers);
}

void OverlayPanelTest::withoutButtonsThePanelHidesAfterItsSeconds() {
    QCoro::waitFor(
        m_overlay->showOverlay(QStringLiteral("happy"), 1, QStringLiteral("You're so close.")));
    QQuickView *panel = m_host->overlay().window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    for (const char *name : {"snoozeButton", "refocusButton", "startSessionButton"})
        QVERIFY2(!item(panel, name) || !item(panel, name)->isVisible(), name);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
}

void OverlayPanelTest::malformedRequestIsRefused() {
    const HostReply reply =
        QCoro::waitFor(m_host->localChannel(QString::fromLatin1(pelto::channels::kOverlay))
                           ->invoke(QStringLiteral("showOverlay"), Value("You're so close.")));
    QVERIFY(reply.isError());
}

void OverlayPanelTest::closingTheMainWindowDuringANudgeEndsTheRun() {
    // Without a tray, closing the main window ends the run at once, also while a nudge that
    // would stay for minutes (a phone's unlock) is on the screen.
    QCoro::waitFor(m_overlay->showOverlay(
        QStringLiteral("concerned"), 300,
        QStringLiteral("I see you grabbed your phone... Let's get back on track.")));
    QVERIFY(QTest::qWaitForWindowExposed(m_host->overlay().window()));
    const int status = closeAndRunUntilQuit(m_host->mainView(), 15000);
    m_host->mainView()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->mainView()));
    QCOMPARE(status, 0);
    QVERIFY(!m_host->overlay().window()->isVisible());
}

void OverlayPanelTest::showDocument() {
    if (m_document)
        return;
    m_host->mainView()->hide();
    m_document = std::make_unique<DocumentWindow>();
    m_document->setFlags(Qt::FramelessWindowHint);
    m_document->setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_document->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_document.get()));
    // The page is white once the server shows the document, also where earlier panels stood
    // at the top right.
    QTRY_COMPARE(grabScreen().pixel(QGuiApplication::primaryScreen()->geometry().center()),
                 qRgb(255, 255, 255));
    m_document->update();
    QTRY_COMPARE(grabScreen().pixel(QPoint(m_document->width() - 170, 160)), qRgb(255, 255, 255));
    m_desktop = grabScreen();
}

void OverlayPanelTest::overlayScreens_data() {
    QTest::addColumn<QString>("avatarState");
    QTest::addColumn<bool>("showButtons");
    QTest::addColumn<QString>("buttonMode");
    QTest::addColumn<QString>("message");
    // The App's own texts for each kind of overlay.
    QTest::addRow("overlay-happy") << "happy" << false << ""
                                   << "You're so close.";
    QTest::addRow("overlay-happy-buttons") << "happy" << true << ""
                                           << "Break's over. Ready to get back?";
    QTest::addRow("overlay-concerned") << "concerned" << false << ""
                                       << "Lots of quick dips. Try settling into one thing.";
    QTest::addRow("overlay-concerned-buttons")
        << "concerned" << true << ""
        << "Social media can wait — your focus session is running.";
    QTest::addRow("overlay-alert")
        << "alert" << false << ""
        << "It's getting late. Whatever you're scrolling can wait. Get some rest.";
    QTest::addRow("overlay-alert-buttons")
        << "alert" << true << ""
        << "You've been bouncing between apps. Pick a lane — I'll wait.";
    QTest::addRow("overlay-warmup") << "happy" << false << "warmup"
                                    << "You've been focused for 15m. Want to make it a session?";
    // An application's long display name, and a word longer than a line.
    QTest::addRow("overlay-long-message")
        << "concerned" << true << ""
        << "You've drifted to Integrated Development Environment Community Edition for "
           "Enterprise Teams. Back to your session? "
           "https://example.com/a/very/long/address/that/has/no/spaces/at/all/anywhere";
}

void OverlayPanelTest::overlayScreens() {
    QFETCH(QString, avatarState);
    QFETCH(bool, showButtons);
    QFETCH(QString, buttonMode);
    QFETCH(QString, message);
    showDocument();

    QCoro::waitFor(m_overlay->showOverlay(avatarState, 30, message, showButtons, buttonMode));
    QQuickView *panel = m_host->overlay().window();
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(QQuickTest::qWaitForPolish(panel));

    QVERIFY(screenWith(panel, m_desktop)
                .save(pelto::testing::screenPath(QString::fromUtf8(QTest::currentDataTag()))));
    // Every line of the message shows; the buttons stay inside the panel.
    QQuickItem *text = item(panel, "message");
    QVERIFY(!text->property("truncated").toBool());
    const QRectF panelRect(0, 0, panel->width(), panel->height());
    for (const char *name :
         {"snoozeButton", "refocusButton", "startSessionButton", "notNowButton"}) {
        QQuickItem *button = item(panel, name);
        if (button && button->isVisible()) {
            const QRectF at =
                button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(panelRect.contains(at), name);
        }
    }
    panel->hide();
}

void OverlayPanelTest::popoverScreens_data() {
    QTest::addColumn<QByteArray>("popover");
    QTest::addColumn<QByteArray>("session");
    QTest::addRow("popover-idle")
        << QByteArray(
               R"({"score":0,"focusState":"unknown","deepWork":0,"shallow":0,"switches":0,"isTracking":false})")
        << QByteArray(R"({"isActive":false,"remaining":0,"progress":0.0})");
    QTest::addRow("popover-session")
        << QByteArray(
               R"({"score":85,"focusState":"deep","deepWork":42,"shallow":0,"switches":6,"isTracking":true})")
        << QByteArray(R"({"isActive":true,"remaining":1112,"progress":0.38})");
}

void OverlayPanelTest::popoverScreens() {
    QFETCH(QByteArray, popover);
    QFETCH(QByteArray, session);
    showDocument();
    pelto::LocalChannel *menubar =
        m_host->localChannel(QString::fromLatin1(pelto::channels::kMenubar));
    QVERIFY(QCoro::waitFor(menubar->invoke(QStringLiteral("updatePopover"),
                                           Value::parse(popover.toStdString())))
                .isValue());
    QVERIFY(QCoro::waitFor(menubar->invoke(QStringLiteral("updateSessionInMenuBar"),
                                           Value::parse(session.toStdString())))
                .isValue());
    m_host->menuBar().showPopover();
    QQuickView *window = m_host->menuBar().window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QQuickTest::qWaitForPolish(window));
    // Where a tray would open it, the top right, with no frame of the window manager's.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_COMPARE(window->framePosition(),
                 QPoint(area.right() + 1 - 12 - window->width(), area.top() + 12));
    // The X server's own picture: the window's shape leaves the document showing at the
    // rounded corners, where a square window would show dark wedges.
    const QRect at(window->position(), window->size());
    QImage screen;
    QTRY_VERIFY((screen = grabScreen()).pixel(at.center()) != m_desktop.pixel(at.center()));
    for (const QPoint corner : {at.topLeft(), at.topRight(), at.bottomLeft(), at.bottomRight()})
        QTRY_COMPARE((screen = grabScreen()).pixel(corner), m_desktop.pixel(corner));
    QVERIFY(screen.pixel(QPoint(at.center().x(), at.top() + 1)) !=
            m_desktop.pixel(QPoint(at.center().x(), at.top() + 1)));
    QVERIFY(screen.save(pelto::testing::screenPath(QString::fromUtf8(QTest::currentDataTag()))));
    window->hide();
}

QTEST_MAIN(OverlayPanelTest)
#include "OverlayPanelTest.moc"
