#pragma once

#include "features/onboarding/OnboardingState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Preferences;
class Timer;
} // namespace pelto::platform
namespace pelto::data {
class AgentBridgeService;
class TrackingPlatform;
} // namespace pelto::data
namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::onboarding {

// Owns onboarding on this installation: the step, the answers, the agent consent and the poll
// for the agent's trust flag. Completion is recorded only in the preferences (so a fresh
// installation or a reset shows onboarding again) and the answers go to the backend profile.
// Lives for the run on the UI thread; its poll and its delayed advance are timers of the Clock
// that it owns, so neither outlives it.
class OnboardingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The onboarding controller comes from the registry.")
    Q_PROPERTY(pelto::onboarding::OnboardingState state READ state NOTIFY stateChanged)
    // Profile uploads still on their way; the App (or a test) may wait for them before it ends.
    Q_PROPERTY(int pendingProfileSyncs READ pendingProfileSyncs NOTIFY pendingProfileSyncsChanged)
public:
    struct Dependencies {
        // Required.
        platform::Clock *clock = nullptr;
        // The rest may be null. Without preferences nothing is read or written; without the
        // agent bridge consent fails (logged); without the tracking platform the permission is
        // not asked at load; without the gateway no profile is sent.
        platform::Preferences *preferences = nullptr;
        data::AgentBridgeService *agentBridge = nullptr;
        data::TrackingPlatform *trackingPlatform = nullptr;
        supabase::SupabaseService *supabase = nullptr;
        // Called after the profile reached the backend, so that it is fetched again.
        std::function<void()> profileChanged = {};
        // The agent's trust flag; empty: the agent folder of the current environment, looked up
        // at each poll.
        QString trustFlagPath = {};
    };

    static constexpr auto kCompletedKey = "onboarding_completed";
    static constexpr auto kDisplayNameKey = "onboarding_display_name";
    static constexpr auto kDistractionKey = "onboarding_distraction";
    static constexpr auto kGoalIndexKey = "onboarding_goal_index";
    static constexpr int kPollIntervalMs = 2000;
    static constexpr int kAdvanceDelayMs = 1200;

    explicit OnboardingController(Dependencies dependencies, QObject *parent = nullptr);
    ~OnboardingController() override;

    const OnboardingState &state() const { return m_state; }
    int pendingProfileSyncs() const { return m_pendingProfileSyncs; }

    // Daily goal minutes for a goal index; none outside 0..4.
    static std::optional<int> dailyGoalMinutes(std::optional<int> goalIndex);

    // Finishes when the stored completion and the permission check have been read.
    QCoro::Task<void> loadState();
    // Records consent and installs and starts the agent; failures are logged.
    QCoro::Task<void> requestPermissionsAsync();
    QCoro::Task<void> syncProfileToBackend();

    Q_INVOKABLE void nextStep();
    // nextStep, only while the flow is still on `step`: a screen that is fading out, pressed
    // twice or rebuilt cannot move the flow on a second time.
    Q_INVOKABLE void nextStepFrom(pelto::onboarding::OnboardingStep step);
    Q_INVOKABLE void setDisplayName(const QString &name);
    Q_INVOKABLE void answerFocusProfile(int distraction, int goalIndex);
    Q_INVOKABLE void requestPermissions();
    Q_INVOKABLE void completeOnboarding();
    Q_INVOKABLE void resetOnboarding();

    bool isPolling() const;
    // The clock of the poll and of the screens' timed pauses.
    platform::Clock *clock() const { return m_clock; }
    // Stops the poll and the delayed advance; the controller does nothing afterwards.
    void dispose();

signals:
    void stateChanged();
    void pendingProfileSyncsChanged();
    // Once per completion by the person (not for an installation that was already complete at
    // load): the flow leaves for the home page on it.
    void onboardingCompleted();

private:
    void publish(OnboardingState next);
    QCoro::Task<void> checkPermissions();
    void startPermissionPolling();
    void stopPermissionPolling();
    void pollPermissions();
    void onAdvanceDue();
    QString trustFlagPath() const;

    platform::Clock *m_clock;
    QPointer<platform::Preferences> m_preferences;
    QPointer<data::AgentBridgeService> m_agentBridge;
    data::TrackingPlatform *m_trackingPlatform;
    QPointer<supabase::SupabaseService> m_supabase;
    std::function<void()> m_profileChanged;
    QString m_trustFlagPath;

    OnboardingState m_state;
    std::unique_ptr<platform::Timer> m_pollTimer;
    std::unique_ptr<platform::Timer> m_advanceTimer;
    bool m_disposed = false;
    int m_pendingProfileSyncs = 0;
};

} // namespace pelto::onboarding
