#include "AgentDbFixture.h"
#include "DevBackendProcess.h"
#include "FakeHost.h"
#include "GraphicsDriverPin.h"
#include "ScreensFolder.h"
#include "SettledScene.h"

#include "PeltoApp.h"
#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/di/AppRegistry.h"
#include "core/goal/ReportSessions.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/platform/process/ServiceManager.h"
#include "core/services/avatar/AvatarService.h"
#include "core/services/backend/AuthClient.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/wallpaper/ScriptedWallpaperPlayer.h"
#include "core/wallpaper/StillWallpaperPlayer.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "features/dashboard/DashboardController.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/presets/RoundedAppIcon.h"
#include "features/report/ReportController.h"

#include <paths/Paths.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUuid>
#include <QtQuickTest>

#include <chrono>
#include <memory>

using namespace pelto;

namespace {

// An instant as a run's registration writes it (ISO 8601; with its offset where the local time
// happens twice); invalid when the variable is not set.
QDateTime instantFromEnvironment(const char *name) {
    const QString text = qEnvironmentVariable(name);
    if (text.isEmpty())
        return {};
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    if (!instant.isValid())
        qFatal("%s is not an ISO 8601 date-time: %s", name, qPrintable(text));
    return instant;
}

// Where the run's fake clock starts: PELTO_TEST_CLOCK, else 20 May 2026 at 09:00.
QDateTime clockStart() {
    const QDateTime start = instantFromEnvironment("PELTO_TEST_CLOCK");
    return start.isValid() ? start.toLocalTime() : QDateTime(QDate(2026, 5, 20), QTime(9, 0));
}

} // namespace

// Moves the registry's fake clock from a test case (`TestClock.advanceSeconds(30)`), so timers
// fire without waiting.
class TestClock : public QObject {
    Q_OBJECT
public:
    explicit TestClock(platform::FakeClock *clock)
        : m_clock(clock) {}

    Q_INVOKABLE void advanceSeconds(int seconds) {
        m_clock->advance(std::chrono::seconds(seconds));
    }
    Q_INVOKABLE void advanceMilliseconds(int milliseconds) {
        m_clock->advance(std::chrono::milliseconds(milliseconds));
    }
    // The clock's local date, as "yyyy-MM-dd".
    Q_INVOKABLE QString localDate() const {
        return m_clock->nowLocal().date().toString(Qt::ISODate);
    }
    // Seconds of running time until PELTO_TEST_NEXT_DAY, the instant the run's registration
    // names as the next local date's first moment; -1 when it names none.
    Q_INVOKABLE int secondsToNextDay() const {
        const QDateTime next = instantFromEnvironment("PELTO_TEST_NEXT_DAY");
        return next.isValid() ? int(m_clock->nowLocal().secsTo(next)) : -1;
    }

private:
    platform::FakeClock *m_clock;
};

// The session controller's backend writes as a test case sees them
// (`TestSessions.pendingCloudWrites()`), to let them finish before it counts what changed.
class TestSessions : public QObject {
    Q_OBJECT
public:
    explicit TestSessions(di::AppRegistry *registry)
        : m_registry(registry) {}

    Q_INVOKABLE int pendingCloudWrites() const {
        return m_registry->deepSessionControllerProvider()->pendingCloudWrites();
    }

private:
    di::AppRegistry *m_registry;
};

// Whether what a test is about to click stands still (`TestLayout.settle(item)`; see
// SettledLayout.h): ViewTestCase's clicks ask it first, as the end-to-end steps do.
class TestLayout : public QObject {
    Q_OBJECT
public:
    // True once `item` is shown in the same place in two frames in a row; false when it is not
    // shown or still moves after `ms`.
    Q_INVOKABLE bool settle(QQuickItem *item, int ms = pelto::testing::kSettleMs) const {
        return !pelto::testing::waitSettled(item, ms).isEmpty();
    }
};

