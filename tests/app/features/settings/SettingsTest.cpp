#include "DbFixture.h"
#include "FakeHost.h"
#include "GatewayTestEnv.h"
#include "LogCapture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/database/daos/SessionDao.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/notifications/NotificationBackend.h"
#include "core/services/notifications/NotificationService.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/sync/SyncService.h"
#include "core/state/SettableText.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/settings/SettingsController.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace pelto;
using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;
using domain::SettingsState;
using platform::FakeClock;
using settings::SettingsController;
using sync::SyncService;
using testing::FakeHost;
using testing::LogCapture;

namespace {

const QString kSettingsChannel = QString::fromLatin1(channels::kSettings);
const QString kOverlayChannel = QString::fromLatin1(channels::kOverlay);
const QString kUserSettings = QStringLiteral("/rest/v1/user_settings");
const QString kPassword = QStringLiteral("correct horse");

// The notification facility as a list of lines in the rig's effect log; the permission answer
// can be held back until released, or fail.
class GateBackend : public QObject, public services::NotificationBackend {
    Q_OBJECT
public:
    explicit GateBackend(QStringList *effects)
        : m_effects(effects) {}

    bool hold = false;
    bool failPermission = false;

    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<std::optional<bool>> requestPermission() override {
        m_effects->append(QStringLiteral("permission"));
        if (hold)
            co_await qCoro(this, &GateBackend::released);
        if (failPermission)
            throw std::runtime_error("portal unavailable");
        co_return std::optional<bool>(true);
    }
    QCoro::Task<void> scheduleDaily(int id, QString, QString, QDateTime) override {
        m_effects->append(QStringLiteral("schedule %1").arg(id));
        co_return;
    }
    QCoro::Task<void> cancel(int id) override {
        m_effects->append(QStringLiteral("cancel %1").arg(id));
        co_return;
    }

signals:
    void released();

private:
    QStringList *m_effects;
};

// One line per field, so a failed comparison shows which one differs.
QString describe(const SettingsState &s) {
    return QStringLiteral("launch=%1 menu=%2 sensitivity=%3 cooldown=%4 session=%5 daily=%6 "
                          "streak=%7 theme=%8 error=%9")
        .arg(s.launchAtLogin)
        .arg(s.showMenuBar)
        .arg(s.nudgeSensitivity)
        .arg(s.nudgeCooldownSeconds)
        .arg(s.notifySessionComplete)
        .arg(s.notifyDailySummary)
        .arg(s.notifyStreakReminders)
        .arg(s.themeMode)
        .arg(s.syncErrorText());
}

QString describe(const ojson &value) {
    return QString::fromStdString(value.dump());
}

qint64 localSeconds(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch();
}

// The settings controller and the settings sync as the App wires them, over a client of a fresh
// user of the devbackend (reached through the recording proxy), the client's own preferences
// store (which also holds its session), a real database file, the fake host, a recording
// notification backend and a deep-work session controller. `effects` lists, in order, each
// published state, stored preference, host call and notification call. The controller and the
// sync are built by build(), so a test can seed the store first; declared last, they go first.
struct Rig {
    QString email;
    std::unique_ptr<ClientHarness> harness;
    std::unique_ptr<supabase::SupabaseService> gateway;
    // The export's "now": 7 March 2026, 9:05 local time.
    FakeClock exportClock{QDateTime(QDate(2026, 3, 7), QTime(9, 5))};
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<db::ActivityDao> activityDao;
    std::unique_ptr<db::SessionDao> sessionDao;
    std::unique_ptr<db::FocusScoreDao> focusScoreDao;
    std::unique_ptr<db::DeepSessionDao> deepSessionDao;
    QStringList effects;
    GateBackend *notificationBackend = nullptr;
    std::unique_ptr<services::NotificationService> notifications;
    FakeHost host;
    bool failLoginItem = false;
    std::unique_ptr<data::OverlayPlatform> overlay;
    state::SettableText wallpaper{QStringLiteral("abstract")};
    std::unique_ptr<deep_session::DeepSessionController> session;
    bool syncBroken = false;
    // How often the shown profile was asked to be read again.
    int profileReads = 0;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<SettingsController> controller;

    FakeClock &clock() { return *harness->clock; }
    platform::Preferences *preferences() { return harness->prefs.get(); }
    SettingsState state() const { return controller->state(); }
    QString databasePath() const { return database->filePath(); }

    void build() {
        effects.clear();
        sync = std::make_unique<SyncService>(SyncService::Dependencies{
            .supabase = gateway.get(),
            .clock = harness->clock.get(),
            .settings = [this] { return controller.get(); },
            .overlay = [this] { return overlay.get(); },
            .deepSession = [this] { return session.get(); },
            .selectedWallpaper = &wallpaper,
            .preferences = preferences(),
        });
        controller = std::make_unique<SettingsController>(SettingsController::Dependencies{
            .preferences = preferences(),
            .clock = &exportClock,
            .host = &host,
            .notifications = notifications.get(),
            .supabase = gateway.get(),
            .syncService = [this]() -> SyncService * {
                if (syncBroken)
                    throw std::runtime_error("sync down");
                return sync.get();
            },
            .activityDao = activityDao.get(),
            .sessionDao = sessionDao.get(),
            .focusScoreDao = focusScoreDao.get(),
            .database = database.get(),
            .selectedWallpaper = &wallpaper,
            .profileChanged = [this] { ++profileReads; },
        });
        QObject::connect(controller.get(), &SettingsController::stateChanged, controller.get(),
                         [this] { effects.append(QStringLiteral("state")); });
        QObject::connect(preferences(), &platform::Preferences::changed, controller.get(),
                         [this](const QString &key) {
                             // The session's keys and the sync's own unsynced mark are no
                             // effects of a setter.
                             if (!key.startsWith(QLatin1String("sb-")) &&
                                 !key.contains(QLatin1String("auth")) &&
                                 key != QLatin1String(SyncService::kUnsyncedKey))
                                 effects.append(QStringLiteral("pref ") + key);
                         });
    }

    // Lets the push timer run out and waits for the upload it starts (if any).
    bool pushed() {
        QSignalSpy finished(sync.get(), &SyncService::pushFinished);
        clock().advance(SyncService::kPushDelay);
        return finished.count() > 0 || finished.wait(20000);
    }
};

} // namespace

// The user's preferences: loading, each setter's effects in their order, the cloud push and
// pull against the devbackend, the JSON export, "Delete All Data", and the phone's device events
// over realtime.
class SettingsTest : public QObject {
    Q_OBJECT

