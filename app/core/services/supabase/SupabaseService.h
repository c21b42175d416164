#pragma once

#include "core/services/backend/AuthEvent.h"
#include "core/services/backend/AuthSession.h"
#include "core/services/backend/AuthUser.h"
#include "core/services/offline/OfflineQueueGateway.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelto::backend {
class BackendClient;
class RealtimeChannel;
} // namespace pelto::backend
namespace pelto::platform {
class Clock;
}

namespace pelto::supabase {

// The App's one door to the backend (everything but app classification): sign-in, profile,
// settings, linked devices, device events, deep-work sessions, focus scores, account deletion,
// pairing codes, realtime inserts and the replay of queued writes. A thin facade over the backend
// client: no cache, no retries, and every backend failure reaches the caller. Operations that
// need a user read the session at the moment of the call and do nothing without one. One per
// run, on the UI thread; it owns nothing but references to the client, the clock and the URL
// opener.
class SupabaseService : public QObject, public offline::OfflineQueueGateway {
    Q_OBJECT
public:
    // Asks the desktop to open a link in the default browser; false when nothing could open it.
    using UrlOpener = std::function<bool(const QUrl &)>;
    using Row = nlohmann::ordered_json;
    using RowCallback = std::function<void(const nlohmann::ordered_json &row)>;

    static constexpr auto kDeviceType = "macos";
    static constexpr std::chrono::seconds kAppleSignInTimeout{120};
    // The error of a provider sign-in when the desktop has no browser for its page.
    static constexpr auto kNoBrowserError = "No web browser could open the sign-in page";

    SupabaseService(backend::BackendClient *client, platform::Clock *clock, UrlOpener openUrl,
                    QObject *parent = nullptr);
    ~SupabaseService() override;

    // A date-time as the backend receives it from us: local time, ISO-8601 without an offset,
    // with milliseconds ("2025-03-04T09:05:07.123").
    static QString localTimestamp(const QDateTime &dateTime);

    std::optional<backend::AuthUser> currentUser() const;
    bool isAuthenticated() const override;
    std::optional<QString> userId() const override;
    // Calls `listener` at once with the latest auth event, then with every later one while
    // `context` lives; disconnect the connection to stop.
    QMetaObject::Connection
    authStateChanges(QObject *context,
                     std::function<void(const backend::AuthEvent &)> listener) override;

    QCoro::Task<void> signIn(QString email, QString password);
    QCoro::Task<void> signUp(QString email, QString password, QString displayName);
    // Opens the provider's sign-in page in the browser and waits (at most two minutes on the
    // Clock) for the login callback to sign the user in. Fails at once when no browser opens
    // the page, and as soon as a login link of ours fails to sign in.
    QCoro::Task<backend::AuthSession> signInWithApple();
    QCoro::Task<void> signOut();

    QCoro::Task<std::optional<Row>> getProfile();
    struct ProfileUpdate {
        std::optional<QString> displayName = std::nullopt;
        std::optional<qint64> dailyGoalMinutes = std::nullopt;
        std::optional<nlohmann::ordered_json> quizAnswers = std::nullopt;
    };
    QCoro::Task<void> updateProfile(ProfileUpdate update);
    QCoro::Task<std::optional<Row>> getSettings();
    QCoro::Task<void> updateSettings(nlohmann::ordered_json values);

    QCoro::Task<void> registerDevice(QString deviceId, QString deviceName);
    // The newest row of each device type.
    QCoro::Task<std::vector<Row>> getLinkedDevices();
    struct DeviceEvent {
        QString deviceId = {};
        QString eventType = {};
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        QString sessionId = {};
    };
    QCoro::Task<void> publishDeviceEvent(DeviceEvent event);

    // Makes no session test (the caller does); gives the backend id of the new row. A null
    // intention is sent as null.
    QCoro::Task<QString> createDeepSession(QString deviceId, qint64 durationSeconds,
                                           QString intention);
    struct DeepSessionUpdate {
        QString sessionId = {};
        qint64 elapsedSeconds = 0;
        qint64 phoneUnlocks = 0;
        qint64 switchCount = 0;
        std::optional<QString> status = std::nullopt;
        // The signed-in user the row belongs to. Only the stored form carries it, so a replay
        // waits for that user instead of being sent (and silently matching no row) under another.
        std::optional<QString> userId = std::nullopt;
        // The row's "started_at": an "ended_at" written with the end is never earlier, whatever
        // the wall clock did meanwhile (set back, a time zone change).
        std::optional<QDateTime> startedAt = std::nullopt;
    };
    // Makes no session test (the caller does).
    QCoro::Task<void> updateDeepSession(DeepSessionUpdate update);
    // A write as the offline queue stores it: the row data and how executeRaw replays it.
    struct QueuedWrite {
        nlohmann::ordered_json data;
        QString operation;
        QString targetTable;
    };
    // The queued forms of the two writes above, kept beside them so that the columns of
    // deep_sessions are written in one place. The queued insert carries the session's own start
    // (the direct one the moment it is sent); the queued update has no "ended_at".
    QueuedWrite queuedDeepSessionInsert(QString deviceId, qint64 durationSeconds,
                                        std::optional<QString> intention,
                                        QDateTime startedAt) const;
    static QueuedWrite queuedDeepSessionUpdate(const DeepSessionUpdate &update);
    QCoro::Task<std::vector<Row>> getDeepSessions();
    struct FocusScoreUpload {
        qint64 microSessionCount = 0;
        qint64 score = 0;
        qint64 socialSeconds = 0;
        qint64 switchCount = 0;
        QDateTime recordedAt = {};
        QString state = {};
    };
    QCoro::Task<void> uploadFocusScore(FocusScoreUpload upload);

    QCoro::Task<void> deleteAccount();
    QCoro::Task<nlohmann::ordered_json> callEdgeFunction(QString functionName,
                                                         nlohmann::ordered_json body);
    // The answer carries "code" and "expires_in_seconds".
    QCoro::Task<nlohmann::ordered_json> generatePairingCode(QString deviceId);

    // Subscribed channels for new rows of this user's tables; the caller owns the channel and
    // unsubscribes it when done.
    std::unique_ptr<backend::RealtimeChannel> subscribeToDeviceEvents(RowCallback callback);
    std::unique_ptr<backend::RealtimeChannel> subscribeToLinkedDevices(RowCallback callback);

    // Replays one stored write of the offline queue.
    QCoro::Task<void> executeRaw(nlohmann::ordered_json data, QString operation,
                                 QString targetTable) override;

private:
    QCoro::Task<backend::AuthSession> signInWithAppleOAuth();
    std::unique_ptr<backend::RealtimeChannel> subscribeToInserts(const QString &table,
                                                                 RowCallback callback);
    QString now() const;
    // Now, or `startedAt` when the wall clock reads earlier than that.
    QString endedAt(const std::optional<QDateTime> &startedAt) const;
    nlohmann::ordered_json deepSessionRow(QString deviceId, qint64 durationSeconds,
                                          std::optional<QString> intention,
                                          QString startedAt) const;
    static nlohmann::ordered_json deepSessionCounters(const DeepSessionUpdate &update);

    backend::BackendClient *m_client;
    platform::Clock *m_clock;
    UrlOpener m_openUrl;
};

} // namespace pelto::supabase