// Where view tests put their screenshots (`TestScreens.path("wallpaper-none")`): PNG files in
// <build>/screens, written on the xcb run only, where blur and shadows render.
class TestScreens : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool enabled() const {
        return QGuiApplication::platformName() == QLatin1String("xcb");
    }
    // A run under another zone (TZ set by its registration) names its pictures after the zone,
    // and one on another date (PELTO_TEST_CLOCK) after that date too, beside the main run's
    // rather than over them.
    Q_INVOKABLE QString path(const QString &name) const {
        QString file = name;
        const QString zone = qEnvironmentVariable("TZ").replace(u'/', u'-');
        if (!zone.isEmpty())
            file += u'-' + zone;
        const QString date = qEnvironmentVariable("PELTO_TEST_CLOCK").left(10);
        if (!date.isEmpty())
            file += u'-' + date;
        return pelto::testing::screenPath(file);
    }
    // Whether every application icon asked for so far is decoded (they are, off the UI thread).
    Q_INVOKABLE bool picturesReady() const {
        return pelto::presets::RoundedAppIcon::pendingDecodes() == 0;
    }
};

// Plays the host's side of the channels from a test case (`TestHost.callApp("com.pelto/updater",
// "updateReady", '{"version": "2.4.0"}')`) and counts the App's calls to it.
class TestHost : public QObject {
    Q_OBJECT
public:
    explicit TestHost(testing::FakeHost *host)
        : m_host(host) {}

    // `argumentsJson`: the arguments as JSON text; empty for none. True when the App answered
    // with a value.
    Q_INVOKABLE bool callApp(const QString &channel, const QString &method,
                             const QString &argumentsJson = {}) {
        Value arguments = nullptr;
        if (!argumentsJson.isEmpty())
            arguments = Value::parse(argumentsJson.toStdString());
        return m_host->callApp(channel, method, std::move(arguments)).isValue();
    }
    // An event of the host's on `channel` (`eventJson`: the value as JSON text).
    Q_INVOKABLE void emitEvent(const QString &channel, const QString &eventJson) {
        m_host->emitEvent(channel, Value::parse(eventJson.toStdString()));
    }
    Q_INVOKABLE int callCount(const QString &channel, const QString &method) const {
        return int(m_host->calls(channel, method).size());
    }
    // The host's answer to the App's `method` from now on: the value as JSON text ("null" for
    // none), or a failure with `code`.
    Q_INVOKABLE void answer(const QString &channel, const QString &method,
                            const QString &valueJson) {
        m_host->answer(channel, method, Value::parse(valueJson.toStdString()));
    }
    Q_INVOKABLE void fail(const QString &channel, const QString &method, const QString &code) {
        m_host->fail(channel, method, code);
    }

private:
    testing::FakeHost *m_host;
};

// The agent as the views' tests see it (`TestAgent`): "starting" it starts nothing and is only
// counted; a test grants the trust the real agent would write, and takes it back (with the
// consent) to leave the run as it found it.
class TestAgent : public QObject, public platform::ServiceManager {
    Q_OBJECT
    Q_PROPERTY(int loads READ loads NOTIFY loadsChanged)
public:
    explicit TestAgent(QString folder)
        : m_folder(std::move(folder)) {}

    int loads() const { return m_loads; }
    Q_INVOKABLE void grantTrust() {
        QDir().mkpath(QFileInfo(trustFlag()).absolutePath());
        QFile(trustFlag()).open(QIODevice::WriteOnly);
    }
    Q_INVOKABLE void revokeTrust() {
        QFile::remove(trustFlag());
        QFile::remove(QString::fromStdString(paths::agentEnabledFlagPath()));
    }

    QCoro::Task<QString> definitionPath() override {
        co_return m_folder + QStringLiteral("/org.quillfen.pelto.agent.service");
    }
    QCoro::Task<platform::CommandResult> unload() override { co_return succeeded(); }
    QCoro::Task<platform::CommandResult> load(platform::ServiceDefinition) override {
        ++m_loads;
        emit loadsChanged();
        co_return succeeded();
    }
    QCoro::Task<bool> isLoaded(platform::ServiceDefinition) override { co_return m_loads > 0; }

signals:
    void loadsChanged();

private:
    static QString trustFlag() { return QString::fromStdString(paths::axTrustedFlagPath()); }
    static platform::CommandResult succeeded() {
        platform::CommandResult result;
        result.started = true;
        result.exitCode = 0;
        return result;
    }

    QString m_folder;
    int m_loads = 0;
};

// The signed-up user as the settings tests need her (`TestAccount`): rows of hers written to the
// devbackend as another device of hers would, signing her in again after a test signed her out,
// a fresh account after one deleted hers, and files in the run's temporary folder.
class TestAccount : public QObject {
    Q_OBJECT
public:
    TestAccount(backend::BackendClient *client, QString email, QString folder)
        : m_client(client)
        , m_email(std::move(email))
        , m_folder(std::move(folder)) {}