    // A rig over a fresh user (signed in) or a client without a session.
    std::unique_ptr<Rig> rig(bool signedIn = true) {
        auto r = std::make_unique<Rig>();
        r->harness = m_env.client();
        if (signedIn) {
            r->email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                       QStringLiteral("@example.test");
            waitTask(r->harness->auth()->signUp(r->email, kPassword, ojson::object()));
        }
        r->gateway = m_env.service(r->harness.get());
        r->database = std::make_unique<db::AppDatabase>(m_env.freshPath(QStringLiteral(".db")));
        r->activityDao = std::make_unique<db::ActivityDao>(r->database.get(), &r->exportClock);
        r->sessionDao = std::make_unique<db::SessionDao>(r->database.get());
        r->focusScoreDao = std::make_unique<db::FocusScoreDao>(r->database.get());
        r->deepSessionDao =
            std::make_unique<db::DeepSessionDao>(r->database.get(), r->harness->clock.get());
        auto backend = std::make_unique<GateBackend>(&r->effects);
        r->notificationBackend = backend.get();
        r->notifications =
            std::make_unique<services::NotificationService>(std::move(backend), &r->exportClock);
        Rig *raw = r.get();
        r->host.setHandler(kSettingsChannel, QStringLiteral("setLaunchAtLogin"), [raw](Value v) {
            raw->effects.append(QStringLiteral("host launch ") +
                                QString::fromStdString(v["enabled"].dump()));
            return raw->failLoginItem
                       ? replyWith(HostReply::error(QStringLiteral("E_IO"),
                                                    QStringLiteral("autostart folder is a file")))
                       : replyWith(HostReply::ok(nullptr));
        });
        r->host.answer(kOverlayChannel, QStringLiteral("showOverlay"), nullptr);
        r->host.answer(QString::fromLatin1(channels::kMenubar),
                       QStringLiteral("updateSessionInMenuBar"), nullptr);
        r->overlay = std::make_unique<data::OverlayPlatform>(&r->host);
        r->session = std::make_unique<deep_session::DeepSessionController>(
            r->harness->clock.get(), r->deepSessionDao.get(), &r->host, r->preferences(),
            deep_session::DeepSessionController::TrackingAccess());
        // The schema exists before a test writes rows beside the App's connection.
        waitTask(r->activityDao->getRecentEvents());
        m_env.proxy->clear();
        return r;
    }

    static QCoro::Task<HostReply> replyWith(HostReply reply) { co_return reply; }

    // The user_settings row of the rig's user, as the backend stores it.
    ojson backendSettings(Rig *r) {
        backend::RestQuery query(QStringLiteral("user_settings"));
        query.eq(QStringLiteral("id"), r->harness->userId());
        const ojson rows = waitTask(r->harness->rest()->select(query));
        return rows.empty() ? ojson() : rows[0];
    }

    QList<RecordingProxy::Request> uploads() {
        return m_env.proxy->requestsTo("PATCH", kUserSettings);
    }

    // The six synced columns of an upload, without its "updated_at".
    static QString uploaded(const RecordingProxy::Request &request) {
        ojson body = request.json();
        body.erase("updated_at");
        return describe(body);
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }
    void cleanup() { m_env.proxy->passAll(); }

    void loadsTheStoredSettings_data();
    void loadsTheStoredSettings();
    void settersApplyTheirEffectsInOrder_data();
    void settersApplyTheirEffectsInOrder();
    void pushWaitsFor300msOfQuiet();
    void nothingIsUploadedWithoutAUser_data();
    void nothingIsUploadedWithoutAUser();
    void syncErrorNamesTheFailedHandOver();
    void launchAtLoginFollowsTheLoginItem_data();
    void launchAtLoginFollowsTheLoginItem();
    void notificationSwitchWhilePermissionIsAsked_data();
    void notificationSwitchWhilePermissionIsAsked();
    void exportWritesTheDocument_data();
    void exportWritesTheDocument();
    void exportWritesNothingWhenCancelledOrFailing_data();
    void exportWritesNothingWhenCancelledOrFailing();
    void deleteAllData_data();
    void deleteAllData();
    void pullAppliesTheStoredRow_data();
    void pullAppliesTheStoredRow();
    void pullRefusesAColumnOfAnotherType_data();
    void pullRefusesAColumnOfAnotherType();
    void wallpaperChoiceIsStoredAndPushed();
    void displayNameIsTrimmedAndSent_data();
    void displayNameIsTrimmedAndSent();
    void phoneEventsOverRealtime_data();
    void phoneEventsOverRealtime();
    void listeningFollowsTheSignedInUser();
    void unpushedChangeReachesTheBackend_data();
    void unpushedChangeReachesTheBackend();
    void signOutForgetsTheEditedName_data();
    void signOutForgetsTheEditedName();

private:
    GatewayTestEnv m_env;
};

void SettingsTest::loadsTheStoredSettings_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("schedule");

    const QString defaults = QStringLiteral(
        "launch=1 menu=1 sensitivity=1 cooldown=30 session=1 daily=1 streak=0 theme=0 error=");
    const QStringList defaultSchedule{"cancel 1001", "schedule 1001", "cancel 1002"};
    QTest::addRow("fresh store") << QVariantMap() << defaults << defaultSchedule;
    QTest::addRow("stored values")
        << QVariantMap{{"launch_at_login", false},         {"show_menu_bar", false},
                       {"nudge_sensitivity", qint64(2)},   {"nudge_cooldown", qint64(60)},
                       {"notify_session_complete", false}, {"notify_daily_summary", false},
                       {"notify_streak_reminders", true},  {"theme_mode", qint64(1)}}
        << QStringLiteral("launch=0 menu=0 sensitivity=2 cooldown=60 session=0 daily=0 streak=1 "
                          "theme=1 error=")
        << QStringList{"cancel 1001", "cancel 1002", "schedule 1002"};
    // The backend column's name is not the preference key.
    QTest::addRow("cloud column name is not read")
        << QVariantMap{{"nudge_cooldown_seconds", qint64(60)}} << defaults << defaultSchedule;
    QTest::addRow("wrong types read as defaults")
        << QVariantMap{{"nudge_cooldown", QStringLiteral("60")},
                       {"notify_daily_summary", qint64(0)}}
        << defaults << defaultSchedule;
}

void SettingsTest::loadsTheStoredSettings() {
    QFETCH(QVariantMap, stored);
    QFETCH(QString, state);
    QFETCH(QStringList, schedule);

    auto r = rig(false);
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it->typeId() == QMetaType::Bool)
            r->preferences()->setBool(it.key(), it->toBool());
        else if (it->typeId() == QMetaType::LongLong)
            r->preferences()->setInt(it.key(), it->toLongLong());
        else
            r->preferences()->setString(it.key(), it->toString());
    }
    r->build();
    // Loaded at construction: the first read already has the stored values.
    QCOMPARE(describe(r->state()), state);
    QTRY_COMPARE(r->effects, schedule);
}

