// End to end: the real `pelto` host with the App library and the real devbackend on a free
// loopback port, under Xvfb and openbox. A setting changed in one run of Pelto reaches the
// backend and comes back, by the sign-in of a later run whose preferences file is empty; and a
// phone's "phone_unlocked" event, inserted into device_events by the phone's own client, shows
// the overlay on the desktop and counts in the running deep-work session.
//
// The host is driven through its test hooks (PELTO_TEST_HOOKS: `eval` in the root view's
// context, where `Registry` is the App's registry), as the settings page's controls call the
// same controller. Waits are on conditions with generous limits, for a loaded CI machine.
#include "BackendTestEnv.h"

#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace pelto;
using ojson = nlohmann::ordered_json;

namespace {

constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;
const QString kPassword = QStringLiteral("correct horse");

// One run of the real host; its standard output holds the App's log lines and the hooks'
// answers.
class PeltoProcess {
public:
    explicit PeltoProcess(const QUrl &backend) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELTO_BACKEND_URL"), backend.toString());
        env.insert(QStringLiteral("PELTO_TRACE_FRAMES"), QStringLiteral("1"));
        env.insert(QStringLiteral("PELTO_TEST_HOOKS"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // This test is about the run, not about what the renderer leaves behind at exit.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
            }
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_stderr += QString::fromUtf8(m_process.readAllStandardError());
        });
    }
    ~PeltoProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start() {
        m_process.start(QStringLiteral(PELTO_HOST_EXE), {});
        return m_process.waitForStarted(10000);
    }

    // Whether a line matching `pattern` arrived (also before the call) within `ms`.
    bool waitForLine(const QString &pattern, int ms = kStepMs) {
        const QRegularExpression re(pattern);
        return QTest::qWaitFor(
            [&] {
                for (const QString &line : std::as_const(m_lines))
                    if (re.match(line).hasMatch())
                        return true;
                return false;
            },
            ms);
    }

    QString eval(const QString &expression) {
        const QString prefix = QStringLiteral("pelto-test: eval ");
        const qsizetype before = m_lines.size();
        m_process.write(QStringLiteral("eval %1\n").arg(expression).toUtf8());
        QString answer;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = before; i < m_lines.size(); ++i) {
                    if (m_lines.at(i).startsWith(prefix)) {
                        answer = m_lines.at(i).mid(prefix.size());
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            kStepMs);
        return answer;
    }

    QString output() const {
        return m_lines.join(QLatin1Char('\n')).right(6000) + QLatin1Char('\n') +
               m_stderr.right(3000);
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    QString m_stderr;
};

// The App's preferences file in the test's data folder.
QString preferencesFile() {
    return QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))
        .filePath(QStringLiteral("quillfen/Pelto/preferences.json"));
}

// The visible top-level windows titled "Pelto": the main window, and the overlay while shown.
int peltoWindows() {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Pelto$")});
    if (!search.waitForFinished(kStepMs))
        return -1;
    return QString::fromLatin1(search.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .size();
}

} // namespace

class SettingsSyncTest : public QObject {
    Q_OBJECT

    BackendTestEnv m_env;
    // The phone's side: the same user on a client of its own.
    std::unique_ptr<ClientHarness> m_phone;
    QString m_email;

    // Signs in through the sign-in controller, as the sign-in page's button does.
    static QString signIn(PeltoProcess &pelto, const QString &email) {
        return pelto.eval(QStringLiteral("Registry.authController.submit('%1', '%2'), 'ok'")
                              .arg(email, kPassword));
    }

    ojson storedSettings() {
        backend::RestQuery query(QStringLiteral("user_settings"));
        query.eq(QStringLiteral("id"), m_phone->userId());
        const ojson rows = waitTask(m_phone->rest()->select(query));
        return rows.empty() ? ojson() : rows[0];
    }

    void insertDeviceEvent(const QString &type) {
        ojson event = ojson::object();
        event["user_id"] = m_phone->userId().toStdString();
        event["source_device_id"] = "phone-1";
        event["source_device_type"] = "ios";
        event["event_type"] = type.toStdString();
        waitTask(m_phone->rest()->insert(QStringLiteral("device_events"), event));
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        QVERIFY(m_env.start());
        m_email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                  QStringLiteral("@example.test");
        m_phone = m_env.client();
        waitTask(m_phone->auth()->signUp(m_email, kPassword, ojson::object()));
        QVERIFY(!m_phone->userId().isEmpty());
    }