    static constexpr auto kPassword = "correct horse";

    Q_INVOKABLE bool signOut() {
        try {
            QCoro::waitFor(m_client->auth()->signOut());
            return true;
        } catch (const std::exception &error) {
            qWarning() << "TestAccount: sign-out failed:" << error.what();
            return false;
        }
    }

    // `rowJson`: one row as JSON text; "user_id" is filled in with the signed-in user's id.
    Q_INVOKABLE bool insert(const QString &table, const QString &rowJson) {
        nlohmann::ordered_json row = nlohmann::ordered_json::parse(rowJson.toStdString());
        const auto session = m_client->auth()->currentSession();
        if (!session)
            return false;
        row["user_id"] = session->user.id.toStdString();
        try {
            QCoro::waitFor(m_client->rest()->insert(table, row));
            return true;
        } catch (const std::exception &error) {
            qWarning() << "TestAccount: insert failed:" << error.what();
            return false;
        }
    }
    Q_INVOKABLE bool signIn() {
        try {
            QCoro::waitFor(
                m_client->auth()->signInWithPassword(m_email, QString::fromLatin1(kPassword)));
            return true;
        } catch (const std::exception &error) {
            qWarning() << "TestAccount: sign-in failed:" << error.what();
            return false;
        }
    }
    // A new account named "Ana" in place of a deleted one, signed in.
    Q_INVOKABLE bool signUpAgain() {
        const QString email = freshEmail();
        nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
        metadata["display_name"] = "Ana";
        const auto session = QCoro::waitFor(
            m_client->auth()->signUp(email, QString::fromLatin1(kPassword), metadata));
        if (!session)
            return false;
        m_email = email;
        return true;
    }
    Q_INVOKABLE QString filePath(const QString &name) const { return m_folder + u'/' + name; }
    Q_INVOKABLE QString readFile(const QString &path) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    Q_INVOKABLE void writeFile(const QString &path, const QString &text) const {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }

    static QString freshEmail() {
        return QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
               QStringLiteral("@example.test");
    }

private:
    backend::BackendClient *m_client;
    QString m_email;
    QString m_folder;
};

// The preferences store as the views' tests see it (`TestPrefs.setStringList("session_presets",
// [...])`), to put hand-edited values under the views and read what they stored.
class TestPrefs : public QObject {
    Q_OBJECT
public:
    explicit TestPrefs(platform::Preferences *prefs)
        : m_prefs(prefs) {}

    // Null when absent or of another type.
    Q_INVOKABLE QVariant stringList(const QString &key) const {
        const std::optional<QStringList> value = m_prefs->getStringList(key);
        return value ? QVariant(*value) : QVariant();
    }
    Q_INVOKABLE QVariant string(const QString &key) const {
        const std::optional<QString> value = m_prefs->getString(key);
        return value ? QVariant(*value) : QVariant();
    }
    Q_INVOKABLE QVariant integer(const QString &key) const {
        const std::optional<qint64> value = m_prefs->getInt(key);
        return value ? QVariant(*value) : QVariant();
    }
    Q_INVOKABLE void setStringList(const QString &key, const QStringList &value) {
        m_prefs->setStringList(key, value);
    }
    Q_INVOKABLE void setString(const QString &key, const QString &value) {
        m_prefs->setString(key, value);
    }
    Q_INVOKABLE void setInteger(const QString &key, qint64 value) { m_prefs->setInt(key, value); }
    Q_INVOKABLE void remove(const QString &key) { m_prefs->remove(key); }

private:
    platform::Preferences *m_prefs;
};

// The installed and running applications the fake host reports (`TestApps.seed()`), with PNG
// icons in its application-support folder for all but "libreoffice-writer" on the xcb run
// (offscreen, Qt 6.4's software renderer leaks the texture of every image drawn; there every
// application shows the generic tile). The app index keeps the first list it gets for the run,
// so the first seed holds for every later case.
class TestApps : public QObject {
    Q_OBJECT
public:
    TestApps(testing::FakeHost *host, QString folder)
        : m_host(host)
        , m_folder(std::move(folder)) {}