void SettingsTest::settersApplyTheirEffectsInOrder_data() {
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<QString>("upload");

    const QString base = QStringLiteral(R"({"nudge_sensitivity":%1,"nudge_cooldown_seconds":%2,)"
                                        R"("notify_session_complete":%3,"notify_daily_summary":%4,)"
                                        R"("notify_streak_reminders":%5,"theme_mode":%6})");
    QTest::addRow("sensitivity")
        << "setNudgeSensitivity" << QVariant(2) << QVariantMap()
        << "launch=1 menu=1 sensitivity=2 cooldown=30 session=1 daily=1 streak=0 theme=0 error="
        << QStringList{"state", "pref nudge_sensitivity"}
        << base.arg("2", "30", "true", "true", "false", "0");
    QTest::addRow("cooldown under its own preference key")
        << "setNudgeCooldown" << QVariant(120) << QVariantMap()
        << "launch=1 menu=1 sensitivity=1 cooldown=120 session=1 daily=1 streak=0 theme=0 error="
        << QStringList{"state", "pref nudge_cooldown"}
        << base.arg("1", "120", "true", "true", "false", "0");
    QTest::addRow("session complete off")
        << "setNotifySessionComplete" << QVariant(false) << QVariantMap()
        << "launch=1 menu=1 sensitivity=1 cooldown=30 session=0 daily=1 streak=0 theme=0 error="
        << QStringList{"state", "pref notify_session_complete"}
        << base.arg("1", "30", "false", "true", "false", "0");
    QTest::addRow("theme mode")
        << "setThemeMode" << QVariant(2) << QVariantMap()
        << "launch=1 menu=1 sensitivity=1 cooldown=30 session=1 daily=1 streak=0 theme=2 error="
        << QStringList{"state", "pref theme_mode"}
        << base.arg("1", "30", "true", "true", "false", "2");
    QTest::addRow("launch at login off goes to the host")
        << "setLaunchAtLogin" << QVariant(false) << QVariantMap()
        << "launch=0 menu=1 sensitivity=1 cooldown=30 session=1 daily=1 streak=0 theme=0 error="
        << QStringList{"state", "pref launch_at_login", "host launch false"}
        << base.arg("1", "30", "true", "true", "false", "0");
    QTest::addRow("daily summary on asks for permission first")
        << "setNotifyDailySummary" << QVariant(true) << QVariantMap{{"notify_daily_summary", false}}
        << "launch=1 menu=1 sensitivity=1 cooldown=30 session=1 daily=1 streak=0 theme=0 error="
        << QStringList{"permission",  "state",         "pref notify_daily_summary",
                       "cancel 1001", "schedule 1001", "cancel 1002"}
        << base.arg("1", "30", "true", "true", "false", "0");
    QTest::addRow("daily summary off asks nothing")
        << "setNotifyDailySummary" << QVariant(false) << QVariantMap()
        << "launch=1 menu=1 sensitivity=1 cooldown=30 session=1 daily=0 streak=0 theme=0 error="
        << QStringList{"state", "pref notify_daily_summary", "cancel 1001", "cancel 1002"}
        << base.arg("1", "30", "true", "false", "false", "0");
    QTest::addRow("streak reminders on")
        << "setNotifyStreakReminders" << QVariant(true) << QVariantMap()
        << "launch=1 menu=1 sensitivity=1 cooldown=30 session=1 daily=1 streak=1 theme=0 error="
        << QStringList{"permission",   "state",         "pref notify_streak_reminders",
                       "cancel 1001",  "schedule 1001", "cancel 1002",
                       "schedule 1002"}
        << base.arg("1", "30", "true", "true", "true", "0");
}

void SettingsTest::settersApplyTheirEffectsInOrder() {
    QFETCH(QString, setter);
    QFETCH(QVariant, value);
    QFETCH(QVariantMap, stored);
    QFETCH(QString, state);
    QFETCH(QStringList, effects);
    QFETCH(QString, upload);

    auto r = rig();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        r->preferences()->setBool(it.key(), it->toBool());
    r->build();
    QTRY_VERIFY(!r->effects.isEmpty());
    r->effects.clear();

    // Called as the page calls them.
    const QByteArray name = setter.toLatin1();
    const bool called = value.typeId() == QMetaType::Bool
                            ? QMetaObject::invokeMethod(r->controller.get(), name.constData(),
                                                        Q_ARG(bool, value.toBool()))
                            : QMetaObject::invokeMethod(r->controller.get(), name.constData(),
                                                        Q_ARG(int, value.toInt()));
    QVERIFY(called);
    QCOMPARE(describe(r->state()), state);
    QTRY_COMPARE(r->effects, effects);
    const QString key = effects.filter(QStringLiteral("pref ")).front().mid(5);
    QCOMPARE(r->preferences()->containsKey(key), true);

    // The cloud push: the six columns in their order, 300 ms later.
    QVERIFY(uploads().isEmpty());
    QVERIFY(r->pushed());
    QCOMPARE(uploads().size(), 1);
    QCOMPARE(uploads()[0].keys(),
             (QStringList{"nudge_sensitivity", "nudge_cooldown_seconds", "notify_session_complete",
                          "notify_daily_summary", "notify_streak_reminders", "theme_mode",
                          "updated_at"}));
    QCOMPARE(uploaded(uploads()[0]), upload);
    // The backend hands the same values back, with their types.
    const ojson row = backendSettings(r.get());
    ojson six = ojson::object();
    for (const char *column :
         {"nudge_sensitivity", "nudge_cooldown_seconds", "notify_session_complete",
          "notify_daily_summary", "notify_streak_reminders", "theme_mode"})
        six[column] = row[column];
    QCOMPARE(describe(six), upload);
}

void SettingsTest::pushWaitsFor300msOfQuiet() {
    LogCapture log;
    auto r = rig();
    r->build();
    r->controller->setNudgeSensitivity(0);
    r->clock().advance(100ms);
    r->controller->setNudgeCooldown(60);
    r->clock().advance(100ms);
    r->controller->setThemeMode(2);
    r->clock().advance(299ms);
    QTest::qWait(50);
    QVERIFY(uploads().isEmpty());

    QSignalSpy finished(r->sync.get(), &SyncService::pushFinished);
    r->clock().advance(1ms);
    QVERIFY(finished.wait(20000));
    QCOMPARE(uploads().size(), 1);
    QCOMPARE(uploaded(uploads()[0]),
             QStringLiteral(R"({"nudge_sensitivity":0,"nudge_cooldown_seconds":60,)"
                            R"("notify_session_complete":true,"notify_daily_summary":true,)"
                            R"("notify_streak_reminders":false,"theme_mode":2})"));
    QVERIFY(log.lines().contains(QStringLiteral("Ostrel: Settings pushed to cloud")));
    QVERIFY(!r->sync->hasPendingPush());
}

