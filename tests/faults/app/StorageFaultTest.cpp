// The real `pelto` host (the App library, under Xvfb) while its files fail it: a full disk
// (RLIMIT_FSIZE of 0 set on the running process, which ignores SIGXFSZ, so every write that
// would grow a file fails with EFBIG), a folder where pelto.db and preferences.json must be, and
// pelto.db deleted while it is open. No deep-work session may be lost and a sign-out must hold;
// the window says what is not saved and where until it is, and what waited reaches the files
// once they can be written. Each round's closing line says how many sessions were lost.
#include "BackendTestEnv.h"
#include "PeltoProcess.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

using pelto::testing::kStartMs;
using pelto::testing::kStepMs;
using pelto::testing::PeltoProcess;

namespace {

const QString kPassword = QStringLiteral("correct horse");

// The status of each deep-work session row in the database file at `path`, by its intention;
// nothing when there is no such file or table.
QMap<QString, QString> sessionStatuses(const QString &path) {
    QMap<QString, QString> statuses;
    if (!QFileInfo(path).isFile())
        return statuses;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT intention, status FROM deep_session_records", -1, &st,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                statuses.insert(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return statuses;
}

QByteArray fileText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the largest file the running process may write; RLIM_INFINITY lifts the limit.
bool limitFileSize(qint64 pid, rlim_t bytes) {
    const struct rlimit limit { bytes, RLIM_INFINITY };
    return ::prlimit(pid_t(pid), RLIMIT_FSIZE, &limit, nullptr) == 0;
}

} // namespace

class StorageFaultTest : public QObject {
    Q_OBJECT

    BackendTestEnv m_env;
    QString m_email;
    int m_round = 0;
    QString m_folder;

    QString databaseFile() const { return m_folder + QStringLiteral("/pelto.db"); }
    QString preferencesFile() const { return m_folder + QStringLiteral("/preferences.json"); }

    // A run of the host over a data folder of the round's own.
    std::unique_ptr<PeltoProcess> startPelto() {
        auto pelto = std::make_unique<PeltoProcess>(m_env.server.baseUrl());
        // A full disk fails the write; the signal would end the process instead.
        pelto->process().setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        if (!pelto->start())
            return nullptr;
        if (pelto->waitForLine(QStringLiteral("^pelto: first frame of /"), kStartMs).isEmpty())
            return nullptr;
        return pelto;
    }

    // The window's storage notice, its parts on one line (a hook answers with one line).
    static QString notice(PeltoProcess &pelto) {
        return pelto.eval(QStringLiteral("Registry.storageNotice.value.replace(/\\n/g, ' | ')"));
    }

    // Whether the notice says that neither file can be saved, each named with its path.
    bool noticeNamesBothFiles(PeltoProcess &pelto) const {
        const QString said = notice(pelto);
        return said.contains(QStringLiteral("Pelto cannot save to its database ") +
                             databaseFile()) &&
               said.contains(QStringLiteral("Pelto cannot save its preferences file ") +
                             preferencesFile());
    }

    // Starts a session of `minutes` with the intention `name`, which tells its row.
    static bool startSession(PeltoProcess &pelto, int minutes, const QString &name) {
        return pelto.eval(QStringLiteral("Registry.deepSessionController.startSession(%1, true, "
                                         "[], '%2'), "
                                         "Registry.deepSessionController.state.isActive")
                              .arg(minutes)
                              .arg(name)) == QLatin1String("true");
    }

    static bool endSession(PeltoProcess &pelto) {
        return pelto.eval(QStringLiteral("Registry.deepSessionController.endSession(), "
                                         "Registry.deepSessionController.state.isActive")) ==
               QLatin1String("false");
    }

    static bool setCooldown(PeltoProcess &pelto, int seconds) {
        return pelto.eval(QStringLiteral("Registry.settingsController.setNudgeCooldown(%1), "
                                         "Registry.settingsController.state.nudgeCooldownSeconds")
                              .arg(seconds)) == QString::number(seconds);
    }

