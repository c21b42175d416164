#include "HostProcess.h"
#include "X11Windows.h"
#include "data/datasources/platform/OverlayPlatform.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using pelto::HostReply;
using pelto::Value;
using pelto::data::OverlayPlatform;

namespace {

// Searched through the visual tree: a Repeater's items are not QObject children of the view.
QQuickItem *find(QQuickItem *from, const QString &name) {
    if (!from || from->objectName() == name)
        return from;
    const auto children = from->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = find(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *item(QQuickView *view, const QString &name) {
    return view ? find(view->rootObject(), QString(name)) : nullptr;
}

void click(QQuickView *view, QQuickItem *target) {
    // Positioners lay out at the next polish; a click before it would hit the old layout.
    QVERIFY(QQuickTest::qWaitForPolish(view));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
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

private:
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

QTEST_MAIN(OverlayPanelTest)
#include "OverlayPanelTest.moc"