void SettingsTest::nothingIsUploadedWithoutAUser_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addRow("signed out from the start") << false;
    QTest::addRow("signed out within the 300 ms") << true;
}

void SettingsTest::nothingIsUploadedWithoutAUser() {
    QFETCH(bool, signedIn);

    auto r = rig(signedIn);
    r->build();
    r->controller->setNudgeCooldown(15);
    if (signedIn)
        r->controller->signOut();
    QSignalSpy finished(r->sync.get(), &SyncService::pushFinished);
    r->clock().advance(1s);
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
    QVERIFY(uploads().isEmpty());
    QVERIFY(!r->sync->isListening());
    // The change itself stands locally.
    QCOMPARE(r->state().nudgeCooldownSeconds, 15);
    QCOMPARE(r->preferences()->getInt(QStringLiteral("nudge_cooldown")), std::optional<qint64>(15));
    // The sign-out request ends before the rig goes.
    if (signedIn)
        QTRY_VERIFY(!m_env.proxy->requestsTo(QStringLiteral("/auth/v1/logout")).isEmpty());
}

void SettingsTest::syncErrorNamesTheFailedHandOver() {
    auto r = rig();
    r->build();
    r->syncBroken = true;
    r->controller->setNudgeSensitivity(2);
    QCOMPARE(r->state().syncError, std::optional<QString>("Settings failed to sync: sync down"));
    QCOMPARE(r->state().nudgeSensitivity, 2);

    // The next change that reaches the sync clears the banner.
    r->syncBroken = false;
    r->controller->setNudgeSensitivity(0);
    QCOMPARE(r->state().syncError, std::nullopt);
    QVERIFY(r->pushed());
    QCOMPARE(uploads().size(), 1);
}

void SettingsTest::launchAtLoginFollowsTheLoginItem_data() {
    QTest::addColumn<bool>("hostFails");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("message");
    QTest::addRow("written") << false << false << QString();
    QTest::addRow("refused by the host turns the switch back")
        << true << true << "Launch at login could not be changed: E_IO: autostart folder is a file";
}

void SettingsTest::launchAtLoginFollowsTheLoginItem() {
    QFETCH(bool, hostFails);
    QFETCH(bool, shown);
    QFETCH(QString, message);

    auto r = rig(false);
    r->build();
    r->failLoginItem = hostFails;
    QSignalSpy failed(r->controller.get(), &SettingsController::launchAtLoginFailed);
    r->controller->setLaunchAtLogin(false);
    QTRY_VERIFY(r->effects.contains(QStringLiteral("host launch false")));
    QTest::qWait(20);
    QCOMPARE(r->state().launchAtLogin, shown);
    QCOMPARE(r->preferences()->getBool(QStringLiteral("launch_at_login")),
             std::optional<bool>(shown));
    QCOMPARE(failed.count(), hostFails ? 1 : 0);
    if (hostFails)
        QCOMPARE(failed[0][0].toString(), message);
}

void SettingsTest::notificationSwitchWhilePermissionIsAsked_data() {
    QTest::addColumn<QList<bool>>("changes");
    QTest::addColumn<bool>("failPermission");
    QTest::addColumn<bool>("final");

    QTest::addRow("turned off while asking: off wins")
        << QList<bool>{true, false} << false << false;
    QTest::addRow("turned on twice") << QList<bool>{true, true} << false << true;
    QTest::addRow("a failing request counts as not granted") << QList<bool>{true} << true << true;
}

void SettingsTest::notificationSwitchWhilePermissionIsAsked() {
    QFETCH(QList<bool>, changes);
    QFETCH(bool, failPermission);
    QFETCH(bool, final);

    LogCapture log;
    auto r = rig(false);
    r->preferences()->setBool(QStringLiteral("notify_daily_summary"), false);
    r->build();
    r->notificationBackend->hold = true;
    r->notificationBackend->failPermission = failPermission;
    for (bool change : changes)
        r->controller->setNotifyDailySummary(change);
    // Nothing has changed while the request is open, unless a later change asked nothing.
    QCOMPARE(r->state().notifyDailySummary, false);
    emit r->notificationBackend->released();
    QTest::qWait(20);
    QCOMPARE(r->state().notifyDailySummary, final);
    QCOMPARE(r->preferences()->getBool(QStringLiteral("notify_daily_summary")),
             std::optional<bool>(final));
    // The schedule the desktop keeps matches the switch.
    const QStringList daily = r->effects.filter(QStringLiteral("1001"));
    QCOMPARE(daily.last(), final ? QStringLiteral("schedule 1001") : QStringLiteral("cancel 1001"));
    if (failPermission)
        QVERIFY(log.lines().contains(
            QStringLiteral("Ostrel: Notification permission request failed: portal unavailable")));
}

