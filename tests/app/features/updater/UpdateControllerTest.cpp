#include "features/updater/UpdateController.h"
#include "FakeHost.h"
#include "LogCapture.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using pelto::HostReply;
using pelto::Value;
using pelto::testing::FakeHost;
using pelto::testing::LogCapture;
using pelto::updater::UpdateController;
using pelto::updater::UpdateState;

namespace {

const QString kUpdater = QString::fromLatin1(pelto::channels::kUpdater);

// The message of a failed check, or an empty text when it succeeded.
QCoro::Task<QString> checkFailure(UpdateController *controller) {
    try {
        co_await controller->checkForUpdates();
    } catch (const pelto::HostCallError &e) {
        co_return e.text();
    }
    co_return QString();
}

} // namespace

class UpdateControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<UpdateController> m_controller;

private slots:
    void init() {
        m_host = std::make_unique<FakeHost>();
        m_controller = std::make_unique<UpdateController>(m_host.get());
    }
    void cleanup() {
        m_controller.reset();
        m_host.reset();
    }

    void startsIdleAndListens() {
        QCOMPARE(m_controller->state(), UpdateState());
        QVERIFY(m_host->hasAppHandler(kUpdater));
    }

    // Incoming calls, one after the other, and the state after each; "-" for no version.
    void incoming_data() {
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QList<QByteArray>>("arguments"); // JSON per call
        QTest::addColumn<QStringList>("answers");         // "ok" or "error"
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("changes");

        QTest::addRow("with a version")
            << QStringList{"updateReady"} << QList<QByteArray>{"{\"version\":\"2.4.0\"}"}
            << QStringList{"ok"} << QStringList{"Pelto: Update ready — 2.4.0"} << true << "2.4.0"
            << 1;
        QTest::addRow("without arguments keeps the version")
            << QStringList{"updateReady", "updateReady"}
            << QList<QByteArray>{"{\"version\":\"2.4.0\"}", "null"} << QStringList{"ok", "ok"}
            << QStringList{"Pelto: Update ready — 2.4.0", "Pelto: Update ready — null"} << true
            << "2.4.0" << 1;
        QTest::addRow("a newer version")
            << QStringList{"updateReady", "updateReady"}
            << QList<QByteArray>{"{\"version\":\"2.4.0\"}", "{\"version\":\"2.5.0\"}"}
            << QStringList{"ok", "ok"}
            << QStringList{"Pelto: Update ready — 2.4.0", "Pelto: Update ready — 2.5.0"} << true
            << "2.5.0" << 2;
        QTest::addRow("no version at all")
            << QStringList{"updateReady"} << QList<QByteArray>{"{}"} << QStringList{"ok"}
            << QStringList{"Pelto: Update ready — null"} << true << "-" << 1;
        QTest::addRow("another method changes nothing")
            << QStringList{"somethingElse"} << QList<QByteArray>{"{\"version\":\"9\"}"}
            << QStringList{"ok"} << QStringList{} << false << "-" << 0;
        QTest::addRow("arguments not a map fail the call")
            << QStringList{"updateReady"} << QList<QByteArray>{"[\"2.4.0\"]"}
            << QStringList{"error"} << QStringList{} << false << "-" << 0;
        QTest::addRow("a version that is no text fails the call")
            << QStringList{"updateReady"} << QList<QByteArray>{"{\"version\":240}"}
            << QStringList{"error"} << QStringList{} << false << "-" << 0;
    }

    void incoming() {
        QFETCH(QStringList, methods);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QStringList, answers);
        QSignalSpy changed(m_controller.get(), &UpdateController::stateChanged);
        LogCapture log;
        for (qsizetype i = 0; i < methods.size(); ++i) {
            const HostReply reply = m_host->callApp(kUpdater, methods.at(i),
                                                    Value::parse(arguments.at(i).toStdString()));
            QCOMPARE(reply.isValue() ? QStringLiteral("ok") : QStringLiteral("error"),
                     answers.at(i));
            if (reply.isValue())
                QVERIFY(reply.value.is_null());
        }
        QTEST(log.lines(), "logs");
        QTEST(m_controller->state().updateReady, "ready");
        QTEST(m_controller->state().newVersion.value_or(QStringLiteral("-")), "version");
        QTEST(int(changed.size()), "changes");
        QVERIFY(!m_controller->state().dismissed);
    }

    void dismissedStaysDismissed() {
        m_host->callApp(kUpdater, QStringLiteral("updateReady"),
                        Value::parse("{\"version\":\"2.4.0\"}"));
        QSignalSpy changed(m_controller.get(), &UpdateController::stateChanged);
        m_controller->dismiss();
        m_controller->dismiss();
        QCOMPARE(changed.size(), 1);
        m_host->callApp(kUpdater, QStringLiteral("updateReady"),
                        Value::parse("{\"version\":\"2.5.0\"}"));
        QVERIFY(m_controller->state().dismissed);
        QVERIFY(m_controller->state().updateReady);
        QCOMPARE(m_controller->state().newVersion, std::optional<QString>(QStringLiteral("2.5.0")));
    }

    void checkForUpdates_data() {
        QTest::addColumn<QString>("script"); // "answer", "fail" or "none"
        QTest::addColumn<QString>("failure");
        QTest::addRow("answered") << "answer"
                                  << "";
        QTest::addRow("an error reaches the caller") << "fail"
                                                     << "no-feed: nothing configured";
        QTest::addRow("no handler reaches the caller")
            << "none"
            << "no handler for method checkForUpdates on channel com.pelto/updater";
    }

    void checkForUpdates() {
        QFETCH(QString, script);
        const QString method = QStringLiteral("checkForUpdates");
        if (script == QLatin1String("answer"))
            m_host->answer(kUpdater, method, Value("ignored"));
        else if (script == QLatin1String("fail"))
            m_host->fail(kUpdater, method, QStringLiteral("no-feed"),
                         QStringLiteral("nothing configured"));
        QTEST(QCoro::waitFor(checkFailure(m_controller.get())), "failure");
        QCOMPARE(m_host->calls(kUpdater, method).size(), 1);
        QCOMPARE(m_controller->state(), UpdateState());
    }

    void restartDoesNotWait() {
        // No handler: the call fails, which is logged and goes no further.
        m_controller->restartAndUpdate();
        QCOMPARE(m_host->calls(kUpdater, QStringLiteral("restartAndUpdate")).size(), 1);
        m_controller->requestCheck();
        QCOMPARE(m_host->calls(kUpdater, QStringLiteral("checkForUpdates")).size(), 1);
    }

    void callsAfterTheControllerWentAreAnswered() {
        m_controller.reset();
        const HostReply reply =
            m_host->callApp(kUpdater, QStringLiteral("updateReady"), Value::parse("{}"));
        QVERIFY(reply.isValue());
    }

    void copyWithKeepsOmittedFields() {
        UpdateState s;
        s = s.copyWith({.updateReady = true, .newVersion = QStringLiteral("1.0")});
        s = s.copyWith({.dismissed = true});
        QVERIFY(s.updateReady);
        QCOMPARE(s.newVersion, std::optional<QString>(QStringLiteral("1.0")));
        QVERIFY(s.dismissed);
        QCOMPARE(s.copyWith({}), s);
    }
};

QTEST_GUILESS_MAIN(UpdateControllerTest)
#include "UpdateControllerTest.moc"