    Q_INVOKABLE void seed() {
        if (m_seeded)
            return;
        m_seeded = true;
        struct App {
            const char *id;
            const char *name;
            QRgb color;
        };
        static const App kApps[] = {
            {"org.gnome.Terminal", "Terminal", 0xFF2E3436},
            {"firefox-esr", "Firefox ESR", 0xFFE66000},
            {"code", "Visual Studio Code", 0xFF0078D4},
            {"org.gnome.Nautilus", "Files", 0xFF4A86CF},
            {"libreoffice-writer", "LibreOffice Writer", 0},
            {"org.example.Long", "Remarkably Long Application Name That Keeps Going Past The Edge",
             0xFF8E44AD},
            {"chromium", "Chromium", 0xFF1A73E8},
            {"slack", "Slack", 0xFF4A154B},
            {"gimp", "GNU Image Manipulation Program", 0xFF5C5543},
            {"thunderbird", "Thunderbird", 0xFF0A84FF},
            {"org.gnome.Calculator", "Calculator", 0xFF3D3846},
            {"spotify", "Spotify", 0xFF1DB954},
        };
        const QString icons = m_folder + QStringLiteral("/app_icons");
        QDir().mkpath(icons);
        Value pairs = Value::array();
        for (const App &app : kApps) {
            pairs.push_back(Value::array({app.id, app.name}));
            if (app.color != 0 && drawsImages())
                writeIcon(icons + QLatin1Char('/') + QString::fromLatin1(app.id) +
                              QStringLiteral(".png"),
                          QColor::fromRgba(app.color), QString::fromUtf8(app.name).left(1));
        }
        const QString tracking = QString::fromLatin1(channels::kTracking);
        m_host->answer(tracking, QStringLiteral("getAppSupportPath"), m_folder.toStdString());
        m_host->answer(tracking, QStringLiteral("indexAllApps"), pairs);
        m_host->answer(tracking, QStringLiteral("getRunningAppBundleIds"),
                       Value::array({"firefox-esr", "org.gnome.Terminal", "slack"}));
    }

private:
    static bool drawsImages() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    static void writeIcon(const QString &path, const QColor &color, const QString &letter) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
        painter.setPen(Qt::white);
        QFont font;
        font.setPixelSize(34);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, letter);
        painter.end();
        image.save(path, "PNG");
    }

    testing::FakeHost *m_host;
    QString m_folder;
    bool m_seeded = false;
};

// Report controllers over session databases of their own, so the report's view tests see a known
// day whatever the other test cases did to the shared one (`ReportFixture.controller("fixture",
// owner)`). "fixture": a full day yesterday, the day before and a short streak; "agent": the same
// sessions and, for yesterday, an agent database of its own read by a bridge of its own; "empty":
// no session at all; "broken": a database that cannot be opened. The controller goes with
// `owner`.
class ReportFixture : public QObject {
    Q_OBJECT
public:
    ReportFixture(platform::FakeClock *clock, di::AppRegistry *registry,
                  platform::ServiceManager *agent)
        : m_clock(clock)
        , m_registry(registry)
        , m_agent(agent) {}

    Q_INVOKABLE QObject *controller(const QString &kind, QObject *owner) {
        auto sources = std::make_unique<Sources>();
        QString path = m_dir.filePath(QStringLiteral("report-%1.db").arg(++m_count));
        if (kind == QLatin1String("broken")) {
            // A file where the database's folder must be.
            const QString blocker = m_dir.filePath(QStringLiteral("blocker-%1").arg(m_count));
            QFile file(blocker);
            file.open(QIODevice::WriteOnly);
            path = blocker + QStringLiteral("/pelto.db");
        }
        sources->database = std::make_unique<db::AppDatabase>(path);
        sources->dao = std::make_unique<db::DeepSessionDao>(sources->database.get(), m_clock);
        if (kind == QLatin1String("fixture") || kind == QLatin1String("agent"))
            fillFixture(sources->dao.get());
        sources->sessions = std::make_unique<goal::ReportSessions>(sources->dao.get());
        report::ReportController::Dependencies deps;
        if (kind == QLatin1String("agent")) {
            const QString agentDb =
                m_dir.filePath(QStringLiteral("agent-%1/agent_events.db").arg(m_count));
            fillAgentDay(agentDb);
            data::AgentBridgeService::Dependencies bridge;
            bridge.clock = m_clock;
            bridge.services = m_agent;
            bridge.databasePath = agentDb;
            sources->bridge = std::make_unique<data::AgentBridgeService>(bridge);
            deps.bridge = sources->bridge.get();
        }
        deps.sessions = sources->sessions.get();
        deps.goal = m_registry->dailyGoalMinutesProvider();
        deps.clock = m_clock;
        auto *controller = new report::ReportController(deps, owner);
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
        // The sources outlive the controller that reads them.
        Sources *kept = sources.release();
        QObject::connect(controller, &QObject::destroyed, [kept] { delete kept; });
        return controller;
    }

private:
    struct Sources {
        std::unique_ptr<db::AppDatabase> database;
        std::unique_ptr<db::DeepSessionDao> dao;
        std::unique_ptr<goal::ReportSessions> sessions;
        std::unique_ptr<data::AgentBridgeService> bridge;
    };