void SettingsTest::exportWritesTheDocument_data() {
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<QString>("document");

    QTest::addRow("no local rows") << false << QStringLiteral(R"({
  "exported_at": "2026-03-07T09:05:00.000",
  "activity_events": [],
  "sessions": [],
  "focus_scores": [],
  "settings": {
    "launch_at_login": true,
    "show_menu_bar": true,
    "nudge_sensitivity": 1,
    "nudge_cooldown_seconds": 60,
    "notify_session_complete": true,
    "notify_daily_summary": true,
    "notify_streak_reminders": false,
    "theme_mode": 0
  }
})");
    // Newest events and sessions first, scores oldest first; the event from over a year ago is
    // left out; the broken byte in a title becomes U+FFFD; quotes and control characters are
    // escaped, other characters kept.
    QTest::addRow("local rows") << true << QStringLiteral(R"({
  "exported_at": "2026-03-07T09:05:00.000",
  "activity_events": [
    {
      "id": "e1",
      "timestamp": "2026-03-07T08:00:00.000",
      "type": "app_switch",
      "app_bundle_id": "firefox",
      "window_title": "Caf)") + QChar(0xFFFD) + QStringLiteral(R"( \"menu\"\tnow",
      "url": "https://example.org/a",
      "domain": "example.org",
      "is_private": false,
      "category": "productive",
      "duration_seconds": 120
    },
    {
      "id": "e2",
      "timestamp": "2026-03-06T23:30:00.000",
      "type": "idle",
      "app_bundle_id": "org.gnome.Terminal",
      "window_title": null,
      "url": null,
      "domain": null,
      "is_private": true,
      "category": "unknown",
      "duration_seconds": null
    }
  ],
  "sessions": [
    {
      "id": "s1",
      "app_bundle_id": "code",
      "start_time": "2026-03-07T07:00:00.000",
      "end_time": "2026-03-07T07:30:00.000",
      "duration_seconds": 1800,
      "type": "focus",
      "window_title": "main.cpp — pelto"
    },
    {
      "id": "s2",
      "app_bundle_id": "firefox",
      "start_time": "2026-03-05T10:00:00.000",
      "end_time": "2026-03-05T10:05:00.000",
      "duration_seconds": 300,
      "type": "distraction",
      "window_title": null
    }
  ],
  "focus_scores": [
    {
      "timestamp": "2026-03-06T21:00:00.000",
      "score": 72,
      "state": "focused",
      "switch_count": 4,
      "social_seconds": 60,
      "micro_session_count": 2
    },
    {
      "timestamp": "2026-03-07T09:00:00.000",
      "score": 55,
      "state": "drifting",
      "switch_count": 9,
      "social_seconds": 300,
      "micro_session_count": 5
    }
  ],
  "settings": {
    "launch_at_login": true,
    "show_menu_bar": true,
    "nudge_sensitivity": 1,
    "nudge_cooldown_seconds": 60,
    "notify_session_complete": true,
    "notify_daily_summary": true,
    "notify_streak_reminders": false,
    "theme_mode": 0
  }
})");
}

