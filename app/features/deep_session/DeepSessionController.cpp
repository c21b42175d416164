#include "features/deep_session/DeepSessionController.h"

#include "core/async/DetachedTask.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/Preferences.h"
#include "data/datasources/platform/ChannelCall.h"
#include "features/deep_session/TrackingToggle.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <exception>

namespace pelto::deep_session {

namespace {

using namespace std::chrono_literals;

QCoro::Task<void> updateRow(db::DeepSessionDao *dao, QString localId,
                            db::DeepSessionRecordsCompanion changes) {
    const qint64 changed = co_await dao->updateSession(std::move(localId), std::move(changes));
    Q_UNUSED(changed);
}

QCoro::Task<void> markRowSynced(db::DeepSessionDao *dao, QString localId, QString cloudId) {
    const qint64 changed = co_await dao->markSynced(std::move(localId), std::move(cloudId));
    Q_UNUSED(changed);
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
    , m_mirror(cloud) {
    connect(&m_mirror, &DeepSessionCloudMirror::cloudIdAssigned, this,
            &DeepSessionController::onCloudIdAssigned);
    connect(&m_mirror, &DeepSessionCloudMirror::cloudIdReserved, this,
            &DeepSessionController::onCloudIdReserved);
    connect(&m_mirror, &DeepSessionCloudMirror::settled, this,
            &DeepSessionController::cloudWritesSettled);
    m_listener =
        m_menubarEvents->addEventListener([this](const Value &event) { onMenuBarEvent(event); });
    // Read before any session of this run can be started: the database runs statements in the
    // order they arrive, so only rows an earlier run left open are found.
    async::startDetached(endLeftoverSessions(),
                         QStringLiteral("Ostrel: Failed to end sessions left open"));
}

QCoro::Task<void> DeepSessionController::endLeftoverSessions() {
    QPointer<DeepSessionController> self(this);
    // The newest rows: a run leaves at most the one session it was running open.
    const std::vector<db::DeepSessionRecord> rows = co_await m_dao->getAll();
    if (!self)
        co_return;
    // A run that ended without closing its session (killed, crashed, the machine lost power)
    // left it "active" for good, counted with its planned length. It ends as cancelled with the
    // seconds last saved, here and in its backend row.
    for (const db::DeepSessionRecord &row : rows) {
        if (row.status != QLatin1String("active"))
            continue;
        logLine(QStringLiteral("Ostrel: Ending session left open — %1 (%2s)")
                    .arg(row.id)
                    .arg(row.elapsedSeconds));
        db::DeepSessionRecordsCompanion changes;
        changes.status = QStringLiteral("cancelled");
        async::startDetached(updateRow(m_dao, row.id, std::move(changes)),
                             QStringLiteral("Ostrel: Failed to finish deep session"));
        EndValues values;
        values.status = QStringLiteral("cancelled");
        values.elapsedSeconds = int(std::clamp<qint64>(row.elapsedSeconds, 0, INT_MAX));
        values.switchCount = int(std::clamp<qint64>(row.switchCount, 0, INT_MAX));
        values.phoneUnlocks = int(std::clamp<qint64>(row.phoneUnlocks, 0, INT_MAX));
        // The local row keeps its start to the second, the backend row to the millisecond.
        values.startedAt = row.startedAt.addMSecs(999);
        // Rows of this build share the local id; an older build's synced row has its own.
        const QString cloudId = row.cloudId.value_or(row.id);
        if (m_mirror.isAvailable())
            m_mirror.endLeftover(cloudId, row.synced, values);
    }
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
    // A length under a minute (a hand-edited preset or stored duration) would end at once as
    // "completed" and count a negative or empty session everywhere; one whose seconds leave 32
    // bits cannot be counted at all. Nothing starts and a running session goes on.
    if (minutes < kMinMinutes || minutes > kMaxMinutes) {
        logLine(QStringLiteral("Ostrel: Refusing a deep session of %1 minutes").arg(minutes));
        return;
    }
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

    logLine(
        QStringLiteral("Ostrel: Deep session started — %1m (local: %2)").arg(minutes).arg(localId));
    pushMenuBar();

    const QString focusAppsJson = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(focusApps)).toJson(QJsonDocument::Compact));
    async::startDetached(m_dao->insertSession(db::DeepSessionRecordsCompanion::insert(
                             localId, now, qint64(minutes) * 60, intention, focusAppsJson)),
                         QStringLiteral("Ostrel: Failed to save deep session"));
    m_mirror.create(localId, minutes * 60, intention, focusApps, now);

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
        // Kept in the local row now and then, so a run that ends without closing the session
        // leaves its length for the next start to close it with.
        if (elapsed % kLocalSaveEverySeconds == 0 && m_state.localSessionId) {
            db::DeepSessionRecordsCompanion changes;
            changes.elapsedSeconds = elapsed;
            changes.switchCount = m_state.switchCount;
            changes.phoneUnlocks = m_state.phoneUnlocks;
            async::startDetached(updateRow(m_dao, *m_state.localSessionId, std::move(changes)),
                                 QStringLiteral("Ostrel: Failed to save deep session progress"));
        }
        return;
    }
    complete();
}

void DeepSessionController::complete() {
    stopTimers();
    logLine(QStringLiteral("Ostrel: Session complete! %1s, %2 switches")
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
        logLine(QStringLiteral("Ostrel: Session ended — %1s, %2 switches")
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
    values.startedAt = ended.startTime;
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
    logLine(QStringLiteral("Ostrel: Menu bar action — ") + action);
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
        logLine(QStringLiteral("Ostrel: Toggle tracking error: ") +
                async::errorText(std::current_exception()));
    }
}

// --- Backend row ---------------------------------------------------------------------------------

void DeepSessionController::onCloudIdAssigned(const QString &localId, const QString &cloudId) {
    async::startDetached(markRowSynced(m_dao, localId, cloudId),
                         QStringLiteral("Ostrel: Failed to mark deep session synced"));
    // The id belongs to the session that asked for it; an answer that arrives after that session
    // ended never reaches the idle state or a newer session.
    if (m_state.localSessionId == localId) {
        domain::DeepSessionState next = m_state;
        next.cloudSessionId = cloudId;
        publish(std::move(next));
    }
}

void DeepSessionController::onCloudIdReserved(const QString &localId, const QString &cloudId) {
    // Its create waits in the queue: the row stays unsynced, but the session's progress and end
    // can already be stored for the row the replay creates.
    if (m_state.localSessionId == localId) {
        domain::DeepSessionState next = m_state;
        next.cloudSessionId = cloudId;
        publish(std::move(next));
    }
}

void DeepSessionController::progress() {
    if (!m_state.isActive || !m_state.cloudSessionId || !m_mirror.isAvailable())
        return;
    // Planned lengths are whole minutes, so the last progress moment is the moment of completion.
    // The end write carries the final values; a progress write sent beside it could reach the
    // row after it and leave the completed row one second short.
    if (m_state.elapsedSeconds + 1 >= m_state.durationSeconds)
        return;
    m_mirror.progress(*m_state.cloudSessionId, m_state.elapsedSeconds, m_state.switchCount,
                      m_state.phoneUnlocks);
}

void DeepSessionController::finishCloudRecord(const domain::DeepSessionState &ended,
                                              const QString &status) {
    m_mirror.end(ended.localSessionId, ended.cloudSessionId, endValues(ended, status));
}

} // namespace pelto::deep_session
