#include "features/onboarding/OnboardingState.h"

namespace pelto::onboarding {

OnboardingState OnboardingState::copyWith(const Changes &changes) const {
    OnboardingState next = *this;
    if (changes.currentStep)
        next.currentStep = *changes.currentStep;
    if (changes.hasCompletedOnboarding)
        next.hasCompletedOnboarding = *changes.hasCompletedOnboarding;
    if (changes.hasPermission)
        next.hasPermission = *changes.hasPermission;
    if (changes.displayName)
        next.displayName = changes.displayName;
    if (changes.distraction)
        next.distraction = changes.distraction;
    if (changes.goalIndex)
        next.goalIndex = changes.goalIndex;
    return next;
}

} // namespace pelto::onboarding