    struct Row {
        int daysAgo;
        QTime start;
        int elapsedMin;
        int plannedMin;
        const char *status;
        int switches;
        const char *intention;
    };

    void fillFixture(db::DeepSessionDao *dao) {
        // Yesterday is the full day; the day before it is the comparison; a session a day
        // before them makes a streak, and today has one short session.
        static const Row kRows[] = {
            {1, QTime(8, 0), 50, 50, "completed", 0, "Write the quarterly plan"},
            {1, QTime(10, 30), 12, 45, "cancelled", 2, "Inbox zero"},
            {1, QTime(14, 0), 60, 60, "completed", 8, nullptr},
            {1, QTime(16, 20), 25, 25, "completed", 1,
             "Review the pull requests of the release branch and answer every comment"},
            {1, QTime(20, 7), 3, 25, "cancelled", 0, nullptr},
            {2, QTime(9, 0), 40, 40, "completed", 0, nullptr},
            {3, QTime(9, 0), 25, 25, "completed", 0, nullptr},
            {4, QTime(9, 0), 25, 25, "completed", 0, nullptr},
            {0, QTime(0, 7), 22, 25, "completed", 1, "Morning pages"},
        };
        const QDate today = m_clock->nowLocal().date();
        int id = 0;
        for (const Row &row : kRows) {
            const QDateTime start(today.addDays(-row.daysAgo), row.start);
            db::DeepSessionRecordsCompanion c = db::DeepSessionRecordsCompanion::insert(
                QStringLiteral("fixture-%1").arg(++id), start, row.plannedMin * 60);
            c.status = QString::fromLatin1(row.status);
            c.elapsedSeconds = row.elapsedMin * 60;
            c.switchCount = row.switches;
            if (row.intention)
                c.intention = std::optional<QString>(QString::fromUtf8(row.intention));
            QCoro::waitFor(dao->insertSession(c));
        }
    }

    // Yesterday's time away from the sessions, one agent row a minute: three stretches in the
    // editor broken by chat, a video and music between 11:00 and 14:00, one more from 17:00 to
    // 18:00 (the sessions hold 8, 10, 14, 16 and 20 o'clock).
    void fillAgentDay(const QString &path) {
        struct Run {
            QTime from;
            int minutes;
            const char *bundle;
            const char *title;
        };
        static const Run kRuns[] = {
            {QTime(11, 0), 3, "com.microsoft.VSCode", "plan.md"},
            {QTime(11, 3), 1, "com.hnc.Discord", "#general"},
            {QTime(11, 4), 56, "com.microsoft.VSCode", "report.cpp"},
            {QTime(12, 0), 2, "firefox", "Song - YouTube"},
            {QTime(12, 2), 28, "com.microsoft.VSCode", "report.cpp"},
            {QTime(12, 30), 1, "com.hnc.Discord", "#general"},
            {QTime(12, 31), 39, "com.microsoft.VSCode", "geometry.cpp"},
            {QTime(13, 10), 30, "com.spotify.client", "Spotify"},
            {QTime(13, 40), 15, "com.microsoft.VSCode", "geometry.cpp"},
            {QTime(13, 55), 5, "com.hnc.Discord", "#general"},
            {QTime(17, 0), 2, "com.microsoft.VSCode", "notes.md"},
            {QTime(17, 2), 1, "com.hnc.Discord", "#random"},
            {QTime(17, 3), 27, "com.microsoft.VSCode", "notes.md"},
            {QTime(17, 30), 1, "firefox", "Song - YouTube"},
            {QTime(17, 31), 29, "com.microsoft.VSCode", "notes.md"},
            {QTime(18, 0), 1, "com.hnc.Discord", "#random"},
        };
        const QDate yesterday = m_clock->nowLocal().date().addDays(-1);
        testing::AgentDbFixture db(path);
        db.begin();
        for (const Run &run : kRuns) {
            for (int m = 0; m < run.minutes; ++m) {
                db.insert(QDateTime(yesterday, run.from.addSecs(60 * m)),
                          QStringLiteral("appSwitch"), QString::fromLatin1(run.bundle),
                          QString::fromUtf8(run.title));
            }
        }
        db.commit();
    }