    // What waited reaches the files with the next writes: a short session and a setting.
    static bool writeAgain(PeltoProcess &pelto, int cooldown) {
        return startSession(pelto, 5, QStringLiteral("next")) && endSession(pelto) &&
               setCooldown(pelto, cooldown);
    }

    void report(const char *round, const QStringList &sessions) {
        const QMap<QString, QString> stored = sessionStatuses(databaseFile());
        int lost = 0;
        for (const QString &id : sessions)
            lost += stored.value(id) == QLatin1String("cancelled") ? 0 : 1;
        qInfo("%s: %lld sessions ended, %d lost", round, qlonglong(sessions.size()), lost);
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        QVERIFY(m_env.start());
        m_email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                  QStringLiteral("@example.test");
        auto client = m_env.client();
        waitTask(client->auth()->signUp(m_email, kPassword, nlohmann::ordered_json::object()));
        QVERIFY(!client->userId().isEmpty());
    }

    // Every round starts from an empty data folder of its own.
    void init() {
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        const QString dataHome = home + QStringLiteral("/round%1").arg(++m_round);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        m_folder = dataHome + QStringLiteral("/quillfen/Pelto");
        QVERIFY(QDir().mkpath(m_folder));
    }

    // The disk fills while the App works: a session started and ended then is written once the
    // disk takes writes again, and so is a setting changed meanwhile.
    void aFullDiskKeepsWhatCannotBeWritten() {
        auto pelto = startPelto();
        QVERIFY(pelto);
        const qint64 pid = pelto->process().processId();
        QCOMPARE(pelto->eval(QStringLiteral("Registry.deepSessionController.state.isActive")),
                 QStringLiteral("false"));
        QVERIFY(setCooldown(*pelto, 40));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(databaseFile()).size() > 0 &&
                                     fileText(preferencesFile()).contains("\"nudge_cooldown\": 40"),
                                 kStepMs);
        const QByteArray storedPreferences = fileText(preferencesFile());

        QVERIFY(limitFileSize(pid, 0));
        const QString session = QStringLiteral("full disk");
        QVERIFY(startSession(*pelto, 25, session));
        QVERIFY(setCooldown(*pelto, 45));
        QTRY_VERIFY2_WITH_TIMEOUT(
            noticeNamesBothFiles(*pelto),
            qPrintable(notice(*pelto) + QLatin1Char('\n') + pelto->recentOutput()), kStepMs);
        QVERIFY(!pelto->locate(QStringLiteral("storageNotice")).isEmpty());
        QVERIFY(endSession(*pelto));
        QVERIFY(!sessionStatuses(databaseFile()).contains(session));
        // The file that could not be replaced is left as it was, not emptied.
        QCOMPARE(fileText(preferencesFile()), storedPreferences);

