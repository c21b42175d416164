#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pelto::onboarding {
Q_NAMESPACE
// The views name the steps as `Onboarding.FocusProfile`.
QML_NAMED_ELEMENT(Onboarding)

// The onboarding screens in the order they are shown; always forward by one.
enum class OnboardingStep {
    Welcome,
    EnterName,
    FocusProfile,
    Calculating,
    Permission,
    PlanReady,
    Complete
};
Q_ENUM_NS(OnboardingStep)

// One immutable snapshot of onboarding, published by OnboardingController. Changes go through
// copyWith, which keeps every field it is not given, so an answer once set is only cleared by a
// reset to the initial state.
struct OnboardingState {
    Q_GADGET
    QML_VALUE_TYPE(onboardingState)
    Q_PROPERTY(pelto::onboarding::OnboardingStep currentStep MEMBER currentStep)
    Q_PROPERTY(int stepIndex READ stepIndex)
    Q_PROPERTY(bool hasCompletedOnboarding MEMBER hasCompletedOnboarding)
    Q_PROPERTY(bool hasPermission MEMBER hasPermission)
    Q_PROPERTY(bool hasDisplayName READ hasDisplayName)
    Q_PROPERTY(QString displayName READ displayNameText)
    // -1 while not answered.
    Q_PROPERTY(int distraction READ distractionValue)
    Q_PROPERTY(int goalIndex READ goalIndexValue)
public:
    OnboardingStep currentStep = OnboardingStep::Welcome;
    bool hasCompletedOnboarding = false;
    // The agent's trust flag has been seen (or, at load, the platform reported the permission).
    bool hasPermission = false;
    std::optional<QString> displayName;
    // Index of the chosen distraction (0 to 5).
    std::optional<int> distraction;
    // Index of the chosen daily focus amount (0 to 4).
    std::optional<int> goalIndex;

    struct Changes {
        std::optional<OnboardingStep> currentStep = std::nullopt;
        std::optional<bool> hasCompletedOnboarding = std::nullopt;
        std::optional<bool> hasPermission = std::nullopt;
        std::optional<QString> displayName = std::nullopt;
        std::optional<int> distraction = std::nullopt;
        std::optional<int> goalIndex = std::nullopt;
    };
    OnboardingState copyWith(const Changes &changes) const;

    bool operator==(const OnboardingState &other) const = default;

    int stepIndex() const { return static_cast<int>(currentStep); }
    bool hasDisplayName() const { return displayName.has_value(); }
    QString displayNameText() const { return displayName.value_or(QString()); }
    int distractionValue() const { return distraction.value_or(-1); }
    int goalIndexValue() const { return goalIndex.value_or(-1); }
};

} // namespace pelto::onboarding

Q_DECLARE_METATYPE(pelto::onboarding::OnboardingState)
