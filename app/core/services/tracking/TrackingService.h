#pragma once

#include "core/services/tracking/TrackedSession.h"
#include "core/services/tracking/TrackingServiceState.h"
#include "domain/entities/ActivityEvent.h"
#include "domain/entities/AppCategoryInfo.h"
#include "domain/entities/DeepSessionState.h"
#include "domain/entities/DistractionResult.h"
#include "features/deep_session/TrackingToggle.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform
namespace pelto::domain {
class CalculateFocusScore;
class DetectDistraction;
class FocusScoreRepository;
class TrackingRepository;
} // namespace pelto::domain
namespace pelto::data {
class OverlayPlatform;
class TrackingPlatform;
} // namespace pelto::data
namespace pelto::offline {
class OfflineQueue;
}
namespace pelto::supabase {
class SupabaseService;
}
namespace pelto::services {
class AppClassificationService;
}
namespace pelto::tracking {

class PendingTrackingStart;

// The live tracking engine, one per run. While tracking is on it takes every categorised
// activity event from the tracking repository, keeps the recent ones, publishes a
// TrackingServiceState, counts switches into the running deep-work session, scores focus every
// five minutes (stored locally, uploaded through the offline queue) and keeps the menu-bar
// popover up to date. It also runs the deep-session nudges, the warm-up invitation outside
// sessions and the answers to the overlay. Owns its timers and its two subscriptions; everything
// it is given outlives it. UI thread.
class TrackingService : public QObject, public deep_session::TrackingToggle {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the tracking service")
    Q_PROPERTY(pelto::tracking::TrackingServiceState state READ state NOTIFY stateChanged)
public:
    struct Dependencies {
        // Required: the clock, the two scoring rules and the score store.
        platform::Clock *clock = nullptr;
        const domain::CalculateFocusScore *calculateFocusScore = nullptr;
        const domain::DetectDistraction *detectDistraction = nullptr;
        domain::FocusScoreRepository *focusScoreRepository = nullptr;
        // The rest may be null. Without a host nothing reaches the menu bar or brings an
        // application back; without a repository tracking never starts; without the tracking
        // platform no application name is known; without the overlay platform no overlay is
        // shown and no answer arrives (the nudge rules still count); without the queue or the
        // gateway no score is uploaded.
        Host *host = nullptr;
        domain::TrackingRepository *repository = nullptr;
        data::TrackingPlatform *trackingPlatform = nullptr;
        data::OverlayPlatform *overlayPlatform = nullptr;
        offline::OfflineQueue *offlineQueue = nullptr;
        supabase::SupabaseService *supabase = nullptr;
        // Without it no session is seen or counted.
        TrackedSession *session = nullptr;
        // Read at each use; a missing accessor or a null result means: every application
        // classified as the default, the default cooldown.
        std::function<services::AppClassificationService *()> classification = {};
        std::function<int()> nudgeCooldownSeconds = {};
    };

    static constexpr int kScoreIntervalSeconds = 300;
    static constexpr int kReNudgeIntervalSeconds = 60;
    static constexpr int kMinutesIntervalSeconds = 60;
    // The recent-event list is cut back to kRecentEventsKept once it holds more than
    // kRecentEventsMax.
    static constexpr int kRecentEventsMax = 1000;
    static constexpr int kRecentEventsKept = 500;
    static constexpr int kDefaultNudgeCooldownSeconds = 30;
    static constexpr int kMaxDriftNudges = 2;
    static constexpr int kSnoozeSeconds = 300;
    static constexpr int kWarmupMinutes = 15;
    static constexpr int kAlmostThereSeconds = 300;
    static constexpr int kWarmupSessionMinutes = 60;

    explicit TrackingService(Dependencies dependencies, QObject *parent = nullptr);
    ~TrackingService() override;

    const TrackingServiceState &state() const { return m_state; }
    // The events kept for scoring and distraction checks, oldest first.
    const QList<domain::ActivityEvent> &recentEvents() const { return m_recentEvents; }

    // Starts the repository, then listens to its events and starts the score, re-nudge and
    // tracked-minutes timers. Does nothing while tracking is on or without a repository; a start
    // made while another is waiting for the repository waits for that one. A failure of the
    // repository reaches the caller and leaves tracking off. A stop made meanwhile wins: the
    // start then neither listens nor starts timers.
    QCoro::Task<void> startTrackingAsync();
    // Stops the repository, then stops listening and cancels every timer; also when tracking is
    // already off. The recent events, the counters and the nudge state are kept.
    QCoro::Task<void> stopTrackingAsync();