    platform::FakeClock *m_clock;
    di::AppRegistry *m_registry;
    platform::ServiceManager *m_agent;
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Dashboard controllers over a backend user of their own with a known month of sessions, on a
// fake clock of their own, so the dashboard's view tests see the same figures whatever the other
// test cases stored for "Ana" or did to the registry's clock (`DashboardFixture.controller(
// "fixture", owner)`). "broken": a controller without a backend gateway, whose every load fails.
// The controller goes with `owner`. The user and her sessions are made by prepare(), before any
// test case runs, so no test function waits for the backend in an event loop of its own.
class DashboardFixture : public QObject {
    Q_OBJECT
public:
    DashboardFixture(const QDateTime &now, QUrl baseUrl, QString prefsPath)
        : m_clock(std::make_unique<platform::FakeClock>(now))
        , m_baseUrl(std::move(baseUrl))
        , m_prefsPath(std::move(prefsPath)) {}
    ~DashboardFixture() override {
        m_service.reset();
        m_client.reset();
    }

    Q_INVOKABLE QObject *controller(const QString &kind, QObject *owner) {
        supabase::SupabaseService *service =
            kind == QLatin1String("broken") ? nullptr : m_service.get();
        auto *controller =
            new dashboard::DashboardController(service, m_clock.get(), nullptr, owner);
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
        return controller;
    }

    // Signs the user up and stores her sessions; once, before the QML test cases run.
    void prepare() {
        m_prefs = platform::Preferences::load(m_prefsPath);
        backend::BackendConfig config = backend::BackendConfig::fromBuild();
        config.baseUrl = m_baseUrl;
        m_client = std::make_unique<backend::BackendClient>(config, m_prefs.get(), m_clock.get());
        m_client->setUp();
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                              QStringLiteral("@example.test");
        const auto session = QCoro::waitFor(m_client->auth()->signUp(
            email, QStringLiteral("correct horse"), nlohmann::ordered_json::object()));
        if (!session)
            qFatal("Signing up the dashboard's user failed");
        m_service = std::make_unique<supabase::SupabaseService>(m_client.get(), m_clock.get(),
                                                                [](const QUrl &) { return false; });

        // A three-day streak up to today, a cancelled day, a best of 2h 15m five days ago and
        // older sessions in the month; one start in the UTC form the backend also sends.
        static const Row kRows[] = {
            {0, QTime(7, 5), 45, "completed", "Write the release notes", false},
            {0, QTime(8, 10), 12, "cancelled", "Inbox zero", false},
            {1, QTime(9, 0), 90, "completed", "Design review prep", false},
            {1, QTime(14, 30), 25, "completed", nullptr, false},
            {1, QTime(16, 0), 50, "completed",
             "Refactor the sync queue and its tests so that an offline replay never blocks", false},
            {2, QTime(10, 0), 60, "completed", "Deep reading", true},
            {3, QTime(11, 0), 5, "cancelled", nullptr, false},
            {5, QTime(9, 30), 135, "completed", "Quarterly planning", false},
            {9, QTime(13, 0), 30, "completed", nullptr, false},
            {15, QTime(10, 0), 40, "completed", "Thesis chapter", false},
            {22, QTime(15, 0), 20, "completed", nullptr, false},
        };
        const QDate today = m_clock->nowLocal().date();
        const QString uid = m_client->auth()->currentSession()->user.id;
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const Row &r : kRows) {
            const QDateTime start(today.addDays(-r.daysAgo), r.start);
            nlohmann::ordered_json row = nlohmann::ordered_json::object();
            row["user_id"] = uid.toStdString();
            row["status"] = r.status;
            row["started_at"] =
                r.utcText ? start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString()
                          : supabase::SupabaseService::localTimestamp(start).toStdString();
            row["elapsed_seconds"] = r.minutes * 60;
            row["duration_seconds"] = r.minutes * 60;
            if (r.intention)
                row["intention"] = r.intention;
            rows.push_back(row);
        }
        QCoro::waitFor(m_client->rest()->insert(QStringLiteral("deep_sessions"), rows));
    }

private:
    struct Row {
        int daysAgo;
        QTime start;
        int minutes;
        const char *status;
        const char *intention;
        bool utcText;
    };