        QVERIFY(limitFileSize(pid, RLIM_INFINITY));
        QVERIFY(writeAgain(*pelto, 50));
        QTRY_COMPARE_WITH_TIMEOUT(notice(*pelto), QString(), kStepMs);
        QCOMPARE(sessionStatuses(databaseFile()).value(session), QStringLiteral("cancelled"));
        QVERIFY(fileText(preferencesFile()).contains("\"nudge_cooldown\": 50"));
        report("full disk", {session});
    }

    // Signing out while the preferences file cannot be written holds for the rest of the run,
    // and reaches the file once it can be written: the next start is signed out.
    void aSignOutHoldsWhileThePreferencesCannotBeWritten() {
        {
            auto pelto = startPelto();
            QVERIFY(pelto);
            const qint64 pid = pelto->process().processId();
            QCOMPARE(pelto->eval(QStringLiteral("Registry.authController.submit('%1', '%2'), 'ok'")
                                     .arg(m_email, kPassword)),
                     QStringLiteral("ok"));
            QTRY_VERIFY_WITH_TIMEOUT(fileText(preferencesFile()).contains("supabase.auth.token"),
                                     kStepMs);

            QVERIFY(limitFileSize(pid, 0));
            QCOMPARE(pelto->eval(QStringLiteral("Registry.settingsController.signOut(), 'ok'")),
                     QStringLiteral("ok"));
            QTRY_COMPARE_WITH_TIMEOUT(pelto->eval(QStringLiteral("Registry.router.location")),
                                      QStringLiteral("/auth"), kStepMs);
            QTRY_VERIFY2_WITH_TIMEOUT(
                notice(*pelto).contains(QStringLiteral("Pelto cannot save its preferences file ") +
                                        preferencesFile()),
                qPrintable(notice(*pelto) + QLatin1Char('\n') + pelto->recentOutput()), kStepMs);
            // The file still holds the session; the run does not take it back.
            QVERIFY(fileText(preferencesFile()).contains("supabase.auth.token"));
            QVERIFY(setCooldown(*pelto, 45));
            QCOMPARE(pelto->eval(QStringLiteral("Registry.router.location")),
                     QStringLiteral("/auth"));

            QVERIFY(limitFileSize(pid, RLIM_INFINITY));
            QVERIFY(setCooldown(*pelto, 50));
            QTRY_VERIFY2_WITH_TIMEOUT(!notice(*pelto).contains(QStringLiteral("preferences file")),
                                      qPrintable(notice(*pelto)), kStepMs);
            QVERIFY(!fileText(preferencesFile()).contains("supabase.auth.token"));
        }
        auto again = startPelto();
        QVERIFY(again);
        QCOMPARE(again->shownLocations().value(0), QStringLiteral("/auth"));
    }

    // Folders where both files must be, at start: the session and the setting wait until the
    // folders are gone.
    void foldersWhereTheFilesMustBe() {
        QVERIFY(QDir().mkpath(databaseFile()));
        QVERIFY(QDir().mkpath(preferencesFile()));
        auto pelto = startPelto();
        QVERIFY(pelto);
        const QString session = QStringLiteral("folders");
        QVERIFY(startSession(*pelto, 25, session));
        QVERIFY(setCooldown(*pelto, 45));
        QTRY_VERIFY2_WITH_TIMEOUT(
            noticeNamesBothFiles(*pelto),
            qPrintable(notice(*pelto) + QLatin1Char('\n') + pelto->recentOutput()), kStepMs);
        QVERIFY(!pelto->locate(QStringLiteral("storageNotice")).isEmpty());
        // Both notes with their long paths, as a 1280x800 screen shows them.
        QVERIFY(pelto->screenshot(QStringLiteral("storage-notice-unsaved")));
        QVERIFY(endSession(*pelto));

        QVERIFY(QDir(databaseFile()).removeRecursively());
        QVERIFY(QDir(preferencesFile()).removeRecursively());
        QVERIFY(writeAgain(*pelto, 50));
        QTRY_COMPARE_WITH_TIMEOUT(notice(*pelto), QString(), kStepMs);
        QCOMPARE(sessionStatuses(databaseFile()).value(session), QStringLiteral("cancelled"));
        QVERIFY(fileText(preferencesFile()).contains("\"nudge_cooldown\": 50"));
        report("folders in place of the files", {session});
    }

    // pelto.db deleted while a session runs: the session ends up in the file at the path, not
    // in the deleted one.
    void aDatabaseDeletedWhileOpen() {
        auto pelto = startPelto();
        QVERIFY(pelto);
        const QString session = QStringLiteral("deleted");
        QVERIFY(startSession(*pelto, 25, session));
        QTRY_COMPARE_WITH_TIMEOUT(sessionStatuses(databaseFile()).value(session),
                                  QStringLiteral("active"), kStepMs);

        QVERIFY(QFile::remove(databaseFile()));
        QFile::remove(databaseFile() + QStringLiteral("-journal"));
        QVERIFY(endSession(*pelto));
        QTRY_COMPARE_WITH_TIMEOUT(sessionStatuses(databaseFile()).value(session),
                                  QStringLiteral("cancelled"), kStepMs);
        QCOMPARE(notice(*pelto), QString());
        report("deleted while open", {session});
    }
};

QTEST_MAIN(StorageFaultTest)
#include "StorageFaultTest.moc"
