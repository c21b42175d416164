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
// the "session_started" and "session_ended" device events. A session's values go only to its
// own row: an end that comes before the row's id is kept until the id arrives, and a create
// that the queue stored for later never gets an id in this run, so nothing more is sent for it.
// Counts its writes on the way. UI thread; owned by the session controller.
class DeepSessionCloudMirror : public QObject {
    Q_OBJECT
public:
    // What an ended session sends to its backend row.
    struct EndValues {
        QString status;
        int elapsedSeconds = 0;
        int switchCount = 0;
        int phoneUnlocks = 0;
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

    // Backend writes started and not finished yet (each with its device event).
    int pendingWrites() const { return m_pendingWrites; }

signals:
    // The backend row of the session `localId` was created with `cloudId`.
    void cloudIdAssigned(const QString &localId, const QString &cloudId);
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
                                int phoneUnlocks, std::optional<QString> status);
    QCoro::Task<void> sendDeviceEvent(QString deviceId, QString cloudId, QString eventType,
                                      nlohmann::ordered_json payload);

    DeepSessionCloud m_cloud;
    // Local ids of sessions whose create is on its way and whose cloud id is not known yet.
    QSet<QString> m_awaitingCloudId;
    // Sessions that ended while their create was on its way: the values their own backend row
    // receives once its id arrives.
    QHash<QString, EndValues> m_endedBeforeCloudId;
    int m_pendingWrites = 0;
};

} // namespace pelto::deep_session