    std::unique_ptr<platform::FakeClock> m_clock;
    QUrl m_baseUrl;
    QString m_prefsPath;
    std::unique_ptr<platform::Preferences> m_prefs;
    std::unique_ptr<backend::BackendClient> m_client;
    std::unique_ptr<supabase::SupabaseService> m_service;
};

// Before any test case runs, builds the App's real registry over a fake host, a fake clock,
// temporary XDG folders and the real devbackend on a free loopback port, with a freshly signed-up
// user signed in, and hands it to QML as the `Registry` singleton. Every view test therefore
// binds to real values. The registry lives until the last test case is done.
class Setup : public QObject {
    Q_OBJECT
public:
    // The xcb run renders through Mesa; see pinGraphicsDriver().
    Setup() { pelto::testsupport::pinGraphicsDriver(); }

public slots:
    void applicationAvailable() {
        // Nothing of the run may touch the real home: the agent's folder and pelto.db go here.
        for (const char *name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            qputenv(name, folder.toUtf8());
        }
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        if (!m_backend->start())
            qFatal("The devbackend did not start");

        m_clock = std::make_unique<platform::FakeClock>(clockStart());
        m_prefs = platform::Preferences::load(m_home.filePath(QStringLiteral("prefs.json")));
        backend::BackendConfig config = backend::BackendConfig::fromBuild();
        config.baseUrl = m_backend->baseUrl();
        m_client = std::make_unique<backend::BackendClient>(config, m_prefs.get(), m_clock.get());
        m_client->setUp();
        signUp();

        // The host answers what the App tells the menu bar and the popover.
        const QString menubar = QString::fromLatin1(channels::kMenubar);
        m_host.answer(menubar, QStringLiteral("updateSessionInMenuBar"), nullptr);
        m_host.answer(menubar, QStringLiteral("updatePopover"), nullptr);

        // An executable stand-in for the agent, so that installing it gets as far as the
        // service manager, which starts nothing.
        const QString agentDir = m_home.filePath(QStringLiteral("agent-bin"));
        QDir().mkpath(agentDir);
        QFile agent(agentDir + QStringLiteral("/PeltoAgent"));
        agent.open(QIODevice::WriteOnly);
        agent.write("#!/bin/sh\n");
        agent.close();
        agent.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_agent = std::make_unique<TestAgent>(m_home.filePath(QStringLiteral("units")));

        di::AppRegistryOptions options;
        options.agentBridge = [this, agentDir] {
            data::AgentBridgeService::Dependencies deps;
            deps.clock = m_clock.get();
            deps.services = m_agent.get();
            deps.agentSearchDirs = {agentDir};
            deps.developmentSearch = false;
            return std::make_unique<data::AgentBridgeService>(deps);
        };
        options.databasePath = m_home.filePath(QStringLiteral("pelto.db"));
        options.openUrl = [](const QUrl &) {};
        options.connectivityMonitor = [] {
            return std::make_unique<platform::FakeConnectivityMonitor>(true);
        };
        // No test waits for a video decoder. On xcb the wallpapers show their stills for the
        // screens; offscreen they load without a picture, because Qt 6.4's software renderer
        // leaks the texture of every image an item has drawn (a cycle LeakSanitizer reports).
        if (m_screens.enabled()) {
            options.wallpaperPlayer =
                [](QString assetPath) -> std::unique_ptr<wallpaper::WallpaperPlayer> {
                return std::make_unique<wallpaper::StillWallpaperPlayer>(std::move(assetPath));
            };
        } else {
            options.wallpaperPlayer = wallpaper::ScriptedWallpaperPlayers::instant();
        }
        m_registry = std::make_unique<di::AppRegistry>(&m_host, m_clock.get(), m_prefs.get(),
                                                       m_client.get(), std::move(options));
        di::AppRegistry::setQmlInstance(m_registry.get());
        // Avatars come from this run's devbackend, not the build's default address.
        m_registry->avatarServiceProvider()->setBaseUrl(
            QUrl(m_backend->baseUrl().toString() + QStringLiteral("/avatar/")));
        m_testClock = std::make_unique<TestClock>(m_clock.get());
        m_testSessions = std::make_unique<TestSessions>(m_registry.get());
        m_reportFixture =
            std::make_unique<ReportFixture>(m_clock.get(), m_registry.get(), m_agent.get());
        m_dashboardFixture =
            std::make_unique<DashboardFixture>(m_clock->nowLocal(), m_backend->baseUrl(),
                                               m_home.filePath(QStringLiteral("dashboard.json")));
        m_dashboardFixture->prepare();
        m_testHost = std::make_unique<TestHost>(&m_host);
        m_testPrefs = std::make_unique<TestPrefs>(m_prefs.get());
        m_testApps =
            std::make_unique<TestApps>(&m_host, m_home.filePath(QStringLiteral("app-support")));
        const QString files = m_home.filePath(QStringLiteral("files"));
        QDir().mkpath(files);
        m_testAccount = std::make_unique<TestAccount>(m_client.get(), m_email, files);
        // As start-up does: the host's sidebar toggle reaches the registry.
        m_registry->nativeSidebarChannelProvider();
    }

