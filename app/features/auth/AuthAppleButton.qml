import QtQuick
import QtQuick.Controls.Basic
import Pelto

// "Sign in with Apple": the provider's mark and its label in black on a white button, faded while
// disabled.
Button {
    id: appleButton
    objectName: "appleButton"

    implicitHeight: 48
    text: "Sign in with Apple"
    Accessible.name: text

    contentItem: Item {
        implicitHeight: 20
        Row {
            anchors.centerIn: parent
            spacing: OstrelTheme.spacingSm
            AuthAppleLogo {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: appleButton.text
                font.pixelSize: OstrelTheme.fontBodyLarge
                font.weight: Font.DemiBold
                color: OstrelTheme.black
            }
        }
    }
    background: Rectangle {
        radius: OstrelTheme.buttonRadius
        color: appleButton.down ? OstrelTheme.lightButtonPressed : OstrelTheme.white
        opacity: appleButton.enabled ? 1 : 0.6
    }
}
