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
#include "PeltoProcess.h"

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

using pelto::testing::kStartMs;
using pelto::testing::kStepMs;
using pelto::testing::PeltoProcess;
const QString kPassword = QStringLiteral("correct horse");

// Whether a line matching `pattern` arrived (also before the call) within `ms`.
bool sawLine(PeltoProcess &pelto, const QString &pattern, int ms = kStepMs) {
    return !pelto.waitForLine(pattern, ms).isEmpty();
}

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
        QVERIFY2(sawLine(pelto, QStringLiteral("^pelto: first frame of /auth at "), kStartMs),
                 qPrintable(pelto.output()));
        QCOMPARE(signIn(pelto, m_email), QStringLiteral("ok"));
        QVERIFY2(sawLine(pelto, QStringLiteral("^Ostrel: Settings pulled from cloud$")),
                 qPrintable(pelto.output()));

        QCOMPARE(pelto.eval(QStringLiteral("Registry.settingsController.setNudgeCooldown(120), "
                                           "Registry.settingsController.setNudgeSensitivity(2), "
                                           "'ok'")),
                 QStringLiteral("ok"));
        QVERIFY2(sawLine(pelto, QStringLiteral("^Ostrel: Settings pushed to cloud$")),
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
        QVERIFY2(sawLine(pelto, QStringLiteral("^pelto: first frame of /auth at "), kStartMs),
                 qPrintable(pelto.output()));
        QCOMPARE(
            pelto.eval(QStringLiteral("Registry.settingsController.state.nudgeCooldownSeconds")),
            QStringLiteral("30"));
        QCOMPARE(signIn(pelto, m_email), QStringLiteral("ok"));
        QVERIFY2(sawLine(pelto, QStringLiteral("^Ostrel: Settings pulled from cloud$")),
                 qPrintable(pelto.output()));
        QTRY_COMPARE_WITH_TIMEOUT(
            pelto.eval(QStringLiteral("Registry.settingsController.state.nudgeCooldownSeconds")),
            QStringLiteral("120"), kStepMs);
        QCOMPARE(pelto.eval(QStringLiteral("Registry.settingsController.state.nudgeSensitivity")),
                 QStringLiteral("2"));

        QCOMPARE(pelto.eval(QStringLiteral("Registry.deepSessionController.startSession(25), "
                                           "Registry.deepSessionController.state.isActive")),
                 QStringLiteral("true"));
        QVERIFY2(sawLine(pelto, QStringLiteral(
                                    "^Ostrel: Subscribed to device events and linked devices$")),
                 qPrintable(pelto.output()));
        // The channel joins on its own time: probe with an event the App only logs.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         insertDeviceEvent(QStringLiteral("probe"));
                         return sawLine(
                             pelto,
                             QStringLiteral("^Ostrel: Received device event: probe from ios$"),
                             2000);
                     },
                     kStepMs),
                 qPrintable(pelto.output()));
        QCOMPARE(peltoWindows(), 1);

        insertDeviceEvent(QStringLiteral("phone_unlocked"));
        QVERIFY2(sawLine(pelto, QStringLiteral(
                                    "^Ostrel: Received device event: phone_unlocked from ios$")),
                 qPrintable(pelto.output()));
        QTRY_COMPARE_WITH_TIMEOUT(peltoWindows(), 2, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            pelto.eval(QStringLiteral("Registry.deepSessionController.state.phoneUnlocks")),
            QStringLiteral("1"), kStepMs);
    }
};

QTEST_MAIN(SettingsSyncTest)

#include "SettingsSyncTest.moc"
