#include "core/services/supabase/SupabaseService.h"
#include "GatewayTestEnv.h"
#include "LogCapture.h"
#include "PendingTask.h"
#include "core/services/backend/JsonText.h"
#include "core/services/backend/RealtimeChannel.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using pelto::backend::AuthEvent;
using pelto::backend::AuthSession;
using pelto::backend::BackendConfig;
using pelto::backend::BackendError;
using pelto::backend::jsonText;
using pelto::backend::RealtimeChannel;
using pelto::supabase::SupabaseService;
using ojson = nlohmann::ordered_json;

// The backend gateway against the real devbackend behind a recording proxy: the exact maps it
// sends (keys in order), what it reads back, the rules it applies to the backend's answers, its
// realtime channels, the provider sign-in wait on the injected clock, and that calls needing a
// user send nothing without one.
class SupabaseServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    // The test runs in Europe/Berlin, so a date-time given in UTC must come out in local time.
    void localTimestampText_data() {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("text");
        QTest::addRow("local") << QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7, 123))
                               << "2025-03-04T09:05:07.123";
        QTest::addRow("whole second")
            << QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7)) << "2025-03-04T09:05:07.000";
        QTest::addRow("utc in winter")
            << QDateTime(QDate(2025, 1, 31), QTime(23, 30), Qt::UTC) << "2025-02-01T00:30:00.000";
        QTest::addRow("utc in summer") << QDateTime(QDate(2025, 7, 1), QTime(8, 0, 0, 5), Qt::UTC)
                                       << "2025-07-01T10:00:00.005";
    }

    void localTimestampText() {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, text);
        QCOMPARE(SupabaseService::localTimestamp(dateTime), text);
    }

    void writesSendTheirMapInOrder_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");

        QTest::addRow("registerDevice")
            << "registerDevice" << QByteArray("POST") << "/rest/v1/linked_devices"
            << QStringList{"user_id",     "device_id",    "device_type",
                           "device_name", "last_seen_at", "is_active"};
        QTest::addRow("publishDeviceEvent")
            << "publishDeviceEvent" << QByteArray("POST") << "/rest/v1/device_events"
            << QStringList{"user_id",    "session_id", "source_device_id", "source_device_type",
                           "event_type", "payload"};
        QTest::addRow("createDeepSession")
            << "createDeepSession" << QByteArray("POST") << "/rest/v1/deep_sessions"
            << QStringList{"user_id",          "device_id", "device_type", "intention",
                           "duration_seconds", "status",    "started_at"};
        QTest::addRow("updateDeepSession without status")
            << "updateDeepSession" << QByteArray("PATCH") << "/rest/v1/deep_sessions"
            << QStringList{"elapsed_seconds", "switch_count", "phone_unlocks"};
        QTest::addRow("updateDeepSession active")
            << "updateDeepSession:active" << QByteArray("PATCH") << "/rest/v1/deep_sessions"
            << QStringList{"elapsed_seconds", "switch_count", "phone_unlocks", "status"};
        QTest::addRow("updateDeepSession completed")
            << "updateDeepSession:completed" << QByteArray("PATCH") << "/rest/v1/deep_sessions"
            << QStringList{"elapsed_seconds", "switch_count", "phone_unlocks", "status",
                           "ended_at"};
        QTest::addRow("updateDeepSession cancelled")
            << "updateDeepSession:cancelled" << QByteArray("PATCH") << "/rest/v1/deep_sessions"
            << QStringList{"elapsed_seconds", "switch_count", "phone_unlocks", "status",
                           "ended_at"};
        QTest::addRow("uploadFocusScore")
            << "uploadFocusScore" << QByteArray("POST") << "/rest/v1/focus_scores"
            << QStringList{"user_id",      "score",          "state",
                           "switch_count", "social_seconds", "micro_session_count",
                           "recorded_at"};
        QTest::addRow("updateProfile with only a goal")
            << "updateProfile:goal" << QByteArray("PATCH") << "/rest/v1/profiles"
            << QStringList{"updated_at", "daily_goal_minutes"};
        QTest::addRow("updateProfile with everything")
            << "updateProfile:all" << QByteArray("PATCH") << "/rest/v1/profiles"
            << QStringList{"updated_at", "display_name", "daily_goal_minutes", "quiz_answers"};
        QTest::addRow("updateSettings")
            << "updateSettings" << QByteArray("PATCH") << "/rest/v1/user_settings"
            << QStringList{"nudge_sensitivity", "theme_mode", "updated_at"};
        QTest::addRow("generatePairingCode")
            << "generatePairingCode" << QByteArray("POST") << "/functions/v1/generate-pairing-code"
            << QStringList{"device_id", "device_type"};
    }

    void writesSendTheirMapInOrder() {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QStringList, keys);

        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const QString uid = harness->userId();
        const QString now = SupabaseService::localTimestamp(harness->clock->nowLocal());
        const QDateTime recordedAt(QDate(2025, 3, 4), QTime(9, 5, 7, 123));

        QString sessionId;
        if (call.startsWith(QLatin1String("updateDeepSession"))) {
            sessionId = waitTask(service->createDeepSession("mac-1", 1500, "Write"));
            m_env.proxy->clear();
        }

        if (call == QLatin1String("registerDevice")) {
            waitTask(service->registerDevice("mac-1", "Studio"));
        } else if (call == QLatin1String("publishDeviceEvent")) {
            ojson payload = ojson::object();
            payload["planned"] = 1500;
            waitTask(service->publishDeviceEvent({.deviceId = "mac-1",
                                                  .eventType = "session_started",
                                                  .payload = payload,
                                                  .sessionId = "s-1"}));
        } else if (call == QLatin1String("createDeepSession")) {
            const QString id = waitTask(service->createDeepSession("mac-1", 1500, "Write"));
            QVERIFY(!id.isEmpty());
        } else if (call.startsWith(QLatin1String("updateDeepSession"))) {
            SupabaseService::DeepSessionUpdate update{
                .sessionId = sessionId, .elapsedSeconds = 600, .phoneUnlocks = 2, .switchCount = 7};
            if (call.contains(QLatin1Char(':')))
                update.status = call.section(QLatin1Char(':'), 1);
            waitTask(service->updateDeepSession(update));
        } else if (call == QLatin1String("uploadFocusScore")) {
            waitTask(service->uploadFocusScore({.microSessionCount = 3,
                                                .score = 81,
                                                .socialSeconds = 40,
                                                .switchCount = 12,
                                                .recordedAt = recordedAt,
                                                .state = "focused"}));
        } else if (call == QLatin1String("updateProfile:goal")) {
            waitTask(service->updateProfile({.dailyGoalMinutes = 90}));
        } else if (call == QLatin1String("updateProfile:all")) {
            ojson quiz = ojson::object();
            quiz["goal"] = "deep work";
            waitTask(service->updateProfile(
                {.displayName = "Ada", .dailyGoalMinutes = 120, .quizAnswers = quiz}));
        } else if (call == QLatin1String("updateSettings")) {
            ojson values = ojson::object();
            values["nudge_sensitivity"] = 2;
            values["theme_mode"] = 1;
            waitTask(service->updateSettings(values));
        } else if (call == QLatin1String("generatePairingCode")) {
            const ojson answer = waitTask(service->generatePairingCode("mac-1"));
            QVERIFY(answer["code"].is_string());
            QCOMPARE(answer["expires_in_seconds"].get<int>(), 300);
        } else {
            QFAIL("unknown call");
        }

        const auto sent = m_env.proxy->requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, method);
        QCOMPARE(sent[0].keys(), keys);
        const ojson body = sent[0].json();
        for (const QString &key : keys) {
            const std::string k = key.toStdString();
            if (key == QLatin1String("user_id"))
                QCOMPARE(jsonText(body, "user_id"), uid);
            else if (key.endsWith(QLatin1String("device_type")))
                QCOMPARE(jsonText(body, k.c_str()), QStringLiteral("macos"));
            else if (key == QLatin1String("recorded_at"))
                QCOMPARE(jsonText(body, "recorded_at"), QStringLiteral("2025-03-04T09:05:07.123"));
            else if (key.endsWith(QLatin1String("_at")))
                QCOMPARE(jsonText(body, k.c_str()), now);
        }
        if (!sessionId.isEmpty())
            QCOMPARE(sent[0].query, QStringLiteral("id=eq.") + sessionId);
        if (call == QLatin1String("registerDevice")) {
            QCOMPARE(sent[0].query, QStringLiteral("on_conflict=user_id,device_id"));
            QVERIFY(sent[0].prefer.contains("resolution=merge-duplicates"));
            QVERIFY(body["is_active"] == ojson(true));
        }
        if (call == QLatin1String("createDeepSession"))
            QCOMPARE(jsonText(body, "status"), QStringLiteral("active"));

        // Only a display name also changes the user's metadata, and after the profile row.
        const auto userUpdates = m_env.proxy->requestsTo(QStringLiteral("/auth/v1/user"));
        if (call == QLatin1String("updateProfile:all")) {
            QCOMPARE(userUpdates.size(), 1);
            QCOMPARE(m_env.proxy->requests().last().path, QStringLiteral("/auth/v1/user"));
            QVERIFY(userUpdates[0].json()["data"]["display_name"] == ojson("Ada"));
            const auto profile = waitTask(service->getProfile());
            QVERIFY(profile);
            QCOMPARE(jsonText(*profile, "display_name"), QStringLiteral("Ada"));
        } else {
            QVERIFY(userUpdates.isEmpty());
        }
    }

    void deepSessionRowsRoundTrip() {
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const QString id = waitTask(service->createDeepSession("mac-1", 1500, "Write"));
        auto rows = waitTask(service->getDeepSessions());
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(jsonText(rows[0], "id"), id);
        QCOMPARE(jsonText(rows[0], "status"), QStringLiteral("active"));
        QCOMPARE(jsonText(rows[0], "intention"), QStringLiteral("Write"));
        QCOMPARE(rows[0]["duration_seconds"].get<int>(), 1500);
        QVERIFY(rows[0]["ended_at"].is_null());

        waitTask(service->updateDeepSession({.sessionId = id,
                                             .elapsedSeconds = 1500,
                                             .phoneUnlocks = 1,
                                             .switchCount = 4,
                                             .status = QStringLiteral("completed")}));
        rows = waitTask(service->getDeepSessions());
        QCOMPARE(jsonText(rows[0], "status"), QStringLiteral("completed"));
        QCOMPARE(rows[0]["elapsed_seconds"].get<int>(), 1500);
        QVERIFY(!rows[0]["ended_at"].is_null());

        // No intention is stored as null, not as an empty text.
        const QString bare = waitTask(service->createDeepSession("mac-1", 600, QString()));
        rows = waitTask(service->getDeepSessions());
        bool found = false;
        for (const auto &row : rows) {
            if (jsonText(row, "id") == bare) {
                found = true;
                QVERIFY(row["intention"].is_null());
            }
        }
        QVERIFY(found);
    }

    void deepSessionsNewestFirstAtMost500() {
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const QString uid = harness->userId();
        ojson rows = ojson::array();
        const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
        for (int i = 0; i < 502; ++i) {
            ojson row = ojson::object();
            row["user_id"] = uid.toStdString();
            row["status"] = "completed";
            // One row without a start: it sorts last and so falls past the limit.
            row["started_at"] =
                i == 0
                    ? ojson(nullptr)
                    : ojson(SupabaseService::localTimestamp(start.addSecs(60 * i)).toStdString());
            rows.push_back(row);
        }
        waitTask(harness->rest()->insert(QStringLiteral("deep_sessions"), rows));

        const auto sessions = waitTask(service->getDeepSessions());
        QCOMPARE(sessions.size(), size_t(500));
        QVERIFY(jsonText(sessions.front(), "started_at")
                    .startsWith(SupabaseService::localTimestamp(start.addSecs(60 * 501)).left(16)));
        for (size_t i = 1; i < sessions.size(); ++i) {
            QVERIFY(!sessions[i]["started_at"].is_null());
            QVERIFY(jsonText(sessions[i - 1], "started_at") > jsonText(sessions[i], "started_at"));
        }
    }

    void linkedDevicesKeepTheNewestOfEachType() {
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const QString uid = harness->userId();
        struct Device {
            const char *id;
            const char *type;
            const char *lastSeen;
        };
        const Device devices[] = {{"ios-old", "ios", "2025-01-02T10:00:00.000"},
                                  {"untyped", nullptr, nullptr},
                                  {"mac", "macos", "2025-01-04T10:00:00.000"},
                                  {"ios-new", "ios", "2025-01-03T10:00:00.000"}};
        for (const Device &d : devices) {
            ojson row = ojson::object();
            row["user_id"] = uid.toStdString();
            row["device_id"] = d.id;
            if (d.type)
                row["device_type"] = d.type;
            if (d.lastSeen)
                row["last_seen_at"] = d.lastSeen;
            waitTask(harness->rest()->insert(QStringLiteral("linked_devices"), row));
        }
        m_env.proxy->clear();

        const auto linked = waitTask(service->getLinkedDevices());
        QStringList ids;
        for (const ojson &row : linked)
            ids << jsonText(row, "device_id");
        QCOMPARE(ids, (QStringList{"mac", "ios-new", "untyped"}));
        const auto sent = m_env.proxy->requestsTo(QStringLiteral("/rest/v1/linked_devices"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].query.contains(QStringLiteral("order=last_seen_at.desc.nullslast")));
    }

    void profileAndSettingsRows() {
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const auto profile = waitTask(service->getProfile());
        QVERIFY(profile);
        QCOMPARE(jsonText(*profile, "id"), harness->userId());
        QCOMPARE(jsonText(*profile, "display_name"), QStringLiteral("Tester"));
        const auto settings = waitTask(service->getSettings());
        QVERIFY(settings);
        QCOMPARE(jsonText(*settings, "id"), harness->userId());
    }

    void executeRaw_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("log");

        QTest::addRow("insert") << "insert"
                                << "focus_scores"
                                << R"({"user_id":"$USER","score":70,"state":"focused"})"
                                << QByteArray("POST") << QStringList{"user_id", "score", "state"}
                                << QString();
        QTest::addRow("update by _id")
            << "update"
            << "deep_sessions"
            << R"({"elapsed_seconds":30,"_id":"$SESSION"})" << QByteArray("PATCH")
            << QStringList{"elapsed_seconds"} << QString();
        QTest::addRow("update without _id sends nothing")
            << "update"
            << "deep_sessions"
            << R"({"elapsed_seconds":30})" << QByteArray() << QStringList() << QString();
        QTest::addRow("upsert names no conflict target")
            << "upsert"
            << "daily_digests"
            << R"({"user_id":"$USER","date":"2025-03-03","focus_min":5})" << QByteArray("POST")
            << QStringList{"user_id", "date", "focus_min"} << QString();
        QTest::addRow("unknown operation") << "delete"
                                           << "focus_scores"
                                           << R"({"id":"x"})" << QByteArray() << QStringList()
                                           << "Ostrel: Unknown operation delete for offline queue";
    }

    void executeRaw() {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(QString, data);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, keys);
        QFETCH(QString, log);

        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const QString sessionId = waitTask(service->createDeepSession("mac-1", 600, "Read"));
        data.replace(QStringLiteral("$USER"), harness->userId());
        data.replace(QStringLiteral("$SESSION"), sessionId);
        m_env.proxy->clear();

        pelto::testing::LogCapture logs;
        waitTask(service->executeRaw(ojson::parse(data.toStdString()), operation, table));

        const auto sent = m_env.proxy->requests();
        if (method.isEmpty()) {
            QVERIFY(sent.isEmpty());
        } else {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].method, method);
            QCOMPARE(sent[0].path, QStringLiteral("/rest/v1/") + table);
            QCOMPARE(sent[0].keys(), keys);
            if (operation == QLatin1String("update"))
                QCOMPARE(sent[0].query, QStringLiteral("id=eq.") + sessionId);
            if (operation == QLatin1String("upsert")) {
                QVERIFY(sent[0].query.isEmpty());
                QVERIFY(sent[0].prefer.contains("resolution=merge-duplicates"));
            }
        }
        if (log.isEmpty())
            QVERIFY(logs.lines().filter(QStringLiteral("Unknown operation")).isEmpty());
        else
            QVERIFY2(logs.lines().contains(log), qPrintable(logs.lines().join('\n')));
    }

    void edgeFunctionFailures() {
        auto owner = m_env.signedInClient();
        auto service = m_env.service(owner.get());
        const ojson code = waitTask(service->generatePairingCode("mac-1"));

        // A 2xx that is not 200: the devbackend links a new device with 201.
        ojson link = ojson::object();
        link["code"] = code["code"];
        link["device_id"] = "phone-1";
        link["device_type"] = "ios";
        const BackendError created =
            expectBackendError(service->callEdgeFunction(QStringLiteral("link-device"), link));
        QCOMPARE(created.message(),
                 QStringLiteral("Edge function link-device failed with status 201"));
        QCOMPARE(created.status(), 201);

        // Outside 2xx: the client's own function error with the server's text.
        const BackendError missing = expectBackendError(
            service->callEdgeFunction(QStringLiteral("no-such-function"), ojson::object()));
        QCOMPARE(missing.kind(), BackendError::Kind::Function);
        QCOMPARE(missing.status(), 404);
        QCOMPARE(missing.message(), QStringLiteral("Function not found"));
    }

    void realtimeChannels() {
        // Signed out: the "anon" channel, no filter, joined all the same.
        auto anonHarness = m_env.client();
        auto anon = m_env.service(anonHarness.get());
        auto anonChannel = anon->subscribeToDeviceEvents([](const ojson &) {});
        QCOMPARE(anonChannel->name(), QStringLiteral("device_events_anon"));
        QVERIFY(waitTask(anonChannel->waitUntilJoined(std::chrono::seconds(20))));

        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        const QString uid = harness->userId();
        QList<ojson> devices;
        QList<ojson> events;
        auto devicesChannel =
            service->subscribeToLinkedDevices([&devices](const ojson &row) { devices << row; });
        auto eventsChannel =
            service->subscribeToDeviceEvents([&events](const ojson &row) { events << row; });
        QCOMPARE(devicesChannel->name(), QStringLiteral("linked_devices_") + uid);
        QCOMPARE(eventsChannel->name(), QStringLiteral("device_events_") + uid);
        QVERIFY(waitTask(devicesChannel->waitUntilJoined(std::chrono::seconds(20))));
        QVERIFY(waitTask(eventsChannel->waitUntilJoined(std::chrono::seconds(20))));

        waitTask(service->registerDevice("mac-7", "Studio"));
        waitTask(service->publishDeviceEvent({.deviceId = "mac-7",
                                              .eventType = "session_started",
                                              .payload = ojson::object(),
                                              .sessionId = "s-7"}));
        QTRY_COMPARE_WITH_TIMEOUT(devices.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 20000);
        QCOMPARE(jsonText(devices[0], "device_id"), QStringLiteral("mac-7"));
        QCOMPARE(jsonText(events[0], "event_type"), QStringLiteral("session_started"));
        devicesChannel->unsubscribe();
        eventsChannel->unsubscribe();
    }

    void signedOutCallsSendNothing() {
        auto harness = m_env.client();
        auto service = m_env.service(harness.get());
        m_env.proxy->clear();
        const int connections = m_env.proxy->connectionCount();

        QVERIFY(!service->isAuthenticated());
        QVERIFY(!service->userId());
        QVERIFY(!waitTask(service->getProfile()));
        QVERIFY(!waitTask(service->getSettings()));
        QVERIFY(waitTask(service->getLinkedDevices()).empty());
        QVERIFY(waitTask(service->getDeepSessions()).empty());
        waitTask(service->updateProfile({.displayName = "Ada", .dailyGoalMinutes = 60}));
        ojson settings = ojson::object();
        settings["theme_mode"] = 1;
        waitTask(service->updateSettings(settings));
        waitTask(service->registerDevice("mac-1", "Studio"));
        waitTask(service->publishDeviceEvent({.deviceId = "mac-1", .eventType = "x"}));
        waitTask(service->uploadFocusScore(
            {.score = 50, .recordedAt = QDateTime::currentDateTime(), .state = "focused"}));
        waitTask(service->deleteAccount());

        QVERIFY(m_env.proxy->requests().isEmpty());
        QCOMPARE(m_env.proxy->connectionCount(), connections);
    }

    void deleteAccountRemovesTheUserAndSignsOut() {
        auto harness = m_env.client();
        auto service = m_env.service(harness.get());
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                              QStringLiteral("@example.test");
        waitTask(service->signUp(email, QStringLiteral("correct horse"), QStringLiteral("Bo")));
        QVERIFY(service->isAuthenticated());
        QVERIFY(service->currentUser()->userMetadata["display_name"] == ojson("Bo"));
        m_env.proxy->clear();

        waitTask(service->deleteAccount());
        QVERIFY(!service->isAuthenticated());
        QCOMPARE(m_env.proxy->requests().first().path, QStringLiteral("/rest/v1/rpc/delete_user"));
        QCOMPARE(m_env.proxy->requests().first().body, QByteArray("{}"));
        expectBackendError(service->signIn(email, QStringLiteral("correct horse")));
        QVERIFY(!service->isAuthenticated());
    }

    void appleSignInTimesOutOnTheClock() {
        auto harness = m_env.client();
        auto service = m_env.service(harness.get());
        m_env.openedUrls.clear();

        auto outcome = startTracking(service->signInWithApple());
        QCOMPARE(m_env.openedUrls.size(), 1);
        const QUrl opened = m_env.openedUrls[0];
        QCOMPARE(opened.path(), QStringLiteral("/auth/v1/authorize"));
        QCOMPARE(QUrlQuery(opened).queryItemValue(QStringLiteral("provider")),
                 QStringLiteral("apple"));

        harness->clock->advance(std::chrono::seconds(119));
        QCoreApplication::processEvents();
        QVERIFY(!outcome->done);
        harness->clock->advance(std::chrono::seconds(1));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->error);
        try {
            std::rethrow_exception(outcome->error);
        } catch (const BackendError &error) {
            QCOMPARE(error.message(), QStringLiteral("Apple Sign In timed out. Please try again."));
        }

        // The wait no longer listens: a later sign-in does not reach it.
        waitTask(
            harness->auth()->signUp(QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                                        QStringLiteral("@example.test"),
                                    QStringLiteral("correct horse"), ojson::object()));
        QVERIFY(!outcome->value);
    }

    void appleSignInCompletesThroughTheCallback() {
        auto harness = m_env.client();
        auto service = m_env.service(harness.get());
        m_env.openedUrls.clear();
        auto outcome = startTracking(service->signInWithApple());
        QCOMPARE(m_env.openedUrls.size(), 1);

        // The browser's part: open the page and submit the stand-in provider's form.
        const RawAnswer redirect = submitProviderPage(m_env.openedUrls[0], m_env.proxy->baseUrl(),
                                                      QStringLiteral("apple.gw@example.test"));
        QCOMPARE(redirect.status, 303);
        QVERIFY(!outcome->done);

        harness->client->acceptLoginCallback(QUrl::fromEncoded(redirect.location));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value->user.email, QStringLiteral("apple.gw@example.test"));
        QCOMPARE(service->userId(), outcome->value->user.id);
    }

    void appleSignInWhileSignedInCompletesAtOnce() {
        // The auth stream replays its latest event, a sign-in here, so the wait ends at once.
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        m_env.openedUrls.clear();
        auto outcome = startTracking(service->signInWithApple());
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->value->user.id, harness->userId());
        QCOMPARE(m_env.openedUrls.size(), 1);
    }

private:
    GatewayTestEnv m_env;
};

QTEST_GUILESS_MAIN(SupabaseServiceTest)
#include "SupabaseServiceTest.moc"
