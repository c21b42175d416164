import QtQuick
import QtQuick.Layouts
import Pelto

// The pause before the permission step: an orange bar that fills, eased, over 2.5 seconds on
// the onboarding clock, then `finished` once. It has no control.
Item {
    id: screen
    objectName: "calculatingScreen"

    required property OnboardingController controller
    readonly property real progress: pause.progress

    signal finished()

    CalculatingProgress {
        id: pause
        controller: screen.controller
        onCompleted: screen.finished()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width, 460)
        spacing: 0

        Text {
            Layout.fillWidth: true
            text: "Analyzing your focus profile..."
            font: OstrelTheme.headlineMedium.font
            color: OstrelTheme.headlineMedium.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Text {
            Layout.topMargin: 10
            Layout.fillWidth: true
            text: "Pelto is building your personalized plan"
            font: OstrelTheme.bodyMedium.font
            color: OstrelTheme.bodyMedium.color
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Item {
            Layout.topMargin: 32
            Layout.fillWidth: true
            implicitHeight: 6

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: OstrelTheme.whiteAt(0.08)
            }

            Rectangle {
                objectName: "calculatingFill"
                width: parent.width * pause.progress
                height: parent.height
                radius: height / 2
                color: OstrelColorsX.colors.orange
            }
        }
    }
}