    void cleanupTestCase() { m_phone.reset(); }

    // A run changes the cooldown and the sensitivity; they reach the backend.
    void settingChangedInOneRunReachesTheBackend() {
        QFile::remove(preferencesFile());
        PeltoProcess pelto(m_env.server.baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(pelto.waitForLine(QStringLiteral("^pelto: first frame of /auth at "), kStartMs),
                 qPrintable(pelto.output()));
        QCOMPARE(signIn(pelto, m_email), QStringLiteral("ok"));
        QVERIFY2(pelto.waitForLine(QStringLiteral("^Ostrel: Settings pulled from cloud$")),
                 qPrintable(pelto.output()));

        QCOMPARE(pelto.eval(QStringLiteral("Registry.settingsController.setNudgeCooldown(120), "
                                           "Registry.settingsController.setNudgeSensitivity(2), "
                                           "'ok'")),
                 QStringLiteral("ok"));
        QVERIFY2(pelto.waitForLine(QStringLiteral("^Ostrel: Settings pushed to cloud$")),
                 qPrintable(pelto.output()));
        const ojson stored = storedSettings();
        QCOMPARE(stored["nudge_cooldown_seconds"], ojson(120));
        QCOMPARE(stored["nudge_sensitivity"], ojson(2));
    }

    // A later run with an empty preferences file signs in and gets them back; its phone's
    // unlock shows the overlay and counts in the running session.
    void freshSignInPullsThemAndPhoneUnlocksCount() {
        QFile::remove(preferencesFile());
        PeltoProcess pelto(m_env.server.baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(pelto.waitForLine(QStringLiteral("^pelto: first frame of /auth at "), kStartMs),
                 qPrintable(pelto.output()));
        QCOMPARE(
            pelto.eval(QStringLiteral("Registry.settingsController.state.nudgeCooldownSeconds")),
            QStringLiteral("30"));
        QCOMPARE(signIn(pelto, m_email), QStringLiteral("ok"));
        QVERIFY2(pelto.waitForLine(QStringLiteral("^Ostrel: Settings pulled from cloud$")),
                 qPrintable(pelto.output()));
        QTRY_COMPARE_WITH_TIMEOUT(
            pelto.eval(QStringLiteral("Registry.settingsController.state.nudgeCooldownSeconds")),
            QStringLiteral("120"), kStepMs);
        QCOMPARE(pelto.eval(QStringLiteral("Registry.settingsController.state.nudgeSensitivity")),
                 QStringLiteral("2"));

        QCOMPARE(pelto.eval(QStringLiteral("Registry.deepSessionController.startSession(25), "
                                           "Registry.deepSessionController.state.isActive")),
                 QStringLiteral("true"));
        QVERIFY2(pelto.waitForLine(
                     QStringLiteral("^Ostrel: Subscribed to device events and linked devices$")),
                 qPrintable(pelto.output()));
        // The channel joins on its own time: probe with an event the App only logs.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         insertDeviceEvent(QStringLiteral("probe"));
                         return pelto.waitForLine(
                             QStringLiteral("^Ostrel: Received device event: probe from ios$"),
                             2000);
                     },
                     kStepMs),
                 qPrintable(pelto.output()));
        QCOMPARE(peltoWindows(), 1);

        insertDeviceEvent(QStringLiteral("phone_unlocked"));
        QVERIFY2(pelto.waitForLine(
                     QStringLiteral("^Ostrel: Received device event: phone_unlocked from ios$")),
                 qPrintable(pelto.output()));
        QTRY_COMPARE_WITH_TIMEOUT(peltoWindows(), 2, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            pelto.eval(QStringLiteral("Registry.deepSessionController.state.phoneUnlocks")),
            QStringLiteral("1"), kStepMs);
    }
};

QTEST_MAIN(SettingsSyncTest)

#include "SettingsSyncTest.moc"