void SettingsTest::exportWritesTheDocument() {
    QFETCH(bool, withRows);
    QFETCH(QString, document);

    auto r = rig(false);
    r->preferences()->setInt(QStringLiteral("nudge_cooldown"), 60);
    if (withRows) {
        RawDb raw(r->databasePath());
        // 0xC3 followed by a blank is not UTF-8.
        raw.exec(QStringLiteral("INSERT INTO activity_events (id, timestamp, type, app_bundle_id, "
                                "window_title, url, domain, is_private, category, "
                                "duration_seconds) VALUES "
                                "('e1', %1, 'app_switch', 'firefox', CAST(X'436166C320226D656E75"
                                "22096E6F77' AS TEXT), 'https://example.org/a', 'example.org',"
                                " 0, 'productive', 120), "
                                "('e2', %2, 'idle', 'org.gnome.Terminal', NULL, NULL, NULL, 1, "
                                "'unknown', NULL), "
                                "('e0', %3, 'idle', 'org.gnome.Terminal', NULL, NULL, NULL, 0, "
                                "'unknown', NULL)")
                     .arg(localSeconds(2026, 3, 7, 8, 0))
                     .arg(localSeconds(2026, 3, 6, 23, 30))
                     .arg(localSeconds(2025, 3, 1, 12, 0)));
        raw.exec(QStringLiteral("INSERT INTO sessions (id, app_bundle_id, start_time, end_time, "
                                "duration_seconds, type, window_title) VALUES "
                                "('s2', 'firefox', %1, %2, 300, 'distraction', NULL), "
                                "('s1', 'code', %3, %4, 1800, 'focus', 'main.cpp — pelto')")
                     .arg(localSeconds(2026, 3, 5, 10, 0))
                     .arg(localSeconds(2026, 3, 5, 10, 5))
                     .arg(localSeconds(2026, 3, 7, 7, 0))
                     .arg(localSeconds(2026, 3, 7, 7, 30)));
        raw.exec(QStringLiteral("INSERT INTO focus_scores (timestamp, score, state, switch_count, "
                                "social_seconds, micro_session_count) VALUES "
                                "(%1, 55, 'drifting', 9, 300, 5), (%2, 72, 'focused', 4, 60, 2)")
                     .arg(localSeconds(2026, 3, 7, 9, 0))
                     .arg(localSeconds(2026, 3, 6, 21, 0)));
    }
    const QString target = m_env.freshPath(QStringLiteral(".json"));
    r->host.answer(kSettingsChannel, QStringLiteral("showSavePanel"), target.toStdString());
    r->build();

    const std::optional<QString> path = waitTask(r->controller->exportDataAsync());
    QCOMPARE(path, std::optional<QString>(target));
    const auto calls = r->host.calls(kSettingsChannel, QStringLiteral("showSavePanel"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(describe(calls[0].arguments),
             QStringLiteral(R"({"name":"pelto_export_2026-03-07.json"})"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Line by line, so a difference names its line; no line break after the last brace.
    QCOMPARE(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')),
             document.split(QLatin1Char('\n')));
}

void SettingsTest::exportWritesNothingWhenCancelledOrFailing_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("outcome");
    QTest::addRow("cancelled") << "cancel"
                               << "cancelled";
    QTest::addRow("save panel fails") << "fail"
                                      << "cancelled";
    QTest::addRow("folder is a file") << "folder is a file"
                                      << "failed";
}

void SettingsTest::exportWritesNothingWhenCancelledOrFailing() {
    QFETCH(QString, panel);
    QFETCH(QString, outcome);

    auto r = rig(false);
    const QString blocker = m_env.freshPath();
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    const QString target = blocker + QStringLiteral("/pelto_export_2026-03-07.json");
    if (panel == QLatin1String("cancel"))
        r->host.answer(kSettingsChannel, QStringLiteral("showSavePanel"), nullptr);
    else if (panel == QLatin1String("fail"))
        r->host.fail(kSettingsChannel, QStringLiteral("showSavePanel"), QStringLiteral("E_GONE"));
    else
        r->host.answer(kSettingsChannel, QStringLiteral("showSavePanel"), target.toStdString());
    r->build();

    QSignalSpy finished(r->controller.get(), &SettingsController::exportFinished);
    QSignalSpy cancelled(r->controller.get(), &SettingsController::exportCancelled);
    QSignalSpy failed(r->controller.get(), &SettingsController::exportFailed);
    r->controller->exportData();
    QTRY_COMPARE(cancelled.count() + failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(cancelled.count(), outcome == QLatin1String("cancelled") ? 1 : 0);
    if (outcome == QLatin1String("failed"))
        QVERIFY(!failed[0][0].toString().isEmpty());
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QFileInfo(blocker).size(), 0);
}

void SettingsTest::deleteAllData_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("deleted");
    QTest::addRow("signed in") << true << false << true;
    QTest::addRow("backend refuses the deletion") << true << true << false;
    QTest::addRow("nobody signed in") << false << false << true;
}

void SettingsTest::deleteAllData() {
    QFETCH(bool, signedIn);
    QFETCH(bool, refuse);
    QFETCH(bool, deleted);

    auto r = rig(signedIn);
    const QString user = r->harness->userId();
    r->preferences()->setInt(QStringLiteral("nudge_cooldown"), 60);
    r->preferences()->setBool(QStringLiteral("launch_at_login"), false);
    r->preferences()->setString(QStringLiteral("device_id"), QStringLiteral("d-1"));
    {
        RawDb raw(r->databasePath());
        raw.exec(QStringLiteral("INSERT INTO activity_events (id, timestamp, type, app_bundle_id, "
                                "is_private, category) VALUES ('e1', %1, 'idle', 'code', 0, "
                                "'unknown')")
                     .arg(localSeconds(2026, 3, 7, 8, 0)));
        // Stored writes: one of this user, one of another user, one that names nobody.
        raw.exec(QStringLiteral(
                     "INSERT INTO pending_sync_operations (target_table, operation, "
                     "data, created_at) VALUES "
                     "('deep_sessions', 'update', '{\"_id\":\"a\",\"user_id\":\"%1\"}', 1),"
                     "('deep_sessions', 'update', '{\"_id\":\"b\",\"user_id\":\"other\"}', 2),"
                     "('focus_scores', 'insert', '{\"score\":3,\"user_id\":null}', 3)")
                     .arg(signedIn ? user : QStringLiteral("nobody-here")));
    }
    r->build();
    QTRY_VERIFY(!r->effects.isEmpty());
    const QString before = describe(r->state());
    const QStringList keysBefore = r->preferences()->keys();
    if (refuse)
        m_env.proxy->refuse("POST", QStringLiteral("/rest/v1/rpc/delete_user"));
    r->effects.clear();

    QSignalSpy done(r->controller.get(), &SettingsController::dataDeleted);
    QSignalSpy failed(r->controller.get(), &SettingsController::deleteFailed);
    QCOMPARE(waitTask(r->controller->deleteAllDataAsync()), deleted);
    QCOMPARE(m_env.proxy->requestsTo("POST", QStringLiteral("/rest/v1/rpc/delete_user")).size(),
             signedIn ? 1 : 0);

    RawDb raw(r->databasePath());
    // The local database keeps its rows either way.
    QCOMPARE(raw.scalar(QStringLiteral("SELECT count(*) FROM activity_events")).toLongLong(), 1);
    const auto queued = [&raw] {
        QStringList ids;
        for (const QVariantList &row :
             raw.rows(QStringLiteral("SELECT data FROM pending_sync_operations ORDER BY id")))
            ids << row.front().toString();
        return ids;
    };
    if (deleted) {
        QCOMPARE(done.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(r->preferences()->keys().isEmpty());
        QCOMPARE(describe(r->state()), describe(SettingsState{}));
        QCOMPARE(r->harness->userId(), QString());
        // The desktop is set back to the defaults.
        QTRY_COMPARE(r->effects.filter(QRegularExpression(QStringLiteral("^(?!pref )"))),
                     (QStringList{"state", "host launch true", "cancel 1001", "schedule 1001",
                                  "cancel 1002"}));
        // The deleted account's stored write is gone; the others stay.
        QCOMPARE(queued().size(), signedIn ? 2 : 3);
        QVERIFY(!queued().join(QLatin1Char(' ')).contains(QStringLiteral("\"_id\":\"a\"")) ||
                !signedIn);
        if (signedIn) {
            // The account is gone from the backend: its password no longer signs in.
            auto again = m_env.client();
            QVERIFY(expectBackendError(again->auth()->signInWithPassword(r->email, kPassword))
                        .message()
                        .size() > 0);
            QCOMPARE(again->userId(), QString());
            // Nor on the App's own client, which the sign-in page uses next.
            QVERIFY(expectBackendError(r->harness->auth()->signInWithPassword(r->email, kPassword))
                        .message()
                        .size() > 0);
            QCOMPARE(r->harness->userId(), QString());
        }
    } else {
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed[0][0].toString().startsWith(
            QStringLiteral("Your account could not be deleted")));
        // Nothing was touched, so the user can try again.
        QCOMPARE(describe(r->state()), before);
        QCOMPARE(r->preferences()->keys(), keysBefore);
        QCOMPARE(r->harness->userId(), user);
        QCOMPARE(queued().size(), 3);
        QVERIFY(r->effects.isEmpty());
        m_env.proxy->passAll();
        QVERIFY(waitTask(r->controller->deleteAllDataAsync()));
        QCOMPARE(r->harness->userId(), QString());
    }
}

void SettingsTest::pullAppliesTheStoredRow_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("wallpaper");
    QTest::addColumn<QStringList>("logs");

    QTest::addRow("every column")
        << QByteArray(
               R"({"nudge_sensitivity":0,"nudge_cooldown_seconds":120,)"
               R"("notify_session_complete":false,"notify_daily_summary":false,)"
               R"("notify_streak_reminders":true,"theme_mode":1,"wallpaper_key":"snowfall"})")
        << "launch=1 menu=1 sensitivity=0 cooldown=120 session=0 daily=0 streak=1 theme=1 error="
        << "snowfall" << QStringList{"Ostrel: Settings pulled from cloud"};
    QTest::addRow("only sensitivity, the rest null")
        << QByteArray(R"({"nudge_sensitivity":2})")
        << "launch=1 menu=1 sensitivity=2 cooldown=30 session=1 daily=1 streak=0 theme=0 error="
        << "abstract" << QStringList{"Ostrel: Settings pulled from cloud"};
    QTest::addRow("values out of range are refused")
        << QByteArray(R"({"nudge_sensitivity":5,"nudge_cooldown_seconds":0,"theme_mode":1,)"
                      R"("wallpaper_key":"beach"})")
        << "launch=1 menu=1 sensitivity=1 cooldown=30 session=1 daily=1 streak=0 theme=1 error="
        << "abstract"
        << QStringList{"Ostrel: Ignoring pulled nudge_sensitivity out of range: 5",
                       "Ostrel: Ignoring pulled nudge_cooldown_seconds out of range: 0",
                       "Ostrel: Ignoring pulled wallpaper_key out of range: beach",
                       "Ostrel: Settings pulled from cloud"};
    // 4294967297 was once cut to 1 and pushed back over the cloud's value.
    QTest::addRow("theme mode beyond 32 bits is refused")
        << QByteArray(R"({"nudge_sensitivity":2,"theme_mode":4294967297})")
        << "launch=1 menu=1 sensitivity=2 cooldown=30 session=1 daily=1 streak=0 theme=0 error="
        << "abstract"
        << QStringList{"Ostrel: Ignoring pulled theme_mode out of range: 4294967297",
                       "Ostrel: Settings pulled from cloud"};
}

void SettingsTest::pullAppliesTheStoredRow() {
    QFETCH(QByteArray, row);
    QFETCH(QString, state);
    QFETCH(QString, wallpaper);
    QFETCH(QStringList, logs);

    LogCapture log;
    auto r = rig();
    // Another computer of the same user wrote the row.
    auto phone = m_env.client();
    waitTask(phone->auth()->signInWithPassword(r->email, kPassword));
    backend::RestQuery filter(QStringLiteral("user_settings"));
    filter.eq(QStringLiteral("id"), r->harness->userId());
    waitTask(phone->rest()->update(filter, ojson::parse(row.toStdString())));
    r->build();
    m_env.proxy->clear();

    waitTask(r->sync->pullSettingsFromCloud());
    QTRY_COMPARE(describe(r->state()), state);
    QCOMPARE(r->wallpaper.value(), wallpaper);
    QCOMPARE(r->preferences()->getString(QStringLiteral("selected_wallpaper")),
             wallpaper == QLatin1String("abstract") ? std::nullopt
                                                    : std::optional<QString>(wallpaper));
    QStringList seen;
    for (const QString &line : log.lines())
        if (line.startsWith(QLatin1String("Ostrel: Ignoring")) ||
            line.startsWith(QLatin1String("Ostrel: Settings pulled")))
            seen << line;
    QCOMPARE(seen, logs);

    // The setters' pushes end in one upload of the settings as they stand.
    QVERIFY(r->pushed());
    QTest::qWait(100);
    QCOMPARE(uploads().size(), 1);
    const ojson sent = uploads()[0].json();
    QCOMPARE(sent["nudge_cooldown_seconds"].get<int>(), r->state().nudgeCooldownSeconds);
    QCOMPARE(sent["theme_mode"].get<int>(), r->state().themeMode);
    QCOMPARE(sent["notify_streak_reminders"].get<bool>(), r->state().notifyStreakReminders);
}

void SettingsTest::pullRefusesAColumnOfAnotherType_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("error");
    QTest::addRow("theme mode as text")
        << QByteArray(R"({"nudge_sensitivity":2,"theme_mode":"dark"})")
        << R"(theme_mode is not a whole number: "dark")";
    QTest::addRow("switch as a number")
        << QByteArray(R"({"nudge_sensitivity":2,"notify_daily_summary":1})")
        << "notify_daily_summary is not a bool: 1";
    QTest::addRow("cooldown with a fraction")
        << QByteArray(R"({"nudge_cooldown_seconds":30.5})")
        << "nudge_cooldown_seconds is not a whole number: 30.5";
}

