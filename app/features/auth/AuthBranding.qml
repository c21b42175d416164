import QtQuick
import QtQuick.Layouts
import Pelto

// The sign-in page's left panel: the logo in its glowing frame, the product's name, tagline and
// blurb, and pills naming what it does, centred on the panel's height.
Item {
    id: brandingPanel
    objectName: "brandingPanel"

    // The logo picture; when it cannot be loaded a paw stands in.
    required property url logoSource

    ColumnLayout {
        id: branding
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: Math.max(OstrelTheme.spacingHuge,
                                     Math.min(96, brandingPanel.width * 0.12))
        width: Math.min(520, brandingPanel.width - anchors.leftMargin - OstrelTheme.spacingHuge)
        spacing: 0

        Item {
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            Layout.bottomMargin: 28

            // The accent glow: rings fading outwards around the frame.
            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    readonly property real grow: (index + 1) * 3
                    x: -grow
                    y: -grow
                    width: 80 + 2 * grow
                    height: 80 + 2 * grow
                    radius: 22 + grow
                    color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent,
                                                     0.12 - index * 0.018)
                }
            }
            Rectangle {
                id: logoFrame
                objectName: "logoFrame"
                anchors.fill: parent
                radius: 22
                color: OstrelColorsX.colors.surface
                border.width: 1
                border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.6)
                clip: true

                Image {
                    id: logo
                    objectName: "logoImage"
                    anchors.fill: parent
                    source: brandingPanel.logoSource
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    mipmap: true
                    visible: status === Image.Ready
                    Accessible.name: "Pelto logo"
                }
                Icon {
                    objectName: "logoFallback"
                    anchors.centerIn: parent
                    visible: logo.status !== Image.Ready
                    name: "pets"
                    size: 44
                    color: OstrelColorsX.colors.accentLight
                }
            }
        }

        Text {
            objectName: "productName"
            text: "Pelto"
            font.family: OstrelTheme.brandFontFamily
            font.pixelSize: OstrelTheme.fontHeroLarge
            font.weight: Font.ExtraBold
            font.letterSpacing: -1.5
            color: OstrelColorsX.colors.textPrimary
        }
        Text {
            objectName: "productTagline"
            Layout.topMargin: OstrelTheme.spacingXs
            text: "Chief Focus Officer"
            font.pixelSize: OstrelTheme.fontTitle
            font.weight: Font.DemiBold
            color: OstrelColorsX.colors.accentLight
        }
        Text {
            objectName: "productBlurb"
            Layout.topMargin: OstrelTheme.spacingXl
            Layout.fillWidth: true
            text: "Your AI-powered focus guardian.\nTrack deep work. Block distractions.\nBuild unbreakable habits."
            wrapMode: Text.WordWrap
            lineHeight: 1.35
            font.pixelSize: OstrelTheme.fontSubtitle
            color: OstrelColorsX.colors.textSecondary
        }
        Flow {
            objectName: "infoPills"
            Layout.topMargin: OstrelTheme.spacingHuge
            Layout.fillWidth: true
            spacing: OstrelTheme.spacingSm

            AuthInfoPill { icon: "timer"; label: "Deep Work Tracking" }
            AuthInfoPill { icon: "shield"; label: "App Blocking" }
            AuthInfoPill { icon: "insights"; label: "AI Insights" }
            AuthInfoPill { icon: "devices"; label: "Cross-Device Sync" }
        }
    }
}
