#include "GatewayTestEnv.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using ojson = nlohmann::ordered_json;

namespace {

QString text(const ojson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// The App killed (SIGKILL) during a deep-work session while offline, then started again with a
// link, against the real devbackend behind the recording proxy. The killed run left the
// session's create in the offline queue and the session open; the next start replays the create
// and, while that replay runs, ends the session as cancelled, storing the end behind the create.
// The end must reach the backend in that same run: it used to wait for the start after, leaving
// the backend row "active" for a whole run.
class SessionKillTest : public QObject {
    Q_OBJECT

    GatewayTestEnv m_env;
    QTemporaryDir m_dir;

    std::unique_ptr<QProcess> startChild(const QString &prefsPath, const QString &mode) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child->start(QStringLiteral(PELTO_SESSION_CHILD_PATH),
                     {m_dir.filePath(QStringLiteral("pelto.db")), prefsPath,
                      m_env.proxy->baseUrl().toString(), mode});
        return child;
    }

    // Waits, with the event loop (and so the proxy) running, until the child printed `line`.
    static bool waitForOutput(QProcess *child, QByteArray *output, const QByteArray &line) {
        return QTest::qWaitFor(
                   [&] {
                       *output += child->readAll();
                       return output->contains(line) || child->state() == QProcess::NotRunning;
                   },
                   60000) &&
               output->contains(line);
    }

    std::vector<ojson> backendSessions(ClientHarness &harness) {
        pelto::backend::RestQuery query(QStringLiteral("deep_sessions"));
        query.eq(QStringLiteral("user_id"), harness.userId());
        const ojson rows = waitTask(harness.rest()->select(query));
        return std::vector<ojson>(rows.begin(), rows.end());
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void sessionKilledOfflineEndsInTheNextRun() {
        auto harness = m_env.signedInClient();
        QVERIFY(harness->prefs->flush());

        auto killed = startChild(harness->prefsPath, QStringLiteral("offline"));
        QByteArray output;
        QVERIFY2(waitForOutput(killed.get(), &output, "stored "), output.constData());
        const qsizetype at = output.indexOf("stored ") + 7;
        const QString sessionId =
            QString::fromUtf8(output.mid(at, output.indexOf('\n', at) - at)).trimmed();
        QVERIFY(!sessionId.isEmpty());
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return killed->state() == QProcess::NotRunning; }, 10000));
        QVERIFY(backendSessions(*harness).empty());

        // The replayed create answers only once the end is stored behind it, as it happens when
        // the backend is slower than the App's own start.
        const QString sessions = QStringLiteral("/rest/v1/deep_sessions");
        m_env.proxy->hold("POST", sessions);
        auto restarted = startChild(harness->prefsPath, QStringLiteral("restart"));
        output.clear();
        QVERIFY2(waitForOutput(restarted.get(), &output,
                               "Ostrel: Queued offline operation: update on deep_sessions"),
                 output.constData());
        QVERIFY2(QTest::qWaitFor([&] { return m_env.proxy->heldCount() == 1; }, 30000),
                 output.constData());
        m_env.proxy->passAll();
        m_env.proxy->release();
        QVERIFY(QTest::qWaitFor([&] { return restarted->state() == QProcess::NotRunning; }, 90000));
        output += restarted->readAll();
        QVERIFY2(restarted->exitStatus() == QProcess::NormalExit && restarted->exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("empty\n"), output.constData());

        const std::vector<ojson> rows = backendSessions(*harness);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(text(rows[0]["id"]), sessionId);
        QCOMPARE(text(rows[0]["intention"]), QStringLiteral("killed"));
        QCOMPARE(text(rows[0]["status"]), QStringLiteral("cancelled"));
        // The create went once, then the end.
        QCOMPARE(m_env.proxy->requestsTo("POST", sessions).size(), 1);
        QCOMPARE(m_env.proxy->requestsTo("PATCH", sessions).size(), 1);
    }
};

QTEST_GUILESS_MAIN(SessionKillTest)
#include "SessionKillTest.moc"
