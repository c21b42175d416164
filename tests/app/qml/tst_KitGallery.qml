import QtQuick
import QtQuick.Layouts
import QtTest
import Pelto

// Every piece of the visual kit on one 1280×800 page over the page gradient, written to
// <build>/screens/kit-gallery.png (kit-gallery-offscreen.png on the software renderer, where
// glass has no blur or shadows), and a dialog with a snack bar to kit-dialog.png.
TestCase {
    id: testCase
    name: "KitGallery"
    width: 1280
    height: 800
    when: windowShown
    visible: true

    readonly property string suffix: Qt.platform.pluginName === "xcb" ? "" : "-" + Qt.platform.pluginName

    Component {
        id: galleryComponent

        Item {
            id: page
            width: 1280
            height: 800

            property alias loadedAvatar: loadedAvatar
            property alias dialog: dialog
            property alias snackBar: snackBar

            // What lies behind the glass: the gradient and a few bright shapes, so the blur shows.
            Item {
                id: backdrop
                anchors.fill: parent
                OstrelGradientBackground { anchors.fill: parent }
                Rectangle { x: 250; y: 60; width: 260; height: 260; radius: 130; color: OstrelColorsX.colors.orange }
                Rectangle { x: 700; y: 420; width: 300; height: 300; radius: 150; color: OstrelColorsX.colors.accentLight }
                Rectangle { x: 60; y: 520; width: 200; height: 200; radius: 40; color: OstrelColorsX.colors.success; rotation: 20 }
                Text {
                    x: 470; y: 250
                    text: "Pelto"
                    font.pixelSize: 160
                    font.bold: true
                    color: Qt.rgba(1, 1, 1, 0.55)
                }
            }

            Row {
                x: 40
                y: 40
                spacing: 32

                Column {
                    width: 340
                    spacing: 20

                    GlassCard {
                        width: parent.width
                        padding: 20
                        backdrop: backdrop
                        Column {
                            width: parent.width
                            spacing: 8
                            Text { text: "DEEP WORK"; font: OstrelTheme.accentLabel.font; color: OstrelTheme.accentLabel.color }
                            Text { text: "Glass card"; font: OstrelTheme.titleLarge.font; color: OstrelTheme.titleLarge.color }
                            Text {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: "Blur 28 over the page, the glass fill, a faint white edge and two soft shadows."
                                font: OstrelTheme.bodyMedium.font
                                color: OstrelTheme.bodyMedium.color
                            }
                        }
                    }

                    FlippableCard {
                        width: parent.width
                        title: "FOCUS SCORE"
                        backText: "How steadily you stayed on one thing today."
                        GlassCard {
                            padding: 20
                            backdrop: backdrop
                            Column {
                                spacing: 4
                                Text { text: "FOCUS SCORE"; font: OstrelTheme.sectionLabel.font; color: OstrelTheme.sectionLabel.color }
                                Text { text: "82"; font: OstrelTheme.headlineLarge.font; color: OstrelTheme.headlineLarge.color }
                                Text { text: "Front of a flippable card"; font: OstrelTheme.bodySmall.font; color: OstrelTheme.bodySmall.color }
                            }
                        }
                    }

                    FlippableCard {
                        width: parent.width
                        flipped: true
                        title: "SWITCHES"
                        backText: "Each time you moved from one app to another. Fewer switches mean longer stretches of focus."
                        GlassCard { padding: 20; Text { text: "front" } }
                    }

                    FlippableCard {
                        width: parent.width
                        flipped: true
                        backText: "A back without a title: only the text and the way back."
                        GlassCard { padding: 20; Text { text: "front" } }
                    }
                }

                GlassCard {
                    width: 440
                    padding: 24
                    backdrop: backdrop

                    Column {
                        width: parent.width
                        spacing: 14

                        Text { text: "CONTROLS"; font: OstrelTheme.sectionLabel.font; color: OstrelTheme.sectionLabel.color }
                        Row {
                            spacing: 10
                            PrimaryButton { text: "Start session" }
                            PrimaryButton { text: "Sign in"; busy: true }
                            PrimaryButton { text: "Disabled"; enabled: false }
                        }
                        Row {
                            spacing: 10
                            OutlinedButton { text: "Cancel" }
                            TextButton { text: "Forgot password?" }
                        }
                        GlassTextField { width: parent.width; placeholderText: "Email" }
                        GlassTextField { width: parent.width; text: "ana@example.com" }
                        GlassTextField {
                            id: focusedField
                            width: parent.width
                            password: true
                            text: "correct horse"
                            Component.onCompleted: forceActiveFocus()
                        }
                        Divider { width: parent.width }
                        ToggleSwitch { text: "Focus reminders"; checked: true }
                        ToggleSwitch { text: "Sounds"; checked: false }
                        Divider { width: parent.width }
                        Row {
                            spacing: 14
                            Icon { name: "timer"; color: OstrelColorsX.colors.accent }
                            Icon { name: "insights" }
                            Icon { name: "settings" }
                            Icon { name: "local_fire_department"; color: OstrelColorsX.colors.orange }
                            Icon { name: "check_circle"; color: OstrelColorsX.colors.success }
                            Spinner { color: OstrelColorsX.colors.accent; size: 22 }
                        }
                    }
                }

                GlassCard {
                    width: 340
                    padding: 24
                    backdrop: backdrop

                    Column {
                        width: parent.width
                        spacing: 16

                        Text { text: "AVATARS"; font: OstrelTheme.sectionLabel.font; color: OstrelTheme.sectionLabel.color }
                        Row {
                            spacing: 8
                            UserAvatar { id: loadedAvatar; seed: "Ana"; size: 64 }
                            UserAvatar { seed: "Ana"; size: 64; service: null }
                            UserAvatar { seed: ""; size: 48; service: null }
                            UserAvatar { seed: "élodie"; size: 40; service: null }
                            UserAvatar { seed: "🦊"; size: 40; service: null }
                        }
                        Divider { width: parent.width }
                        Text { text: "TYPE"; font: OstrelTheme.sectionLabel.font; color: OstrelTheme.sectionLabel.color }
                        Text { text: "Headline 34"; font: OstrelTheme.headlineLarge.font; color: OstrelTheme.headlineLarge.color }
                        Text { text: "Headline 26"; font: OstrelTheme.headlineMedium.font; color: OstrelTheme.headlineMedium.color }
                        Text { text: "Title 20 semibold"; font: OstrelTheme.titleLarge.font; color: OstrelTheme.titleLarge.color }
                        Text { text: "Title 16 semibold"; font: OstrelTheme.titleMedium.font; color: OstrelTheme.titleMedium.color }
                        Text { text: "Body 16 primary"; font: OstrelTheme.bodyLarge.font; color: OstrelTheme.bodyLarge.color }
                        Text { text: "Body 14 secondary"; font: OstrelTheme.bodyMedium.font; color: OstrelTheme.bodyMedium.color }
                        Text { text: "Body 12 muted"; font: OstrelTheme.bodySmall.font; color: OstrelTheme.bodySmall.color }
                        Text { text: "ACCENT LABEL"; font: OstrelTheme.accentLabel.font; color: OstrelTheme.accentLabel.color }
                    }
                }
            }

            SnackBar { id: snackBar }

            DialogFrame {
                id: dialog
                title: "End this session?"
                message: "You've been focused for 12m. Ending now keeps what you did so far; the session counts toward today's goal."
                footer: Row {
                    layoutDirection: Qt.RightToLeft
                    rightPadding: 24
                    bottomPadding: 24
                    spacing: 8
                    PrimaryButton { text: "End session" }
                    TextButton { text: "Keep going" }
                }
            }
        }
    }

    function test_gallery() {
        const page = createTemporaryObject(galleryComponent, testCase)
        tryVerify(() => page.loadedAvatar.hasPicture, 10000)
        page.snackBar.show("Session saved ✅")
        waitForRendering(page)
        const shot = grabImage(page)
        shot.save(TestScreens.path("kit-gallery" + suffix))

        page.snackBar.hide()
        page.dialog.open()
        tryVerify(() => page.dialog.opened, 5000)
        waitForRendering(page)
        grabImage(page).save(TestScreens.path("kit-dialog" + suffix))
        page.dialog.close()
    }
}