void SettingsTest::pullRefusesAColumnOfAnotherType() {
    QFETCH(QByteArray, row);
    QFETCH(QString, error);

    auto r = rig(false);
    r->build();
    const QString before = describe(r->state());
    QString thrown;
    try {
        r->sync->applyPulledSettings(ojson::parse(row.toStdString()));
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    }
    QCOMPARE(thrown, error);
    // Refused as a whole: not even the good column before it was applied.
    QCOMPARE(describe(r->state()), before);
    QVERIFY(!r->sync->hasPendingPush());
}

void SettingsTest::wallpaperChoiceIsStoredAndPushed() {
    auto r = rig();
    r->build();
    // Twice the same: the second choice is stored and pushed again all the same.
    for (int round = 1; round <= 2; ++round) {
        r->controller->selectWallpaper(QStringLiteral("snowfall"));
        QCOMPARE(r->wallpaper.value(), QStringLiteral("snowfall"));
        QCOMPARE(r->preferences()->getString(QStringLiteral("selected_wallpaper")),
                 std::optional<QString>("snowfall"));
        QVERIFY(r->pushed());
        QCOMPARE(uploads().size(), round);
    }
    // The wallpaper is pulled, never pushed.
    QVERIFY(!uploads()[1].keys().contains(QStringLiteral("wallpaper_key")));
}

void SettingsTest::displayNameIsTrimmedAndSent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addRow("blanks around the name") << "  Ada  "
                                            << "Ada";
    QTest::addRow("only blanks store nothing") << "   " << QString();
}

void SettingsTest::displayNameIsTrimmedAndSent() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    auto r = rig();
    r->build();
    QSignalSpy saved(r->controller.get(), &SettingsController::displayNameSaved);
    r->controller->saveDisplayName(typed);
    QTRY_COMPARE(saved.count(), 1);
    const auto profileWrites =
        m_env.proxy->requestsTo("PATCH", QStringLiteral("/rest/v1/profiles"));
    if (stored.isEmpty()) {
        QVERIFY(!r->preferences()->containsKey(QStringLiteral("user_name")));
        QVERIFY(profileWrites.isEmpty());
        QCOMPARE(r->profileReads, 0);
        return;
    }
    QCOMPARE(r->preferences()->getString(QStringLiteral("user_name")),
             std::optional<QString>(stored));
    QCOMPARE(profileWrites.size(), 1);
    QCOMPARE(profileWrites[0].json()["display_name"], ojson(stored.toStdString()));
    QCOMPARE(r->profileReads, 1);
}

void SettingsTest::phoneEventsOverRealtime_data() {
    QTest::addColumn<QString>("eventType");
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<int>("unlocks");

    QTest::addRow("phone unlocked during a session") << "phone_unlocked" << true << true << 1;
    QTest::addRow("phone unlocked outside a session") << "phone_unlocked" << false << true << 0;
    QTest::addRow("another event is only logged") << "session_started" << true << false << 0;
}