    void qmlEngineAvailable(QQmlEngine *engine) {
        app::prepareEngine(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("TestClock"), m_testClock.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestSessions"),
                                                  m_testSessions.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestAgent"), m_agent.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestScreens"), &m_screens);
        engine->rootContext()->setContextProperty(QStringLiteral("TestLayout"), &m_layout);
        engine->rootContext()->setContextProperty(QStringLiteral("ReportFixture"),
                                                  m_reportFixture.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestHost"), m_testHost.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestPrefs"), m_testPrefs.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestApps"), m_testApps.get());
        engine->rootContext()->setContextProperty(QStringLiteral("DashboardFixture"),
                                                  m_dashboardFixture.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestAccount"),
                                                  m_testAccount.get());
    }

    void cleanupTestCase() {
        // Sessions the test cases ended still have their backend writes on the way; they finish
        // before the registry goes, as they would before the App quits.
        deep_session::DeepSessionController *sessions = m_registry->deepSessionControllerProvider();
        QDeadlineTimer deadline(std::chrono::seconds(20));
        while (sessions->pendingCloudWrites() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The registry's values hold the client and the store; they go first.
        di::AppRegistry::setQmlInstance(nullptr);
        m_reportFixture.reset();
        m_dashboardFixture.reset();
        m_testAccount.reset();
        m_testSessions.reset();
        m_registry.reset();
        m_client.reset();
        m_backend->stop();
    }

private:
    void signUp() {
        m_email = TestAccount::freshEmail();
        nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
        metadata["display_name"] = "Ana";
        const auto session = QCoro::waitFor(m_client->auth()->signUp(
            m_email, QString::fromLatin1(TestAccount::kPassword), metadata));
        if (!session)
            qFatal("Signing up the test user failed");
    }

    QTemporaryDir m_home;
    std::unique_ptr<DevBackendProcess> m_backend;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::Preferences> m_prefs;
    std::unique_ptr<backend::BackendClient> m_client;
    testing::FakeHost m_host;
    // The registry's agent bridge uses it.
    std::unique_ptr<TestAgent> m_agent;
    std::unique_ptr<di::AppRegistry> m_registry;
    std::unique_ptr<TestClock> m_testClock;
    std::unique_ptr<TestSessions> m_testSessions;
    std::unique_ptr<ReportFixture> m_reportFixture;
    std::unique_ptr<DashboardFixture> m_dashboardFixture;
    std::unique_ptr<TestHost> m_testHost;
    std::unique_ptr<TestPrefs> m_testPrefs;
    std::unique_ptr<TestApps> m_testApps;
    std::unique_ptr<TestAccount> m_testAccount;
    QString m_email;
    TestScreens m_screens;
    TestLayout m_layout;
};

QUICK_TEST_MAIN_WITH_SETUP(pelto_app, Setup)

#include "QmlTestMain.moc"
