// End to end: a deep-work session in the real `pelto` host with the real PeltoAgent and the
// devbackend on loopback, under Xvfb and openbox. A new user signs up and onboards (the consent
// starts the agent), keeps a five-minute preset first in the strip, starts a session from it,
// moves between two windows of other applications, watches the session's switch count and the
// tray popover's time left change, ends the session with "End Session", and finds its row
// "cancelled" in pelto.db and in the backend.
//
// Everything runs on real time: the session's one-second tick, the agent's rows and the bridge's
// two-second poll. The slots run in order and share one user and one run of the host.
#include "DevBackendProcess.h"
#include "OtherAppWindows.h"
#include "PeltoProcess.h"

#include "core/platform/process/FallbackServiceManager.h"
#include "core/services/backend/BackendConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>
#include <QUrlQuery>
#include <QUuid>
#include <QtTest>

#include <signal.h>
#include <sqlite3.h>

#include <memory>

using namespace pelto;
using namespace pelto::testing;

namespace {

const QString kPassword = QStringLiteral("correct horse");
// Without a desktop file for these classes, the agent names each window's application by its
// WM_CLASS class.
const QString kAlpha = QStringLiteral("PeltoFlowAlpha");
const QString kBeta = QStringLiteral("PeltoFlowBeta");

QString appDataDir() {
    return QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))
        .filePath(QStringLiteral("quillfen/Pelto"));
}

bool activate(const QString &window) {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

// The status of every session row in pelto.db, oldest first.
QStringList localStatuses() {
    const QByteArray path = QDir(appDataDir()).filePath(QStringLiteral("pelto.db")).toUtf8();
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT status FROM deep_session_records ORDER BY started_at",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                out << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return out;
}

} // namespace

class SessionFlowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBackendProcess> m_backend;
    std::unique_ptr<PeltoProcess> m_pelto;
    testing::OtherAppWindows m_windows;
    QString m_alphaWindow;
    QString m_betaWindow;
    QString m_email;
    int m_switchesSeen = 0;

    QString session(const QString &field) {
        return m_pelto->eval(QStringLiteral("Registry.deepSessionController.state.") + field);
    }

    // The user's deep_sessions rows in the backend, through its REST interface as the user.
    QJsonArray backendSessions() {
        QNetworkAccessManager network;
        const QString key = backend::BackendConfig::fromBuild().publishableKey;
        QUrl tokenUrl = m_backend->baseUrl().resolved(QUrl(QStringLiteral("/auth/v1/token")));
        tokenUrl.setQuery(QStringLiteral("grant_type=password"));
        QNetworkRequest signIn(tokenUrl);
        signIn.setRawHeader("apikey", key.toUtf8());
        signIn.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QJsonObject credentials{{QStringLiteral("email"), m_email},
                                      {QStringLiteral("password"), kPassword}};
        std::unique_ptr<QNetworkReply> tokenReply(
            network.post(signIn, QJsonDocument(credentials).toJson()));
        if (!QTest::qWaitFor([&] { return tokenReply->isFinished(); }, kStepMs))
            return {};
        const QString token = QJsonDocument::fromJson(tokenReply->readAll())
                                  .object()
                                  .value(QStringLiteral("access_token"))
                                  .toString();

        QUrl rowsUrl =
            m_backend->baseUrl().resolved(QUrl(QStringLiteral("/rest/v1/deep_sessions")));
        rowsUrl.setQuery(QStringLiteral("select=*"));
        QNetworkRequest rows(rowsUrl);
        rows.setRawHeader("apikey", key.toUtf8());
        rows.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> rowsReply(network.get(rows));
        if (!QTest::qWaitFor([&] { return rowsReply->isFinished(); }, kStepMs))
            return {};
        return QJsonDocument::fromJson(rowsReply->readAll()).array();
    }

    // The popover's time left as the host last showed it ("4:58 left"), at or after line `from`
    // of the host's output; empty when none came within `ms`.
    QString popoverTimeAfter(qsizetype from, const QString &other, int ms = kStepMs) {
        static const QRegularExpression re(
            QStringLiteral("^pelto-test: popover time (\\d+:\\d\\d left)$"));
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                const QStringList &lines = m_pelto->lines();
                for (qsizetype i = lines.size() - 1; i >= from; --i) {
                    const auto match = re.match(lines.at(i));
                    if (match.hasMatch() && match.captured(1) != other) {
                        found = match.captured(1);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
        m_email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                  QStringLiteral("@example.test");
        m_alphaWindow = m_windows.open(kAlpha);
        m_betaWindow = m_windows.open(kBeta);
        QVERIFY(!m_alphaWindow.isEmpty() && !m_betaWindow.isEmpty());
    }

    void cleanupTestCase() {
        m_pelto.reset();
        if (const auto agent = platform::FallbackServiceManager::runningAgent())
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
        m_windows.closeAll();
        if (m_backend)
            m_backend->stop();
    }

    // A new user signs up and onboards through the real pages, which starts the agent.
    void signUpAndOnboard() {
        PeltoProcess pelto(m_backend->baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(pelto::testing::signUpAndOnboard(pelto, m_email, kPassword, QStringLiteral("Ana")),
                 qPrintable(pelto.output()));
        QVERIFY2(quit(pelto), qPrintable(pelto.output()));
    }

    // The user's presets, with a five-minute one first (written while Pelto is closed: the
    // App keeps its preferences in memory and writes them on the way out).
    void keepAFiveMinutePresetFirst() {
        const QString path = QDir(appDataDir()).filePath(QStringLiteral("preferences.json"));
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QJsonObject preferences = QJsonDocument::fromJson(in.readAll()).object();
        in.close();
        QVERIFY(preferences.value(QStringLiteral("onboarding_completed")).toBool());
        preferences.insert(
            QStringLiteral("session_presets"),
            QJsonArray{QStringLiteral(R"({"name":"Quick sprint","durationMinutes":5})"),
                       QStringLiteral(R"({"name":"Deep Work","durationMinutes":90})")});
        QSaveFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(preferences).toJson());
        QVERIFY(out.commit());
    }

    void sessionStartsFromThePreset() {
        m_pelto = std::make_unique<PeltoProcess>(m_backend->baseUrl());
        QVERIFY(m_pelto->start());
        QVERIFY2(!m_pelto->waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStartMs)
                      .isEmpty(),
                 qPrintable(m_pelto->output()));
        // A known window in front: the test windows were mapped before Pelto's.
        QVERIFY(activate(mainWindowId()));

        // The play control of the first card, the five-minute preset.
        QVERIFY2(click(*m_pelto, QStringLiteral("presetCard:0/presetPlay")),
                 qPrintable(m_pelto->output().right(3000)));

        QTRY_COMPARE_WITH_TIMEOUT(session(QStringLiteral("isActive")), QStringLiteral("true"),
                                  kStepMs);
        QCOMPARE(session(QStringLiteral("durationSeconds")), QStringLiteral("300"));
        // The home page shows the running session with its way out.
        QVERIFY(!waitShown(*m_pelto, QStringLiteral("endSessionButton")).isEmpty());
    }

    // Each move to another application's window is a switch of the session, from the agent's
    // rows through the bridge's poll.
    void switchesReachTheSession() {
        const int before = session(QStringLiteral("switchCount")).toInt();
        QVERIFY(activate(m_betaWindow));
        QTRY_VERIFY_WITH_TIMEOUT(session(QStringLiteral("switchCount")).toInt() > before, kStepMs);
        const int afterOne = session(QStringLiteral("switchCount")).toInt();
        QVERIFY(activate(m_alphaWindow));
        QTRY_VERIFY_WITH_TIMEOUT(session(QStringLiteral("switchCount")).toInt() > afterOne,
                                 kStepMs);
        m_switchesSeen = session(QStringLiteral("switchCount")).toInt();
        QVERIFY(m_switchesSeen >= 2);
    }

    // The tray popover (a window of its own where the desktop has no tray, opened by its
    // shortcut in the main window) counts the session down.
    void popoverCountsDown() {
        const QString main = mainWindowId();
        QVERIFY(!main.isEmpty());
        QVERIFY(activate(main));
        const qsizetype from = m_pelto->lines().size();
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+m")}));
        const QString first = popoverTimeAfter(from, {});
        QVERIFY2(!first.isEmpty(), qPrintable(m_pelto->output().right(3000)));
        QVERIFY2(first.startsWith(QStringLiteral("4:")), qPrintable(first));
        const QString later = popoverTimeAfter(from, first);
        QVERIFY2(!later.isEmpty(), qPrintable(m_pelto->output().right(3000)));
        QVERIFY2(later < first, qPrintable(first + QStringLiteral(" then ") + later));
        // Closed again by the same shortcut, from the main window.
        QVERIFY(activate(main));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+m")}));
    }

    // "End Session" on the home page cancels it: the local row and the backend row say so.
    void endSessionCancelsIt() {
        QVERIFY(click(*m_pelto, QStringLiteral("endSessionButton")));
        QTRY_COMPARE_WITH_TIMEOUT(session(QStringLiteral("isActive")), QStringLiteral("false"),
                                  kStepMs);

        QJsonObject row;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QJsonArray rows = backendSessions();
                         row = rows.size() == 1 ? rows.at(0).toObject() : QJsonObject();
                         return row.value(QStringLiteral("status")).toString() ==
                                QLatin1String("cancelled");
                     },
                     kStepMs),
                 qPrintable(QJsonDocument(row).toJson()));
        QCOMPARE(row.value(QStringLiteral("duration_seconds")).toInt(), 300);
        QVERIFY(row.value(QStringLiteral("switch_count")).toInt() >= m_switchesSeen);

        if (!quit(*m_pelto)) {
            for (const QString &line : m_pelto->lines().mid(m_pelto->lines().size() - 30))
                qWarning("pelto: %s", qPrintable(line));
            qWarning("pelto errors: %s", qPrintable(m_pelto->errors().right(3000)));
            QFAIL("pelto did not quit cleanly");
        }
        QCOMPARE(localStatuses(), QStringList{QStringLiteral("cancelled")});
    }
};

QTEST_MAIN(SessionFlowTest)

#include "SessionFlowTest.moc"
