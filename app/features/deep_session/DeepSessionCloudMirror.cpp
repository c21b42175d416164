#include "features/deep_session/DeepSessionCloudMirror.h"

#include "core/async/DetachedTask.h"
#include "core/platform/LogLine.h"
#include "core/services/device/DeviceService.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <functional>
#include <stdexcept>

namespace pelto::deep_session {

namespace {

using ojson = nlohmann::ordered_json;
using Gateway = supabase::SupabaseService;

// The online action of a write whose mirror went away before the queue ran it: failing makes
// the queue store the write, so it still reaches the backend at a later replay.
QCoro::Task<void> mirrorGone() {
    throw std::runtime_error("the session controller is gone");
    co_return;
}

QCoro::Task<QString> mirrorGoneBeforeCreate() {
    throw std::runtime_error("the session controller is gone");
    co_return QString();
}

// The stored create with the session's own id as the row's id, first among its keys.
Gateway::QueuedWrite rowOfItsOwn(Gateway::QueuedWrite create, const QString &id) {
    ojson data = ojson::object();
    data["id"] = id.toStdString();
    for (auto it = create.data.begin(); it != create.data.end(); ++it)
        data[it.key()] = it.value();
    create.data = std::move(data);
    create.operation = QStringLiteral("upsert");
    return create;
}

// Writes the row now, as the queue would replay it; gives its id.
QCoro::Task<QString> writeRow(Gateway *gateway, Gateway::QueuedWrite write, QString id) {
    co_await gateway->executeRaw(std::move(write.data), std::move(write.operation),
                                 std::move(write.targetTable));
    co_return id;
}

ojson textOrNull(const std::optional<QString> &text) {
    return text ? ojson(text->toStdString()) : ojson(nullptr);
}

} // namespace

class DeepSessionCloudMirror::Write {
public:
    explicit Write(DeepSessionCloudMirror *mirror)
        : m_mirror(mirror) {
        ++mirror->m_pendingWrites;
    }
    ~Write() {
        if (m_mirror && --m_mirror->m_pendingWrites == 0)
            emit m_mirror->settled();
    }
    Write(const Write &) = delete;
    Write &operator=(const Write &) = delete;

private:
    QPointer<DeepSessionCloudMirror> m_mirror;
};

DeepSessionCloudMirror::DeepSessionCloudMirror(DeepSessionCloud cloud, QObject *parent)
    : QObject(parent)
    , m_cloud(cloud) {}

bool DeepSessionCloudMirror::isAvailable() const {
    return m_cloud.queue && m_cloud.supabase && m_cloud.devices &&
           m_cloud.supabase->isAuthenticated();
}

void DeepSessionCloudMirror::create(QString localId, int durationSeconds,
                                    std::optional<QString> intention, QStringList focusApps,
                                    QDateTime startedAt) {
    async::startDetached(createRow(std::move(localId), durationSeconds, std::move(intention),
                                   std::move(focusApps), std::move(startedAt)),
                         QStringLiteral("Ostrel: Failed to create cloud session"));
}

QCoro::Task<void> DeepSessionCloudMirror::createRow(QString localId, int durationSeconds,
                                                    std::optional<QString> intention,
                                                    QStringList focusApps, QDateTime startedAt) {
    if (!isAvailable())
        co_return;
    QPointer<DeepSessionCloudMirror> self(this);
    Write write(this);
    // From here until the create's answer, an end of this session keeps its values for its row.
    m_awaitingCloudId.insert(localId);

    QString deviceId;
    std::optional<QString> cloudId;
    std::exception_ptr failure;
    try {
        deviceId = co_await m_cloud.devices->getDeviceId();
        if (!self)
            co_return;
        // The row takes the session's own id, so its progress and end can name it whether the
        // create goes now or from the queue later.
        // Written as an upsert of that row: a replay after a create that did reach the backend
        // (its answer was lost) finds the row instead of being refused for good.
        const Gateway::QueuedWrite queued =
            rowOfItsOwn(m_cloud.supabase->queuedDeepSessionInsert(deviceId, durationSeconds,
                                                                  intention, startedAt),
                        localId);
        // Only the row write runs as the queued write's online action: anything that failed
        // after the row exists would make the queue store the create as well.
        const std::function<QCoro::Task<QString>()> action = [self, queued, localId] {
            if (!self)
                return mirrorGoneBeforeCreate();
            return writeRow(self->m_cloud.supabase, queued, localId);
        };
        cloudId = co_await m_cloud.queue->execute<QString>(queued.data, action, queued.operation,
                                                           queued.targetTable);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_awaitingCloudId.remove(localId);
    const std::optional<EndValues> endedEarly =
        m_endedBeforeCloudId.contains(localId)
            ? std::optional<EndValues>(m_endedBeforeCloudId.take(localId))
            : std::nullopt;
    if (failure) {
        logLine(QStringLiteral("Ostrel: Failed to create cloud session: ") +
                async::errorText(failure));
        co_return;
    }
    // Stored for a later replay, which creates the row under the session's id: the session's
    // progress and end are stored behind it and reach the row in that order. The phone hears of
    // the session only through the row.
    if (!cloudId) {
        m_queuedRows.insert(localId);
        emit cloudIdReserved(localId, localId);
        if (self && endedEarly)
            co_await endRow(localId, *endedEarly);
        co_return;
    }
    const QString id = *cloudId;
    emit cloudIdAssigned(localId, id);
    if (!self)
        co_return;

    ojson payload = ojson::object();
    payload["duration_seconds"] = durationSeconds;
    payload["intention"] = textOrNull(intention);
    payload["focus_apps"] = ojson::array();
    for (const QString &app : focusApps)
        payload["focus_apps"].push_back(app.toStdString());
    const QString started = QStringLiteral("session_started");
    co_await sendDeviceEvent(deviceId, id, started, std::move(payload));
    if (!self)
        co_return;
    // The session ended before its row's id was known; its row gets the values it ended with.
    if (endedEarly)
        co_await endRow(id, *endedEarly);
}

void DeepSessionCloudMirror::progress(QString cloudId, int elapsedSeconds, int switchCount,
                                      int phoneUnlocks) {
    if (!isAvailable())
        return;
    async::startDetached(
        syncProgress(std::move(cloudId), elapsedSeconds, switchCount, phoneUnlocks),
        QStringLiteral("Ostrel: Failed to sync session to cloud"));
}

QCoro::Task<void> DeepSessionCloudMirror::syncProgress(QString cloudId, int elapsedSeconds,
                                                       int switchCount, int phoneUnlocks) {
    Write write(this);
    try {
        const bool ranOnline = co_await updateRow(std::move(cloudId), elapsedSeconds, switchCount,
                                                  phoneUnlocks, std::nullopt);
        Q_UNUSED(ranOnline);
    } catch (...) {
        logLine(QStringLiteral("Ostrel: Failed to sync session to cloud: ") +
                async::errorText(std::current_exception()));
    }
}

void DeepSessionCloudMirror::end(std::optional<QString> localId, std::optional<QString> cloudId,
                                 EndValues values) {
    if (!cloudId) {
        // Its create is still on its way: the row gets these values once its id arrives.
        if (localId && m_awaitingCloudId.contains(*localId))
            m_endedBeforeCloudId.insert(*localId, values);
        return;
    }
    async::startDetached(endRow(*cloudId, std::move(values)),
                         QStringLiteral("Ostrel: Failed to end cloud session"));
}

void DeepSessionCloudMirror::endLeftover(QString cloudId, bool synced, EndValues values) {
    if (!synced)
        m_queuedRows.insert(cloudId);
    async::startDetached(endRow(std::move(cloudId), std::move(values)),
                         QStringLiteral("Ostrel: Failed to end cloud session"));
}

QCoro::Task<void> DeepSessionCloudMirror::endRow(QString cloudId, EndValues values) {
    if (!isAvailable())
        co_return;
    QPointer<DeepSessionCloudMirror> self(this);
    Write write(this);
    QString deviceId;
    bool ranOnline = false;
    try {
        deviceId = co_await m_cloud.devices->getDeviceId();
        if (!self)
            co_return;
        const std::optional<QString> status = values.status;
        ranOnline = co_await updateRow(cloudId, values.elapsedSeconds, values.switchCount,
                                       values.phoneUnlocks, status, values.startedAt);
    } catch (...) {
        logLine(QStringLiteral("Ostrel: Failed to end cloud session: ") +
                async::errorText(std::current_exception()));
        co_return;
    }
    // Stored for a later replay: the phone hears nothing until the row itself was updated.
    if (!self || !ranOnline)
        co_return;
    ojson payload = ojson::object();
    payload["status"] = values.status.toStdString();
    payload["elapsed_seconds"] = values.elapsedSeconds;
    payload["switch_count"] = values.switchCount;
    payload["phone_unlocks"] = values.phoneUnlocks;
    const QString ended = QStringLiteral("session_ended");
    co_await sendDeviceEvent(deviceId, cloudId, ended, std::move(payload));
}

QCoro::Task<bool> DeepSessionCloudMirror::updateRow(QString cloudId, int elapsedSeconds,
                                                    int switchCount, int phoneUnlocks,
                                                    std::optional<QString> status,
                                                    std::optional<QDateTime> startedAt) {
    Gateway::DeepSessionUpdate update;
    update.sessionId = std::move(cloudId);
    update.elapsedSeconds = elapsedSeconds;
    update.phoneUnlocks = phoneUnlocks;
    update.switchCount = switchCount;
    update.status = std::move(status);
    update.startedAt = std::move(startedAt);
    update.userId = m_cloud.supabase->userId();
    const Gateway::QueuedWrite queued = Gateway::queuedDeepSessionUpdate(update);
    QPointer<DeepSessionCloudMirror> self(this);
    const QString row = update.sessionId;
    // Sent now it could reach the backend before the stored write ahead of it (the row's create
    // above all) and be lost on a row that does not exist yet.
    if (m_queuedRows.contains(row)) {
        co_await m_cloud.queue->enqueue(queued.data, queued.operation, queued.targetTable);
        co_return false;
    }
    const offline::OfflineQueue::OnlineAction action = [self, update] {
        if (!self)
            return mirrorGone();
        return self->m_cloud.supabase->updateDeepSession(update);
    };
    const bool ranOnline =
        co_await m_cloud.queue->execute(queued.data, action, queued.operation, queued.targetTable);
    if (!ranOnline && self)
        m_queuedRows.insert(row);
    co_return ranOnline;
}

QCoro::Task<void> DeepSessionCloudMirror::sendDeviceEvent(QString deviceId, QString cloudId,
                                                          QString eventType, ojson payload) {
    // Told on its own: the backend row is written already, and a failed event must neither undo
    // nor repeat that write.
    const QString context = QStringLiteral("Ostrel: Failed to send device event ") + eventType;
    try {
        Gateway::DeviceEvent event;
        event.deviceId = std::move(deviceId);
        event.eventType = std::move(eventType);
        event.payload = std::move(payload);
        event.sessionId = std::move(cloudId);
        co_await m_cloud.supabase->publishDeviceEvent(std::move(event));
    } catch (...) {
        logLine(context + QStringLiteral(": ") + async::errorText(std::current_exception()));
    }
}

} // namespace pelto::deep_session
