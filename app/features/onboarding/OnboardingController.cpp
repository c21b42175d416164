#include "features/onboarding/OnboardingController.h"

#include "core/async/DetachedTask.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/Preferences.h"
#include "core/services/supabase/SupabaseService.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/platform/TrackingPlatform.h"

#include <paths/Paths.h>

#include <QDebug>
#include <QFileInfo>

#include <array>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace pelto::onboarding {

namespace {

constexpr std::array<int, 5> kGoalMinutes{30, 60, 120, 180, 240};

nlohmann::ordered_json optionalNumber(const std::optional<int> &value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

OnboardingController::OnboardingController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_clock(dependencies.clock)
    , m_preferences(dependencies.preferences)
    , m_agentBridge(dependencies.agentBridge)
    , m_trackingPlatform(dependencies.trackingPlatform)
    , m_supabase(dependencies.supabase)
    , m_profileChanged(std::move(dependencies.profileChanged))
    , m_trustFlagPath(std::move(dependencies.trustFlagPath)) {
    Q_ASSERT(m_clock);
    async::startDetached(loadState(), QStringLiteral("Ostrel: Onboarding load error"));
}

OnboardingController::~OnboardingController() {
    dispose();
}

std::optional<int> OnboardingController::dailyGoalMinutes(std::optional<int> goalIndex) {
    if (!goalIndex || *goalIndex < 0 || *goalIndex >= static_cast<int>(kGoalMinutes.size()))
        return std::nullopt;
    return kGoalMinutes[static_cast<std::size_t>(*goalIndex)];
}

void OnboardingController::publish(OnboardingState next) {
    if (m_disposed || next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

QCoro::Task<void> OnboardingController::loadState() {
    if (m_preferences && m_preferences->getBool(QLatin1String(kCompletedKey)).value_or(false)) {
        publish(m_state.copyWith(
            {.currentStep = OnboardingStep::Complete, .hasCompletedOnboarding = true}));
        co_return;
    }
    co_await checkPermissions();
}

QCoro::Task<void> OnboardingController::checkPermissions() {
    if (!m_trackingPlatform)
        co_return;
    QPointer<OnboardingController> self(this);
    bool granted = false;
    try {
        granted = co_await m_trackingPlatform->hasPermissions();
    } catch (...) {
        if (self)
            logLine(QStringLiteral("Ostrel: Permission check error: ") +
                    async::errorText(std::current_exception()));
        co_return;
    }
    if (self)
        publish(m_state.copyWith({.hasPermission = granted}));
}

void OnboardingController::nextStep() {
    if (m_state.currentStep == OnboardingStep::Complete)
        return;
    const auto next = static_cast<OnboardingStep>(static_cast<int>(m_state.currentStep) + 1);
    publish(m_state.copyWith({.currentStep = next}));
    if (next == OnboardingStep::Permission)
        startPermissionPolling();
}

void OnboardingController::nextStepFrom(OnboardingStep step) {
    if (m_state.currentStep == step)
        nextStep();
}

void OnboardingController::setDisplayName(const QString &name) {
    publish(m_state.copyWith({.displayName = name}));
    nextStep();
}

void OnboardingController::answerFocusProfile(int distraction, int goalIndex) {
    publish(m_state.copyWith({.distraction = distraction, .goalIndex = goalIndex}));
    nextStep();
}

QCoro::Task<void> OnboardingController::requestPermissionsAsync() {
    QPointer<data::AgentBridgeService> bridge = m_agentBridge;
    bool started = false;
    QString failure;
    try {
        if (!bridge)
            throw std::runtime_error("agent bridge unavailable");
        started = co_await bridge->enableAgent();
        if (!started)
            failure = QStringLiteral("the agent could not be started");
    } catch (...) {
        failure = async::errorText(std::current_exception());
    }
    if (!started)
        logLine(QStringLiteral("Ostrel: requestPermissions error: ") + failure);
}

void OnboardingController::requestPermissions() {
    async::startDetached(requestPermissionsAsync(),
                         QStringLiteral("Ostrel: requestPermissions error"));
}

void OnboardingController::completeOnboarding() {
    stopPermissionPolling();
    const bool wasComplete = m_state.hasCompletedOnboarding;
    publish(m_state.copyWith(
        {.currentStep = OnboardingStep::Complete, .hasCompletedOnboarding = true}));
    if (m_preferences) {
        m_preferences->setBool(QLatin1String(kCompletedKey), true);
        if (m_state.displayName)
            m_preferences->setString(QLatin1String(kDisplayNameKey), *m_state.displayName);
        if (m_state.distraction)
            m_preferences->setInt(QLatin1String(kDistractionKey), *m_state.distraction);
        if (m_state.goalIndex)
            m_preferences->setInt(QLatin1String(kGoalIndexKey), *m_state.goalIndex);
    }
    async::startDetached(syncProfileToBackend(),
                         QStringLiteral("Ostrel: Failed to sync onboarding profile to Supabase"));
    // A second press while the flow is still on screen must not navigate twice.
    if (!wasComplete && !m_disposed)
        emit onboardingCompleted();
}

QCoro::Task<void> OnboardingController::syncProfileToBackend() {
    QPointer<supabase::SupabaseService> gateway = m_supabase;
    if (!gateway || !gateway->isAuthenticated())
        co_return;
    QPointer<OnboardingController> self(this);
    supabase::SupabaseService::ProfileUpdate update;
    update.displayName = m_state.displayName;
    if (const auto minutes = dailyGoalMinutes(m_state.goalIndex))
        update.dailyGoalMinutes = *minutes;
    nlohmann::ordered_json answers = nlohmann::ordered_json::object();
    answers["distraction"] = optionalNumber(m_state.distraction);
    answers["goal_index"] = optionalNumber(m_state.goalIndex);
    update.quizAnswers = std::move(answers);
    ++m_pendingProfileSyncs;
    emit pendingProfileSyncsChanged();
    std::exception_ptr failure;
    try {
        co_await gateway->updateProfile(std::move(update));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        --m_pendingProfileSyncs;
        emit pendingProfileSyncsChanged();
    }
    if (failure) {
        logLine(QStringLiteral("Ostrel: Failed to sync onboarding profile to Supabase: ") +
                async::errorText(failure));
        co_return;
    }
    if (self && m_profileChanged)
        m_profileChanged();
    logLine(QStringLiteral("Ostrel: Onboarding profile synced to Supabase"));
}

void OnboardingController::resetOnboarding() {
    stopPermissionPolling();
    publish(OnboardingState());
    if (m_preferences)
        m_preferences->clear();
}

// --- permission poll -------------------------------------------------------------------------

QString OnboardingController::trustFlagPath() const {
    if (!m_trustFlagPath.isEmpty())
        return m_trustFlagPath;
    return QString::fromStdString(paths::axTrustedFlagPath());
}

bool OnboardingController::isPolling() const {
    return m_pollTimer && m_pollTimer->isActive();
}

void OnboardingController::startPermissionPolling() {
    if (m_disposed)
        return;
    if (!m_pollTimer) {
        m_pollTimer = m_clock->createTimer();
        connect(m_pollTimer.get(), &platform::Timer::timeout, this,
                &OnboardingController::pollPermissions);
    }
    m_pollTimer->stop();
    m_pollTimer->start(std::chrono::milliseconds(kPollIntervalMs), true);
    pollPermissions();
}

void OnboardingController::stopPermissionPolling() {
    if (m_pollTimer)
        m_pollTimer->stop();
    // The delayed advance belongs to the poll that armed it.
    if (m_advanceTimer)
        m_advanceTimer->stop();
}

void OnboardingController::pollPermissions() {
    if (m_state.hasPermission)
        return;
    // A file-system error reads as "not there"; the next poll tries again.
    if (!QFileInfo::exists(trustFlagPath()))
        return;
    publish(m_state.copyWith({.hasPermission = true}));
    if (m_state.currentStep != OnboardingStep::Permission)
        return;
    if (!m_advanceTimer) {
        m_advanceTimer = m_clock->createTimer();
        connect(m_advanceTimer.get(), &platform::Timer::timeout, this,
                &OnboardingController::onAdvanceDue);
    }
    m_advanceTimer->start(std::chrono::milliseconds(kAdvanceDelayMs), false);
}

void OnboardingController::onAdvanceDue() {
    // "Continue" may have advanced already.
    if (m_state.currentStep == OnboardingStep::Permission)
        nextStep();
}

void OnboardingController::dispose() {
    if (m_disposed)
        return;
    stopPermissionPolling();
    m_disposed = true;
}

} // namespace pelto::onboarding
