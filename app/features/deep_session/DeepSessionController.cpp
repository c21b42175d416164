#include "features/deep_session/DeepSessionController.h"

#include "core/async/DetachedTask.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/services/device/DeviceService.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "data/datasources/platform/ChannelCall.h"
#include "features/deep_session/TrackingToggle.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

#include <exception>
#include <stdexcept>

namespace pelto::deep_session {

namespace {

using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;

void log(const QString &line) {
    qInfo().noquote() << line;
}

QCoro::Task<void> updateRow(db::DeepSessionDao *dao, QString localId,
                            db::DeepSessionRecordsCompanion changes) {
    const qint64 changed = co_await dao->updateSession(std::move(localId), std::move(changes));
    Q_UNUSED(changed);
}

QCoro::Task<void> markRowSynced(db::DeepSessionDao *dao, QString localId, QString cloudId) {
    const qint64 changed = co_await dao->markSynced(std::move(localId), std::move(cloudId));
    Q_UNUSED(changed);
}

// The online action of a write whose controller went away before the queue ran it: failing
// makes the queue store the write, so it still reaches the backend at a later replay.
QCoro::Task<void> controllerGone() {
    throw std::runtime_error("the session controller is gone");
    co_return;
}

ojson textOrNull(const std::optional<QString> &text) {
    return text ? ojson(text->toStdString()) : ojson(nullptr);
}

} // namespace

DeepSessionController::DeepSessionController(platform::Clock *clock, db::DeepSessionDao *dao,
                                             Host *host, platform::Preferences *preferences,
                                             TrackingAccess tracking, Cloud cloud, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_dao(dao)
    , m_menubar(host->channel(QString::fromLatin1(channels::kMenubar)))
    , m_menubarEvents(host->channel(QString::fromLatin1(channels::kMenubarEvents)))
    , m_preferences(preferences)
    , m_tracking(std::move(tracking))
    , m_cloud(cloud) {
    m_listener =
        m_menubarEvents->addEventListener([this](const Value &event) { onMenuBarEvent(event); });
}

DeepSessionController::~DeepSessionController() {
    dispose();
}

void DeepSessionController::dispose() {
    stopTimers();
    if (m_listener) {
        m_menubarEvents->removeEventListener(*m_listener);
        m_listener.reset();
    }
}

void DeepSessionController::publish(domain::DeepSessionState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

void DeepSessionController::stopTimers() {
    m_tick.reset();
    m_progress.reset();
}

void DeepSessionController::startSession(int minutes, bool autoSuppress,
                                         const QStringList &focusApps,
                                         const QVariant &intentionValue) {
    const std::optional<QString> intention = intentionValue.isValid() && !intentionValue.isNull()
                                                 ? std::optional<QString>(intentionValue.toString())
                                                 : std::nullopt;
    stopTimers();
    // A running session is finished first, so its row is closed and nothing of it (its cloud id,
    // its intention) carries over into the new one.
    if (m_state.isActive)
        finishEarly();

    const QString localId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime now = m_clock->nowLocal();

    domain::DeepSessionState next;
    next.isActive = true;
    next.startTime = now;
    next.durationSeconds = minutes * 60;
    next.autoSuppressReminders = autoSuppress;
    next.intention = intention;
    next.localSessionId = localId;
    next.focusApps = focusApps;
    publish(std::move(next));

    log(QStringLiteral("Ostrel: Deep session started — %1m (local: %2)").arg(minutes).arg(localId));
    pushMenuBar();

    const QString focusAppsJson = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(focusApps)).toJson(QJsonDocument::Compact));
    async::startDetached(m_dao->insertSession(db::DeepSessionRecordsCompanion::insert(
                             localId, now, qint64(minutes) * 60, intention, focusAppsJson)),
                         QStringLiteral("Ostrel: Failed to save deep session"));
    async::startDetached(createCloudRecord(localId, minutes * 60, intention, focusApps, now),
                         QStringLiteral("Ostrel: Failed to create cloud session"));

    m_tick = m_clock->createTimer();
    connect(m_tick.get(), &platform::Timer::timeout, this, &DeepSessionController::tick);
    m_tick->start(1s, true);
    m_progress = m_clock->createTimer();
    connect(m_progress.get(), &platform::Timer::timeout, this, &DeepSessionController::progress);
    m_progress->start(kProgressInterval, true);
}

void DeepSessionController::tick() {
    if (!m_state.isActive)
        return;
    const int elapsed = m_state.elapsedSeconds + 1;
    if (elapsed < m_state.durationSeconds) {
        domain::DeepSessionState next = m_state;
        next.elapsedSeconds = elapsed;
        publish(std::move(next));
        pushMenuBar();
        return;
    }
    complete();
}

void DeepSessionController::complete() {
    stopTimers();
    log(QStringLiteral("Ostrel: Session complete! %1s, %2 switches")
            .arg(m_state.durationSeconds)
            .arg(m_state.switchCount));
    finishLocalRow(m_state, QStringLiteral("completed"));
    finishCloudRecord(m_state, QStringLiteral("completed"));
    publish(domain::DeepSessionState{});
    pushMenuBar();
}

void DeepSessionController::endSession() {
    finishEarly();
    publish(domain::DeepSessionState{});
    pushMenuBar();
}

void DeepSessionController::finishEarly() {
    stopTimers();
    if (m_state.isActive && m_state.elapsedSeconds >= 1)
        log(QStringLiteral("Ostrel: Session ended — %1s, %2 switches")
                .arg(m_state.elapsedSeconds)
                .arg(m_state.switchCount));
    finishLocalRow(m_state, QStringLiteral("cancelled"));
    finishCloudRecord(m_state, QStringLiteral("cancelled"));
}

DeepSessionController::EndValues
DeepSessionController::endValues(const domain::DeepSessionState &ended, const QString &status) {
    EndValues values;
    values.status = status;
    // A completed session counts its full planned length, whatever the last tick stored.
    values.elapsedSeconds =
        status == QLatin1String("completed") ? ended.durationSeconds : ended.elapsedSeconds;
    values.switchCount = ended.switchCount;
    values.phoneUnlocks = ended.phoneUnlocks;
    return values;
}

void DeepSessionController::finishLocalRow(const domain::DeepSessionState &ended,
                                           const QString &status) {
    if (!ended.localSessionId)
        return;
    db::DeepSessionRecordsCompanion changes;
    changes.elapsedSeconds = endValues(ended, status).elapsedSeconds;
    changes.status = status;
    changes.switchCount = ended.switchCount;
    changes.phoneUnlocks = ended.phoneUnlocks;
    changes.urgesTotal = ended.urgesTotal;
    changes.urgesResisted = ended.urgesResisted;
    async::startDetached(updateRow(m_dao, *ended.localSessionId, std::move(changes)),
                         QStringLiteral("Ostrel: Failed to finish deep session"));
}

void DeepSessionController::incrementSwitch() {
    if (!m_state.isActive)
        return;
    domain::DeepSessionState next = m_state;
    ++next.switchCount;
    publish(std::move(next));
}

void DeepSessionController::incrementPhoneUnlock() {
    if (!m_state.isActive)
        return;
    domain::DeepSessionState next = m_state;
    ++next.phoneUnlocks;
    publish(std::move(next));
}

void DeepSessionController::onUrgeDetected() {
    if (!m_state.isActive)
        return;
    domain::DeepSessionState next = m_state;
    ++next.urgesTotal;
    publish(std::move(next));
}

void DeepSessionController::onUrgeResisted() {
    if (!m_state.isActive)
        return;
    domain::DeepSessionState next = m_state;
    ++next.urgesResisted;
    publish(std::move(next));
}

void DeepSessionController::pushMenuBar() {
    const int duration = m_state.durationSeconds;
    const int elapsed = m_state.elapsedSeconds;
    Value arguments = Value::object();
    arguments["isActive"] = m_state.isActive;
    arguments["remaining"] = duration - elapsed;
    arguments["progress"] = duration < 1 ? 0.0 : double(elapsed) / double(duration);
    // The menu bar is only told; nothing waits for its answer.
    async::startDetached(
        data::ChannelCall::notify(m_menubar, QStringLiteral("updateSessionInMenuBar"),
                                  std::move(arguments),
                                  QStringLiteral("Ostrel: Failed to push session to menu bar: ")),
        QStringLiteral("Ostrel: Failed to push session to menu bar"));
}

void DeepSessionController::onMenuBarEvent(const Value &event) {
    if (event.is_null())
        return;
    const QString action = event.is_string() ? QString::fromStdString(event.get<std::string>())
                                             : QString::fromStdString(event.dump());
    log(QStringLiteral("Ostrel: Menu bar action — ") + action);
    if (action == QLatin1String("startSession")) {
        if (!m_state.isActive) {
            const qint64 minutes = m_preferences->getInt(QString::fromLatin1(kLastDurationKey))
                                       .value_or(kDefaultMinutes);
            startSession(int(minutes));
        }
    } else if (action == QLatin1String("endSession")) {
        if (m_state.isActive)
            endSession();
    } else if (action == QLatin1String("toggleTracking")) {
        toggleTracking();
    }
}

void DeepSessionController::toggleTracking() {
    try {
        TrackingToggle *tracking = m_tracking ? m_tracking() : nullptr;
        if (!tracking)
            return;
        if (tracking->isTracking())
            tracking->stopTracking();
        else
            tracking->startTracking();
    } catch (...) {
        log(QStringLiteral("Ostrel: Toggle tracking error: ") +
            async::errorText(std::current_exception()));
    }
}

// --- Backend row and device events ---------------------------------------------------------------

class DeepSessionController::CloudWrite {
public:
    explicit CloudWrite(DeepSessionController *controller)
        : m_controller(controller) {
        ++controller->m_pendingCloudWrites;
    }
    ~CloudWrite() {
        if (m_controller && --m_controller->m_pendingCloudWrites == 0)
            emit m_controller->cloudWritesSettled();
    }
    CloudWrite(const CloudWrite &) = delete;
    CloudWrite &operator=(const CloudWrite &) = delete;

private:
    QPointer<DeepSessionController> m_controller;
};

bool DeepSessionController::hasBackendSession() const {
    return m_cloud.queue && m_cloud.supabase && m_cloud.devices &&
           m_cloud.supabase->isAuthenticated();
}

QCoro::Task<void> DeepSessionController::createCloudRecord(QString localId, int durationSeconds,
                                                           std::optional<QString> intention,
                                                           QStringList focusApps,
                                                           QDateTime startedAt) {
    if (!hasBackendSession())
        co_return;
    QPointer<DeepSessionController> self(this);
    CloudWrite write(this);
    // From here until the create's answer, an end of this session keeps its values for its row.
    m_awaitingCloudId.insert(localId);

    QString deviceId;
    auto cloudId = std::make_shared<std::optional<QString>>();
    std::exception_ptr failure;
    try {
        deviceId = co_await m_cloud.devices->getDeviceId();
        if (!self)
            co_return;
        ojson data = ojson::object();
        data["user_id"] = textOrNull(m_cloud.supabase->userId());
        data["device_id"] = deviceId.toStdString();
        data["device_type"] = supabase::SupabaseService::kDeviceType;
        data["intention"] = textOrNull(intention);
        data["duration_seconds"] = durationSeconds;
        data["status"] = "active";
        data["started_at"] = supabase::SupabaseService::localTimestamp(startedAt).toStdString();
        // Only the row write (and remembering its id) runs as the queued write's online action;
        // anything that fails after the row exists must not make the queue store the insert, or
        // its replay would create a second row.
        offline::OfflineQueue::OnlineAction action = [self, localId, deviceId, durationSeconds,
                                                      intention, cloudId] {
            if (!self)
                return controllerGone();
            return self->createOnline(localId, deviceId, durationSeconds, intention, cloudId);
        };
        const QString operation = QStringLiteral("insert");
        const QString table = QStringLiteral("deep_sessions");
        co_await m_cloud.queue->execute(std::move(data), std::move(action), operation, table);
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
        log(QStringLiteral("Ostrel: Failed to create cloud session: ") + async::errorText(failure));
        co_return;
    }
    // Stored for a later replay: this run never learns the row's id, so nothing more is sent.
    if (!*cloudId)
        co_return;
    const QString id = **cloudId;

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
        co_await endCloudRecord(id, *endedEarly);
}

QCoro::Task<void>
DeepSessionController::createOnline(QString localId, QString deviceId, int durationSeconds,
                                    std::optional<QString> intention,
                                    std::shared_ptr<std::optional<QString>> cloudId) {
    QPointer<DeepSessionController> self(this);
    const QString id = co_await m_cloud.supabase->createDeepSession(
        std::move(deviceId), durationSeconds, intention.value_or(QString()));
    *cloudId = id;
    if (!self)
        co_return;
    async::startDetached(markRowSynced(m_dao, localId, id),
                         QStringLiteral("Ostrel: Failed to mark deep session synced"));
    m_awaitingCloudId.remove(localId);
    // The id belongs to the session that asked for it; an answer that arrives after that session
    // ended never reaches the idle state or a newer session.
    if (m_state.localSessionId == localId) {
        domain::DeepSessionState next = m_state;
        next.cloudSessionId = id;
        publish(std::move(next));
    }
}

void DeepSessionController::progress() {
    if (!m_state.isActive || !m_state.cloudSessionId || !hasBackendSession())
        return;
    // Planned lengths are whole minutes, so the last progress moment is the moment of completion.
    // The end write carries the final values; a progress write sent beside it could reach the
    // row after it and leave the completed row one second short.
    if (m_state.elapsedSeconds + 1 >= m_state.durationSeconds)
        return;
    async::startDetached(syncProgress(*m_state.cloudSessionId, m_state.elapsedSeconds,
                                      m_state.switchCount, m_state.phoneUnlocks),
                         QStringLiteral("Ostrel: Failed to sync session to cloud"));
}

QCoro::Task<void> DeepSessionController::syncProgress(QString cloudId, int elapsedSeconds,
                                                      int switchCount, int phoneUnlocks) {
    CloudWrite write(this);
    try {
        const auto ran = std::make_shared<bool>(false);
        const std::optional<QString> noStatus;
        co_await queueRowUpdate(std::move(cloudId), elapsedSeconds, switchCount, phoneUnlocks,
                                noStatus, ran);
    } catch (...) {
        log(QStringLiteral("Ostrel: Failed to sync session to cloud: ") +
            async::errorText(std::current_exception()));
    }
}

void DeepSessionController::finishCloudRecord(const domain::DeepSessionState &ended,
                                              const QString &status) {
    if (!ended.cloudSessionId) {
        // Its create is still on its way: the row gets these values once its id arrives.
        if (ended.localSessionId && m_awaitingCloudId.contains(*ended.localSessionId))
            m_endedBeforeCloudId.insert(*ended.localSessionId, endValues(ended, status));
        return;
    }
    async::startDetached(endCloudRecord(*ended.cloudSessionId, endValues(ended, status)),
                         QStringLiteral("Ostrel: Failed to end cloud session"));
}

QCoro::Task<void> DeepSessionController::endCloudRecord(QString cloudId, EndValues values) {
    if (!hasBackendSession())
        co_return;
    QPointer<DeepSessionController> self(this);
    CloudWrite write(this);
    QString deviceId;
    auto ran = std::make_shared<bool>(false);
    try {
        deviceId = co_await m_cloud.devices->getDeviceId();
        if (!self)
            co_return;
        const std::optional<QString> status = values.status;
        co_await queueRowUpdate(cloudId, values.elapsedSeconds, values.switchCount,
                                values.phoneUnlocks, status, ran);
    } catch (...) {
        log(QStringLiteral("Ostrel: Failed to end cloud session: ") +
            async::errorText(std::current_exception()));
        co_return;
    }
    // Stored for a later replay: the phone hears nothing until the row itself was updated.
    if (!self || !*ran)
        co_return;
    ojson payload = ojson::object();
    payload["status"] = values.status.toStdString();
    payload["elapsed_seconds"] = values.elapsedSeconds;
    payload["switch_count"] = values.switchCount;
    payload["phone_unlocks"] = values.phoneUnlocks;
    const QString ended = QStringLiteral("session_ended");
    co_await sendDeviceEvent(deviceId, cloudId, ended, std::move(payload));
}

QCoro::Task<void> DeepSessionController::queueRowUpdate(QString cloudId, int elapsedSeconds,
                                                        int switchCount, int phoneUnlocks,
                                                        std::optional<QString> status,
                                                        std::shared_ptr<bool> ran) {
    QPointer<DeepSessionController> self(this);
    ojson data = ojson::object();
    data["_id"] = cloudId.toStdString();
    data["elapsed_seconds"] = elapsedSeconds;
    data["switch_count"] = switchCount;
    data["phone_unlocks"] = phoneUnlocks;
    if (status)
        data["status"] = status->toStdString();
    offline::OfflineQueue::OnlineAction action = [self, cloudId, elapsedSeconds, switchCount,
                                                  phoneUnlocks, status, ran] {
        if (!self)
            return controllerGone();
        return self->updateOnline(cloudId, elapsedSeconds, switchCount, phoneUnlocks, status, ran);
    };
    const QString operation = QStringLiteral("update");
    const QString table = QStringLiteral("deep_sessions");
    co_await m_cloud.queue->execute(std::move(data), std::move(action), operation, table);
}

QCoro::Task<void> DeepSessionController::updateOnline(QString cloudId, int elapsedSeconds,
                                                      int switchCount, int phoneUnlocks,
                                                      std::optional<QString> status,
                                                      std::shared_ptr<bool> ran) {
    supabase::SupabaseService::DeepSessionUpdate update;
    update.sessionId = std::move(cloudId);
    update.elapsedSeconds = elapsedSeconds;
    update.phoneUnlocks = phoneUnlocks;
    update.switchCount = switchCount;
    update.status = std::move(status);
    co_await m_cloud.supabase->updateDeepSession(std::move(update));
    *ran = true;
}

QCoro::Task<void> DeepSessionController::sendDeviceEvent(QString deviceId, QString cloudId,
                                                         QString eventType, ojson payload) {
    // Told on its own: the backend row is written already, and a failed event must neither undo
    // nor repeat that write.
    const QString context = QStringLiteral("Ostrel: Failed to send device event ") + eventType;
    try {
        supabase::SupabaseService::DeviceEvent event;
        event.deviceId = std::move(deviceId);
        event.eventType = std::move(eventType);
        event.payload = std::move(payload);
        event.sessionId = std::move(cloudId);
        co_await m_cloud.supabase->publishDeviceEvent(std::move(event));
    } catch (...) {
        log(context + QStringLiteral(": ") + async::errorText(std::current_exception()));
    }
}

} // namespace pelto::deep_session
