import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelto

// Step 1 of 3: the name the App greets the user with. Return and "Continue" both go on, with
// the name trimmed; a blank name does nothing and keeps the focus in the field. A focus scope,
// so that the field holds the focus the switcher gives the screen.
FocusScope {
    id: screen
    objectName: "enterNameScreen"

    property int step: 1
    property int totalSteps: 3

    signal continueWith(string name)

    function handleContinue() {
        const trimmed = field.text.trim()
        if (trimmed.length > 0)
            screen.continueWith(trimmed)
        else
            field.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StepProgressBar {
            Layout.fillWidth: true
            step: screen.step
            totalSteps: screen.totalSteps
        }

        Item { Layout.fillHeight: true }

        Text {
            Layout.fillWidth: true
            text: "What should we call you?"
            font: OstrelTheme.headlineMedium.font
            color: OstrelTheme.headlineMedium.color
            wrapMode: Text.WordWrap
        }

        Text {
            Layout.topMargin: 8
            Layout.fillWidth: true
            text: "Personalizes your Pelto experience"
            font: OstrelTheme.bodyMedium.font
            color: OstrelTheme.bodyMedium.color
            wrapMode: Text.WordWrap
        }

        Text {
            Layout.topMargin: 32
            text: "Your name"
            font: OstrelTheme.sectionLabel.font
            color: OstrelTheme.sectionLabel.color
        }

        TextField {
            id: field
            objectName: "nameField"
            // Typing can start at once.
            focus: true
            Layout.topMargin: 8
            Layout.fillWidth: true
            placeholderText: "Enter your name"
            placeholderTextColor: OstrelColorsX.colors.textMuted
            color: OstrelColorsX.colors.textPrimary
            selectionColor: OstrelColorsX.colors.accent
            selectedTextColor: OstrelTheme.white
            font: OstrelTheme.bodyLarge.font
            leftPadding: OstrelTheme.spacingL
            rightPadding: OstrelTheme.spacingL
            topPadding: OstrelTheme.spacingMl
            bottomPadding: OstrelTheme.spacingMl
            Accessible.name: "Your name"
            onAccepted: screen.handleContinue()
            background: Rectangle {
                radius: OstrelTheme.radiusM
                color: OstrelTheme.whiteAt(0.05)
                border.width: field.activeFocus ? 1.5 : 1
                border.color: field.activeFocus ? OstrelColorsX.colors.accent
                                                : OstrelColorsX.colors.border
            }
        }

        Item { Layout.fillHeight: true }

        OnboardingButton {
            objectName: "continueButton"
            Layout.fillWidth: true
            text: "Continue"
            onClicked: screen.handleContinue()
        }
    }
}