void SettingsTest::phoneEventsOverRealtime() {
    QFETCH(QString, eventType);
    QFETCH(bool, inSession);
    QFETCH(bool, overlay);
    QFETCH(int, unlocks);

    LogCapture log;
    auto r = rig();
    r->build();
    // The session was restored, not signed in by hand: listening started all the same.
    QVERIFY(r->sync->isListening());
    QVERIFY(waitTask(r->sync->deviceEventsChannel()->waitUntilJoined(20s)));
    if (inSession)
        r->session->startSession(25);
    r->host.clearCalls();

    // The phone's side: a plain insert through its own client.
    auto phone = m_env.client();
    waitTask(phone->auth()->signInWithPassword(r->email, kPassword));
    ojson event = ojson::object();
    event["user_id"] = r->harness->userId().toStdString();
    event["source_device_id"] = "phone-1";
    event["source_device_type"] = "ios";
    event["event_type"] = eventType.toStdString();
    QSignalSpy handled(r->sync.get(), &SyncService::deviceEventHandled);
    waitTask(phone->rest()->insert(QStringLiteral("device_events"), event));
    QVERIFY(handled.count() > 0 || handled.wait(20000));
    QCOMPARE(handled[0][0].toString(), eventType);
    QVERIFY(log.lines().contains(QStringLiteral("Ostrel: Received device event: ") + eventType +
                                 QStringLiteral(" from ios")));

    const auto shown = r->host.calls(kOverlayChannel, QStringLiteral("showOverlay"));
    QCOMPARE(shown.size(), overlay ? 1 : 0);
    if (overlay)
        QCOMPARE(describe(shown[0].arguments),
                 QStringLiteral("{\"message\":\"I see you grabbed your phone... Let\'s get back on "
                                "track.\",\"position\":\"topRight\",\"durationSeconds\":300,"
                                "\"avatarState\":\"concerned\",\"showButtons\":false,"
                                "\"buttonMode\":\"\"}"));
    QCOMPARE(r->session->state().phoneUnlocks, unlocks);
    if (inSession)
        r->session->endSession();
}

void SettingsTest::listeningFollowsTheSignedInUser() {
    LogCapture log;
    auto r = rig(false);
    r->build();
    QVERIFY(!r->sync->isListening());

    waitTask(
        r->harness->auth()->signUp(QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                                       QStringLiteral("@example.test"),
                                   kPassword, ojson::object()));
    QVERIFY(r->sync->isListening());
    QVERIFY(log.lines().contains(
        QStringLiteral("Ostrel: Subscribed to device events and linked devices")));
    QVERIFY(waitTask(r->sync->deviceEventsChannel()->waitUntilJoined(20s)));

    // Sign-out from the settings page stops listening and drops a change not yet uploaded.
    r->controller->setNudgeSensitivity(2);
    QVERIFY(r->sync->hasPendingPush());
    r->controller->signOut();
    QTRY_VERIFY(!r->sync->isListening());
    QVERIFY(!r->sync->hasPendingPush());
    // The sign-out request ends before the rig goes.
    QTRY_VERIFY(!m_env.proxy->requestsTo(QStringLiteral("/auth/v1/logout")).isEmpty());
    QTest::qWait(300);
}

void SettingsTest::unpushedChangeReachesTheBackend_data() {
    QTest::addColumn<bool>("endedWithinTheDelay"); // else the backend refused the upload
    QTest::addRow("backend refused the upload: tried again") << false;
    QTest::addRow("App ended within the push delay: sent at the next start") << true;
}

// A change that missed the backend goes up later, and a pull (as after a sign-in) never applies
// the backend's older row over it; once it is up, pulls apply the backend's row again.
void SettingsTest::unpushedChangeReachesTheBackend() {
    QFETCH(bool, endedWithinTheDelay);

    LogCapture log;
    auto r = rig();
    // Another computer of the same user stored its own cooldown.
    auto other = m_env.client();
    waitTask(other->auth()->signInWithPassword(r->email, kPassword));
    backend::RestQuery filter(QStringLiteral("user_settings"));
    filter.eq(QStringLiteral("id"), r->harness->userId());
    waitTask(other->rest()->update(filter, ojson::parse(R"({"nudge_cooldown_seconds":300})")));
    r->build();
    // The mark of a change not yet in the backend.
    const QString unsynced = QStringLiteral("settings_unsynced");

    if (endedWithinTheDelay) {
        r->controller->setNudgeCooldown(45);
        QCOMPARE(r->preferences()->getString(unsynced), std::optional(r->harness->userId()));
        // The App ends before the timer fires; the next start builds both again.
        r->controller.reset();
        r->sync.reset();
        QVERIFY(r->preferences()->flush());
        r->build();
        QCOMPARE(r->state().nudgeCooldownSeconds, 45);
        QSignalSpy finished(r->sync.get(), &SyncService::pushFinished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
    } else {
        m_env.proxy->refuse("PATCH", kUserSettings);
        r->controller->setNudgeCooldown(45);
        QVERIFY(r->pushed());
        QCOMPARE(log.lines().filter(QStringLiteral("Ostrel: Failed to push settings: ")).size(), 1);

        // Signing in again while the backend still refuses: the row is not pulled over the change,
        // which is sent instead (and refused again).
        QSignalSpy again(r->sync.get(), &SyncService::pushFinished);
        waitTask(r->sync->pullSettingsFromCloud());
        QCOMPARE(r->state().nudgeCooldownSeconds, 45);
        QVERIFY(log.lines().contains(
            QStringLiteral("Ostrel: Settings not pulled: a local change waits to be pushed")));
        QVERIFY(again.count() > 0 || again.wait(20000));
        QCOMPARE(again.first().first().toBool(), false);

        m_env.proxy->passAll();
        QSignalSpy finished(r->sync.get(), &SyncService::pushFinished);
        // The first retry is due 30 s after the failure.
        r->clock().advance(30s);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().first().toBool(), true);
    }
    QCOMPARE(backendSettings(r.get())["nudge_cooldown_seconds"].get<int>(), 45);
    QCOMPARE(r->preferences()->getString(unsynced), std::nullopt);
    QCOMPARE(r->state().nudgeCooldownSeconds, 45);

    // With nothing left to send, a pull applies the backend's row again.
    waitTask(other->rest()->update(filter, ojson::parse(R"({"nudge_cooldown_seconds":120})")));
    waitTask(r->sync->pullSettingsFromCloud());
    QCOMPARE(r->state().nudgeCooldownSeconds, 120);
    QVERIFY(r->pushed());
}

void SettingsTest::signOutForgetsTheEditedName_data() {
    QTest::addColumn<bool>("fromTheSettingsPage"); // else the session ends through the gateway
    QTest::addRow("signed out on the settings page") << true;
    QTest::addRow("session ended elsewhere") << false;
}

// The next account to sign in on this computer must not be greeted with the previous one's edited
// name, nor copy it into its own profile.
void SettingsTest::signOutForgetsTheEditedName() {
    QFETCH(bool, fromTheSettingsPage);

    auto r = rig();
    r->build();
    waitTask(r->controller->saveDisplayNameAsync(QStringLiteral("  Ada  ")));
    QCOMPARE(r->preferences()->getString(QStringLiteral("user_name")),
             std::optional<QString>("Ada"));
    if (fromTheSettingsPage)
        r->controller->signOut();
    else
        waitTask(r->gateway->signOut());
    QTRY_COMPARE(r->preferences()->getString(QStringLiteral("user_name")), std::nullopt);
    QTRY_VERIFY(!m_env.proxy->requestsTo(QStringLiteral("/auth/v1/logout")).isEmpty());
}

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
