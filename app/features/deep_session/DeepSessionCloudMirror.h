#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::offline {
class OfflineQueue;
}
namespace pelto::supabase {
class SupabaseService;
}
namespace pelto::services {
class DeviceService;
}

namespace pelto::deep_session {

// What the controller needs to mirror sessions to the backend. Without all three a session runs
// locally only. (Declared outside the controller so that it can be a defaulted argument of the
// controller's constructor; reach it as DeepSessionController::Cloud.)
struct DeepSessionCloud {
    offline::OfflineQueue *queue = nullptr;
    supabase::SupabaseService *supabase = nullptr;
    services::DeviceService *devices = nullptr;
};

// The backend side of the deep-work sessions: creates each session's own deep_sessions row
// through the offline queue, sends its progress and its end there, and tells the phone through
// the "session_started" and "session_ended" device events. A session's row takes the session's
// local id as its own, so its progress and end can be addressed even when the create waits in
// the queue; once one write of a session was stored, every later one of it is stored behind it,
// so a replay never updates a row before its create. A session's values go only to its own row:
// an end that comes before the create answered is kept until it has. Counts its writes on the
// way. UI thread; owned by the session controller.
class DeepSessionCloudMirror : public QObject {
    Q_OBJECT
public:
    // What an ended session sends to its backend row.
    struct EndValues {
        QString status;
        int elapsedSeconds = 0;
        int switchCount = 0;
        int phoneUnlocks = 0;
        // The session's start as its row holds it: the row's end is never written before it.
        std::optional<QDateTime> startedAt = std::nullopt;
    };

    explicit DeepSessionCloudMirror(DeepSessionCloud cloud, QObject *parent = nullptr);

    // A signed-in user and everything needed to reach the backend.
    bool isAvailable() const;

    // Creates the row of the session `localId`; its id is announced by cloudIdAssigned. Does
    // nothing while unavailable.
    void create(QString localId, int durationSeconds, std::optional<QString> intention,
                QStringList focusApps, QDateTime startedAt);
    // The running session's counters, without a status.
    void progress(QString cloudId, int elapsedSeconds, int switchCount, int phoneUnlocks);
    // Closes the row of an ended session: at once when its id is known, else as soon as its
    // create answers; nothing when there is neither.
    void end(std::optional<QString> localId, std::optional<QString> cloudId, EndValues values);
    // Closes the row of a session an earlier run left open. `synced`: its create reached the
    // backend; otherwise the create may still wait in the queue, so the end is stored behind it.
    void endLeftover(QString cloudId, bool synced, EndValues values);

    // Backend writes started and not finished yet (each with its device event).
    int pendingWrites() const { return m_pendingWrites; }

signals:
    // The backend row of the session `localId` was created with `cloudId`.
    void cloudIdAssigned(const QString &localId, const QString &cloudId);
    // The create of the session `localId` was stored for a later replay, which creates the row
    // `cloudId`; its later writes are stored behind it.
    void cloudIdReserved(const QString &localId, const QString &cloudId);
    // pendingWrites() dropped to 0.
    void settled();

private:
    // Counts one write for as long as it lives.
    class Write;

    QCoro::Task<void> createRow(QString localId, int durationSeconds,
                                std::optional<QString> intention, QStringList focusApps,
                                QDateTime startedAt);
    QCoro::Task<void> syncProgress(QString cloudId, int elapsedSeconds, int switchCount,
                                   int phoneUnlocks);
    QCoro::Task<void> endRow(QString cloudId, EndValues values);
    // Writes the row's counters (and its status, when given) through the offline queue; true
    // when the write reached the backend directly rather than being stored.
    QCoro::Task<bool> updateRow(QString cloudId, int elapsedSeconds, int switchCount,
                                int phoneUnlocks, std::optional<QString> status,
                                std::optional<QDateTime> startedAt = std::nullopt);
    QCoro::Task<void> sendDeviceEvent(QString deviceId, QString cloudId, QString eventType,
                                      nlohmann::ordered_json payload);

    DeepSessionCloud m_cloud;
    // Local ids of sessions whose create is on its way and whose cloud id is not known yet.
    QSet<QString> m_awaitingCloudId;
    // Sessions that ended while their create was on its way: the values their own backend row
    // receives once its id arrives.
    QHash<QString, EndValues> m_endedBeforeCloudId;
    // Rows with a write waiting in the queue: their later writes wait behind it.
    QSet<QString> m_queuedRows;
    int m_pendingWrites = 0;
};

} // namespace pelto::deep_session