    // The menu bar's toggle and the home page start and stop without waiting; a failure is
    // logged.
    bool isTracking() const override { return m_state.isTracking; }
    Q_INVOKABLE void startTracking() override;
    Q_INVOKABLE void stopTracking() override;

    // Sends the popover values to the host's menu bar without waiting for its answer.
    void pushToMenuBar();

    // Drops both subscriptions and every timer; the service does nothing afterwards.
    void dispose();

signals:
    void stateChanged();

private:
    // --- live tracking ---------------------------------------------------------------------
    void publish(TrackingServiceState next);
    void beginTracking();
    void cancelTimers();
    void onActivity(const domain::ActivityEvent &event);
    QCoro::Task<void> handleEvent(domain::ActivityEvent event);
    void applyEvent(const domain::ActivityEvent &event, const std::optional<QString> &appName);
    void onScoreTick();
    QCoro::Task<void> calculateScore();
    QCoro::Task<void> uploadScore(domain::FocusScore score);
    void onMinutesTick();

    // --- nudges and overlay answers ----------------------------------------------------------
    domain::DeepSessionState sessionState() const;
    void checkSessionEdges(const domain::DeepSessionState &session, bool fromEvent);
    void runEventRules(const domain::ActivityEvent &event, const std::optional<QString> &appName);
    void onReNudgeTick();
    void checkWarmup();
    bool checkAlmostThere(const domain::DeepSessionState &session);
    void driftNudge(const QString &message);
    void focusAppNudge(const QString &message);
    void showDistractionOverlay(const domain::DistractionResult &result);
    QString nudgeText(const QString &bundleId, const std::optional<QString> &appName) const;
    void onNudgeResponse(const QString &response);
    void onBreakOver();

    domain::AppCategoryInfo classificationOf(const QString &bundleId) const;
    int nudgeCooldownSeconds() const;
    bool cooldownActive() const;
    bool snoozed() const;
    bool hasDistractingBrowserTitle(const QString &bundleId,
                                    const std::optional<QString> &title) const;
    void showOverlay(const QString &avatarState, int durationSeconds, const QString &message,
                     bool showButtons, const QString &buttonMode = {});
    void activateApp(const QString &bundleId);
    // Guarded calls into the session controller: a failure there is ignored.
    void sessionCall(const std::function<void(TrackedSession *)> &call);

    // Dependencies.
    platform::Clock *m_clock;
    const domain::CalculateFocusScore *m_calculateFocusScore;
    const domain::DetectDistraction *m_detectDistraction;
    domain::FocusScoreRepository *m_focusScoreRepository;
    HostChannel *m_menubar;
    HostChannel *m_trackingChannel;
    QPointer<domain::TrackingRepository> m_repository;
    data::TrackingPlatform *m_trackingPlatform;
    QPointer<data::OverlayPlatform> m_overlayPlatform;
    QPointer<offline::OfflineQueue> m_offlineQueue;
    QPointer<supabase::SupabaseService> m_supabase;
    TrackedSession *m_session;
    std::function<services::AppClassificationService *()> m_classification;
    std::function<int()> m_nudgeCooldownSeconds;

    // Live tracking.
    TrackingServiceState m_state;
    QMetaObject::Connection m_activityListener;
    QMetaObject::Connection m_nudgeResponseListener;
    QList<domain::ActivityEvent> m_recentEvents;
    std::unique_ptr<platform::Timer> m_scoreTimer;
    std::unique_ptr<platform::Timer> m_reNudgeTimer;
    std::unique_ptr<platform::Timer> m_minutesTimer;
    // Lengths of time (tracked minutes, the cooldown, the snooze, the warm-up's stretch) are
    // measured on the clock's monotonic time: the wall clock jumps when the user sets it or the
    // machine resumes from sleep.
    std::optional<std::chrono::milliseconds> m_trackingStartedAt;
    // The start waiting for the repository, if any, and a number bumped by every start and
    // stop so that a start overtaken by a stop does nothing once the repository answers.
    std::shared_ptr<PendingTrackingStart> m_pendingStart;
    quint64 m_generation = 0;
    bool m_disposed = false;

    // Nudges.
    std::optional<std::chrono::milliseconds> m_lastNudgeAt;
    std::optional<std::chrono::milliseconds> m_snoozedUntil;
    bool m_wasSessionActive = false;
    bool m_almostThereShown = false;
    bool m_encouragementShown = false;
    int m_driftNudgeCount = 0;
    std::unique_ptr<platform::Timer> m_breakTimer;
    std::optional<QString> m_lastProductiveBundleId;
    std::optional<std::chrono::milliseconds> m_untrackedFocusSince;
    bool m_warmupShown = false;
};

} // namespace pelto::tracking
