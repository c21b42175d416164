#include "data/datasources/platform/OverlayPlatform.h"
#include "FakeHost.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using pelto::HostReply;
using pelto::Value;
using pelto::data::OverlayPlatform;
using pelto::testing::FakeHost;

namespace {

const QString kOverlay = QString::fromLatin1(pelto::channels::kOverlay);

// The failure text a caller of showOverlay sees, or an empty text when it succeeded.
QCoro::Task<QString> showFailure(OverlayPlatform *overlay) {
    try {
        co_await overlay->showOverlay(QStringLiteral("happy"), 4,
                                      QStringLiteral("You're in the zone. Keep going."));
    } catch (const pelto::HostCallError &e) {
        co_return e.text();
    }
    co_return QString();
}

} // namespace

class OverlayPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void showOverlaySendsItsMapInOrder_data();
    void showOverlaySendsItsMapInOrder();
    void showOverlayPassesAFailureOn_data();
    void showOverlayPassesAFailureOn();
    void twoSnoozesAreTwoEventsEachAnsweredWithNull();
    void incomingCalls_data();
    void incomingCalls();
    void aListenerHearsOnlyLaterAnswers();
    void answersSentBeforeTheWrapperExistsAreLost();
};

void OverlayPlatformTest::showOverlaySendsItsMapInOrder_data() {
    QTest::addColumn<bool>("withOptionals");
    QTest::addColumn<QString>("expected");
    QTest::addRow("required only")
        << false
        << R"({"message":"Break's over. Ready to get back?","position":"topRight","durationSeconds":15,"avatarState":"happy","showButtons":false,"buttonMode":""})";
    QTest::addRow("buttons and mode")
        << true
        << R"({"message":"Break's over. Ready to get back?","position":"topRight","durationSeconds":15,"avatarState":"happy","showButtons":true,"buttonMode":"warmup"})";
}

void OverlayPlatformTest::showOverlaySendsItsMapInOrder() {
    QFETCH(bool, withOptionals);
    QFETCH(QString, expected);
    FakeHost host;
    host.answer(kOverlay, QStringLiteral("showOverlay"), nullptr);
    OverlayPlatform overlay(&host);

    const QString message = QStringLiteral("Break's over. Ready to get back?");
    if (withOptionals) {
        QCoro::waitFor(overlay.showOverlay(QStringLiteral("happy"), 15, message, true,
                                           QStringLiteral("warmup")));
    } else {
        QCoro::waitFor(overlay.showOverlay(QStringLiteral("happy"), 15, message));
    }

    const auto calls = host.calls(kOverlay, QStringLiteral("showOverlay"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(QString::fromStdString(calls.first().arguments.dump()), expected);
}

void OverlayPlatformTest::showOverlayPassesAFailureOn_data() {
    QTest::addColumn<bool>("hostHasHandler");
    QTest::addColumn<QString>("expected");
    QTest::addRow("error") << true << "E_PANEL: no screen";
    QTest::addRow("no handler")
        << false << "no handler for method showOverlay on channel com.ostrel/overlay";
}

void OverlayPlatformTest::showOverlayPassesAFailureOn() {
    QFETCH(bool, hostHasHandler);
    QFETCH(QString, expected);
    FakeHost host;
    if (hostHasHandler)
        host.fail(kOverlay, QStringLiteral("showOverlay"), QStringLiteral("E_PANEL"),
                  QStringLiteral("no screen"));
    OverlayPlatform overlay(&host);

    QCOMPARE(QCoro::waitFor(showFailure(&overlay)), expected);
}

void OverlayPlatformTest::twoSnoozesAreTwoEventsEachAnsweredWithNull() {
    FakeHost host;
    OverlayPlatform overlay(&host);
    QSignalSpy responses(&overlay, &OverlayPlatform::nudgeResponses);

    for (int i = 0; i < 2; ++i) {
        const HostReply reply = host.callApp(kOverlay, QStringLiteral("nudgeResponse"), "snooze");
        QVERIFY(reply.isValue());
        QVERIFY(reply.value.is_null());
    }

    QCOMPARE(responses.size(), 2);
    QCOMPARE(responses.at(0).at(0).toString(), QStringLiteral("snooze"));
    QCOMPARE(responses.at(1).at(0).toString(), QStringLiteral("snooze"));
}

void OverlayPlatformTest::incomingCalls_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("argumentJson");
    QTest::addColumn<bool>("answeredWithNull");
    QTest::addColumn<QStringList>("events");
    QTest::addRow("refocus") << "nudgeResponse"
                             << "\"refocus\"" << true << QStringList{"refocus"};
    QTest::addRow("any text is passed on") << "nudgeResponse"
                                           << "\"later\"" << true << QStringList{"later"};
    QTest::addRow("not a text fails the call")
        << "nudgeResponse"
        << R"({"response":"snooze"})" << false << QStringList{};
    QTest::addRow("null fails the call") << "nudgeResponse"
                                         << "null" << false << QStringList{};
    QTest::addRow("other method ignored") << "overlayClosed"
                                          << "\"snooze\"" << true << QStringList{};
}

void OverlayPlatformTest::incomingCalls() {
    QFETCH(QString, method);
    QFETCH(QString, argumentJson);
    QFETCH(bool, answeredWithNull);
    QFETCH(QStringList, events);
    FakeHost host;
    OverlayPlatform overlay(&host);
    QStringList seen;
    connect(&overlay, &OverlayPlatform::nudgeResponses, this,
            [&seen](const QString &r) { seen.append(r); });

    const HostReply reply =
        host.callApp(kOverlay, method, Value::parse(argumentJson.toStdString()));

    QCOMPARE(reply.isValue() && reply.value.is_null(), answeredWithNull);
    QCOMPARE(reply.isError(), !answeredWithNull);
    QCOMPARE(seen, events);
}

void OverlayPlatformTest::aListenerHearsOnlyLaterAnswers() {
    FakeHost host;
    OverlayPlatform overlay(&host);
    host.callApp(kOverlay, QStringLiteral("nudgeResponse"), "snooze");
    QSignalSpy late(&overlay, &OverlayPlatform::nudgeResponses);
    host.callApp(kOverlay, QStringLiteral("nudgeResponse"), "start_session");
    QCOMPARE(late.size(), 1);
    QCOMPARE(late.at(0).at(0).toString(), QStringLiteral("start_session"));
}

void OverlayPlatformTest::answersSentBeforeTheWrapperExistsAreLost() {
    FakeHost host;
    QVERIFY(host.callApp(kOverlay, QStringLiteral("nudgeResponse"), "snooze").isNoHandler());
    {
        OverlayPlatform overlay(&host);
        QVERIFY(host.hasAppHandler(kOverlay));
    }
    // A wrapper that is gone leaves no handler pointing at it.
    QVERIFY(host.callApp(kOverlay, QStringLiteral("nudgeResponse"), "snooze").isNoHandler());
}

QTEST_GUILESS_MAIN(OverlayPlatformTest)
#include "OverlayPlatformTest.moc"
