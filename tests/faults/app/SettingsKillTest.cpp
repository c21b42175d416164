#include "BackendTestEnv.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using ojson = nlohmann::ordered_json;

// The App killed (SIGKILL) within the 300 ms between a settings change and its upload, then
// started again with the backend up: the change must reach the backend, and the pull that follows
// a sign-in must not bring the backend's older value back over it.
class SettingsKillTest : public QObject {
    Q_OBJECT

    BackendTestEnv m_env;

    std::unique_ptr<QProcess> startChild(const QString &prefsPath, const QStringList &mode) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child->start(QStringLiteral(PELTO_SETTINGS_CHILD_PATH),
                     QStringList{prefsPath, m_env.server.baseUrl().toString()} + mode);
        return child;
    }

    int backendCooldown(ClientHarness &harness) {
        pelto::backend::RestQuery query(QStringLiteral("user_settings"));
        query.eq(QStringLiteral("id"), harness.userId());
        const ojson rows = waitTask(harness.rest()->select(query));
        return rows.empty() ? -1 : rows[0]["nudge_cooldown_seconds"].get<int>();
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void changeKilledWithinTheDelayReachesTheBackend() {
        auto harness = m_env.signedInClient();
        // The value another computer of the user stored earlier.
        pelto::backend::RestQuery filter(QStringLiteral("user_settings"));
        filter.eq(QStringLiteral("id"), harness->userId());
        waitTask(
            harness->rest()->update(filter, ojson::parse(R"({"nudge_cooldown_seconds":300})")));
        QVERIFY(harness->prefs->flush());

        auto changing = startChild(harness->prefsPath, {QStringLiteral("change"), "45"});
        QVERIFY(changing->waitForStarted(10000));
        QByteArray output;
        QDeadlineTimer deadline(30000);
        while (!output.contains("changed\n") && changing->state() == QProcess::Running &&
               !deadline.hasExpired()) {
            changing->waitForReadyRead(50);
            output += changing->readAll();
        }
        QVERIFY2(output.contains("changed\n"), output.constData());
        ::kill(pid_t(changing->processId()), SIGKILL);
        QVERIFY(changing->state() == QProcess::NotRunning || changing->waitForFinished(10000));
        QCOMPARE(changing->exitStatus(), QProcess::CrashExit);
        // Killed before its upload: the backend still has the other computer's value.
        QCOMPARE(backendCooldown(*harness), 300);

        auto restarted = startChild(harness->prefsPath, {QStringLiteral("restart")});
        QVERIFY(restarted->waitForFinished(60000));
        const QByteArray restartOutput = restarted->readAll();
        QVERIFY2(restarted->exitStatus() == QProcess::NormalExit && restarted->exitCode() == 0,
                 restartOutput.constData());
        QVERIFY2(restartOutput.contains("cooldown=45\n"), restartOutput.constData());
        QCOMPARE(backendCooldown(*harness), 45);
    }
};

QTEST_GUILESS_MAIN(SettingsKillTest)
#include "SettingsKillTest.moc"
