import QtQuick

// The onboarding flow of "/onboarding"; `completed` fires once, when the user is done.
Item {
    id: flow
    objectName: "onboardingFlow"

    signal completed()
}
