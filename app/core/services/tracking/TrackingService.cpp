#include "core/services/tracking/TrackingService.h"

#include "core/async/DetachedTask.h"
#include "core/async/NextSignal.h"
#include "core/platform/Clock.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/tracking/PendingTrackingStart.h"
#include "data/datasources/platform/ChannelCall.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "domain/repositories/FocusScoreRepository.h"
#include "domain/repositories/TrackingRepository.h"
#include "domain/usecases/CalculateFocusScore.h"

#include <exception>

namespace pelto::tracking {

TrackingService::TrackingService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_clock(dependencies.clock)
    , m_calculateFocusScore(dependencies.calculateFocusScore)
    , m_detectDistraction(dependencies.detectDistraction)
    , m_focusScoreRepository(dependencies.focusScoreRepository)
    , m_menubar(dependencies.host
                    ? dependencies.host->channel(QString::fromLatin1(channels::kMenubar))
                    : nullptr)
    , m_trackingChannel(dependencies.host
                            ? dependencies.host->channel(QString::fromLatin1(channels::kTracking))
                            : nullptr)
    , m_repository(dependencies.repository)
    , m_trackingPlatform(dependencies.trackingPlatform)
    , m_overlayPlatform(dependencies.overlayPlatform)
    , m_offlineQueue(dependencies.offlineQueue)
    , m_supabase(dependencies.supabase)
    , m_session(dependencies.session)
    , m_classification(std::move(dependencies.classification))
    , m_nudgeCooldownSeconds(std::move(dependencies.nudgeCooldownSeconds)) {
    Q_ASSERT(m_clock && m_calculateFocusScore && m_detectDistraction && m_focusScoreRepository);
    if (m_overlayPlatform) {
        m_nudgeResponseListener = connect(m_overlayPlatform, &data::OverlayPlatform::nudgeResponses,
                                          this, &TrackingService::onNudgeResponse);
    }
}

TrackingService::~TrackingService() {
    dispose();
}

void TrackingService::dispose() {
    m_disposed = true;
    disconnect(m_activityListener);
    disconnect(m_nudgeResponseListener);
    cancelTimers();
    m_breakTimer.reset();
}

void TrackingService::publish(TrackingServiceState next) {
    // Watchers hear of every replacement, also one that changed nothing.
    m_state = std::move(next);
    emit stateChanged();
}

// --- start and stop ------------------------------------------------------------------------

void TrackingService::startTracking() {
    async::startDetached(startTrackingAsync(), QStringLiteral("Ostrel: Failed to start tracking"));
}

void TrackingService::stopTracking() {
    async::startDetached(stopTrackingAsync(), QStringLiteral("Ostrel: Failed to stop tracking"));
}

QCoro::Task<void> TrackingService::startTrackingAsync() {
    if (m_state.isTracking || m_disposed)
        co_return;

    if (m_pendingStart) {
        // Starting the repository again would subscribe twice; wait for the start under way.
        const std::shared_ptr<PendingTrackingStart> pending = m_pendingStart;
        if (!pending->isSettled())
            co_await pelto::async::nextSignal(pending.get(), &PendingTrackingStart::settled);
        if (pending->failure())
            std::rethrow_exception(pending->failure());
        co_return;
    }

    if (!m_repository)
        co_return;

    const auto pending = std::make_shared<PendingTrackingStart>();
    m_pendingStart = pending;
    const quint64 generation = ++m_generation;
    const QPointer<TrackingService> self(this);
    const QPointer<domain::TrackingRepository> repository = m_repository;

    std::exception_ptr failure;
    try {
        co_await repository->startTracking();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_pendingStart == pending)
        m_pendingStart.reset();
    pending->settle(failure);
    if (failure)
        std::rethrow_exception(failure);
    // A stop (or the end of the service) came while the repository was starting: it wins.
    if (!self || m_disposed || m_generation != generation)
        co_return;
    beginTracking();
}

void TrackingService::beginTracking() {
    m_trackingStartedAt = m_clock->monotonic();
    publish(m_state.copyWith({.isTracking = true}));
    pushToMenuBar();

    // Whatever an earlier run left is gone before the new subscription and timers exist.
    disconnect(m_activityListener);
    cancelTimers();

    m_activityListener = connect(m_repository, &domain::TrackingRepository::activityStream, this,
                                 &TrackingService::onActivity);

    m_scoreTimer = m_clock->createTimer();
    connect(m_scoreTimer.get(), &platform::Timer::timeout, this, &TrackingService::onScoreTick);
    m_scoreTimer->start(std::chrono::seconds(kScoreIntervalSeconds), true);

    m_reNudgeTimer = m_clock->createTimer();
    connect(m_reNudgeTimer.get(), &platform::Timer::timeout, this, &TrackingService::onReNudgeTick);
    m_reNudgeTimer->start(std::chrono::seconds(kReNudgeIntervalSeconds), true);

    m_minutesTimer = m_clock->createTimer();
    connect(m_minutesTimer.get(), &platform::Timer::timeout, this, &TrackingService::onMinutesTick);
    m_minutesTimer->start(std::chrono::seconds(kMinutesIntervalSeconds), true);
}

QCoro::Task<void> TrackingService::stopTrackingAsync() {
    // A start still waiting for the repository is overtaken: it will neither listen nor start
    // timers, and a start made from now on begins afresh instead of joining it.
    m_pendingStart.reset();
    const quint64 generation = ++m_generation;
    const QPointer<TrackingService> self(this);

    if (m_repository) {
        const QPointer<domain::TrackingRepository> repository = m_repository;
        co_await repository->stopTracking();
        // The repository stop only ends with this stop when no start came meanwhile (a start
        // can only come while tracking is off, so there is nothing of it to tear down here).
        if (!self || m_generation != generation)
            co_return;
    }

    publish(m_state.copyWith({.isTracking = false}));
    pushToMenuBar();
    m_lastNudgeAt.reset();
    disconnect(m_activityListener);
    cancelTimers();
    m_breakTimer.reset();
}

void TrackingService::cancelTimers() {
    m_scoreTimer.reset();
    m_reNudgeTimer.reset();
    m_minutesTimer.reset();
}

// --- events --------------------------------------------------------------------------------

void TrackingService::onActivity(const domain::ActivityEvent &event) {
    // Kept in arrival order, before the host lookup that the rest of the handling waits for.
    m_recentEvents.append(event);
    if (m_recentEvents.size() > kRecentEventsMax)
        m_recentEvents.remove(0, m_recentEvents.size() - kRecentEventsKept);
    async::startDetached(handleEvent(event),
                         QStringLiteral("Ostrel: Failed to handle activity event"));
}

QCoro::Task<void> TrackingService::handleEvent(domain::ActivityEvent event) {
    std::optional<QString> appName;
    if (m_trackingPlatform) {
        const QPointer<TrackingService> self(this);
        data::TrackingPlatform *platform = m_trackingPlatform;
        try {
            appName = co_await platform->getActiveAppName();
        } catch (...) {
            appName.reset();
        }
        if (!self || m_disposed)
            co_return;
    }
    applyEvent(event, appName);
    runEventRules(event, appName);
}

void TrackingService::applyEvent(const domain::ActivityEvent &event,
                                 const std::optional<QString> &appName) {
    switch (event.type) {
    case domain::EventType::appSwitch: {
        const QString &id = event.appBundleId;
        QStringList recent = m_state.recentApps;
        recent.removeAll(id);
        recent.prepend(id);
        if (recent.size() > TrackingServiceState::kMaxRecentApps)
            recent.resize(TrackingServiceState::kMaxRecentApps);
        QMap<QString, int> counts = m_state.appSwitchCounts;
        counts[id] += 1;
        publish(m_state.copyWith({.switchCount = m_state.switchCount + 1,
                                  .activeApp = id,
                                  .activeAppName = appName,
                                  .activeWindowTitle = event.windowTitle,
                                  .recentApps = recent,
                                  .appSwitchCounts = counts}));
        sessionCall([](TrackedSession *session) { session->incrementSwitch(); });
        break;
    }
    case domain::EventType::tabChange:
        publish(m_state.copyWith({.activeApp = event.appBundleId,
                                  .activeAppName = appName,
                                  .activeWindowTitle = event.windowTitle}));
        break;
    case domain::EventType::idleStart:
    case domain::EventType::idleEnd:
        break;
    }
}

// --- focus score ---------------------------------------------------------------------------

void TrackingService::onScoreTick() {
    async::startDetached(calculateScore(), QStringLiteral("Ostrel: Failed to save focus score"));
}

QCoro::Task<void> TrackingService::calculateScore() {
    if (m_recentEvents.isEmpty())
        co_return;
    const QDateTime now = m_clock->nowLocal();
    const QDateTime windowStart = now.addSecs(-kScoreIntervalSeconds);
    int switches = 0;
    for (const domain::ActivityEvent &event : std::as_const(m_recentEvents)) {
        if (event.type == domain::EventType::appSwitch && event.timestamp > windowStart)
            ++switches;
    }
    const domain::FocusScore score = m_calculateFocusScore->call(switches, 0, 0, 0, now);

    const QPointer<TrackingService> self(this);
    domain::FocusScoreRepository *repository = m_focusScoreRepository;
    co_await repository->saveScore(score);
    if (!self || m_disposed)
        co_return;

    publish(m_state.copyWith({.currentScore = score}));
    pushToMenuBar();
    async::startDetached(uploadScore(score),
                         QStringLiteral("Ostrel: Failed to upload focus score"));
}

QCoro::Task<void> TrackingService::uploadScore(domain::FocusScore score) {
    if (!m_offlineQueue || !m_supabase)
        co_return;
    const std::optional<QString> userId = m_supabase->userId();
    if (!userId)
        co_return;

    const QString state = domain::nameOf(score.state);
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["user_id"] = userId->toStdString();
    payload["score"] = score.score;
    payload["state"] = state.toStdString();
    payload["switch_count"] = score.switchCount;
    payload["social_seconds"] = score.socialSeconds;
    payload["micro_session_count"] = score.microSessionCount;
    payload["recorded_at"] =
        supabase::SupabaseService::localTimestamp(score.timestamp).toStdString();

    const supabase::SupabaseService::FocusScoreUpload upload{
        .microSessionCount = score.microSessionCount,
        .score = score.score,
        .socialSeconds = score.socialSeconds,
        .switchCount = score.switchCount,
        .recordedAt = score.timestamp,
        .state = state,
    };
    // The gateway lives for the run; the action may run after this service is gone.
    supabase::SupabaseService *gateway = m_supabase;
    const offline::OfflineQueue::OnlineAction action = [gateway, upload] {
        return gateway->uploadFocusScore(upload);
    };
    const QString operation = QStringLiteral("insert");
    const QString table = QStringLiteral("focus_scores");
    offline::OfflineQueue *queue = m_offlineQueue;
    co_await queue->execute(std::move(payload), action, operation, table);
}

void TrackingService::onMinutesTick() {
    if (!m_state.isTracking || !m_trackingStartedAt)
        return;
    const auto tracked = std::chrono::duration_cast<std::chrono::minutes>(m_clock->monotonic() -
                                                                          *m_trackingStartedAt);
    publish(m_state.copyWith({.focusMinutes = int(tracked.count())}));
}

// --- menu bar ------------------------------------------------------------------------------

void TrackingService::pushToMenuBar() {
    if (!m_menubar)
        return;
    Value arguments = Value::object();
    arguments["score"] = m_state.currentScore ? m_state.currentScore->score : 0;
    arguments["focusState"] = m_state.focusStateName().toStdString();
    arguments["deepWork"] = m_state.focusMinutes;
    arguments["shallow"] = 0;
    arguments["switches"] = m_state.switchCount;
    arguments["isTracking"] = m_state.isTracking;
    async::startDetached(
        data::ChannelCall::notify(m_menubar, QStringLiteral("updatePopover"), std::move(arguments),
                                  QStringLiteral("Ostrel: Failed to push to menu bar: ")),
        QStringLiteral("Ostrel: Failed to push to menu bar"));
}

} // namespace pelto::tracking
