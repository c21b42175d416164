import QtQuick
import QtTest
import Pelto

// The shared views' behaviour: flipping cards, the avatar's fallback and picture, the busy
// button, the switch and the password field.
ViewTestCase {
    id: testCase
    name: "Kit"
    width: 800
    height: 600
    when: windowShown
    visible: true

    Component {
        id: flippable
        FlippableCard {
            width: 320
            title: "FOCUS SCORE"
            backText: "How steadily you stayed on one thing today."
            GlassCard {
                padding: 20
                Text { text: "Front"; color: "white" }
            }
        }
    }

    Component {
        id: avatar
        UserAvatar {}
    }

    Component {
        id: busyButton
        PrimaryButton { text: "Sign in" }
    }

    Component {
        id: toggleSwitch
        ToggleSwitch {}
    }

    Component {
        id: passwordField
        GlassTextField { password: true }
    }

    SignalSpy {
        id: clicks
        signalName: "clicked"
    }

    Component {
        id: buttonVariants
        Column {
            property alias primary: primary
            property alias outlined: outlined
            property alias quiet: quiet
            property alias danger: danger
            property alias dangerText: dangerText
            PrimaryButton { id: primary; text: "Primary" }
            OutlinedButton { id: outlined; text: "Outlined" }
            TextButton { id: quiet; text: "Quiet" }
            DangerButton { id: danger; text: "Danger" }
            DangerTextButton { id: dangerText; text: "Delete" }
        }
    }

    function test_buttonVariantsShareOneBody_data() {
        return [
            { tag: "primary", name: "primary", key: Qt.Key_Return },
            { tag: "outlined", name: "outlined", key: Qt.Key_Enter },
            { tag: "text", name: "quiet", key: Qt.Key_Space },
            { tag: "danger", name: "danger", key: Qt.Key_Return },
            { tag: "danger text", name: "dangerText", key: Qt.Key_Enter },
        ]
    }

    // Each variant is pressed from the keyboard once focused, takes no press while disabled, and
    // is named for assistive tools by its label.
    function test_buttonVariantsShareOneBody(data) {
        const column = createTemporaryObject(buttonVariants, testCase)
        const button = column[data.name]
        compare(button.Accessible.role, Accessible.Button)
        compare(button.Accessible.name, button.text)
        clicks.clear()
        clicks.target = button
        button.forceActiveFocus()
        keyClick(data.key)
        compare(clicks.count, 1)
        click(button)
        compare(clicks.count, 2)
        button.enabled = false
        keyClick(data.key)
        click(button)
        compare(clicks.count, 2)
    }

    function test_flipsAtOnceBothWays() {
        const card = createTemporaryObject(flippable, testCase)
        verify(!card.flipped)
        const front = findChild(card, "flipFront")
        const back = findChild(card, "flipBack")
        verify(front.visible)
        verify(!back.visible)
        click(findChild(card, "flipBadge"))
        verify(card.flipped)
        verify(!front.visible)
        verify(back.visible)
        compare(findChild(card, "flipTitle").visible, true)
        compare(findChild(card, "flipHint").text, "tap to go back")
        compare(card.height, back.height)
        click(back, 10, 10)
        verify(!card.flipped)
        verify(front.visible)
    }

    function test_emptyTitleShowsNoTitleLine() {
        const card = createTemporaryObject(flippable, testCase, { title: "" })
        card.flip()
        verify(!findChild(card, "flipTitle").visible)
        verify(findChild(card, "flipText").visible)
        verify(findChild(card, "flipHint").visible)
    }

    function test_avatarFallback_data() {
        return [
            { tag: "name", seed: "ana", initial: "A" },
            { tag: "empty seed", seed: "", initial: "?" },
            { tag: "accented", seed: "élodie", initial: "É" },
            { tag: "emoji", seed: "🦊 fox", initial: "🦊" }
        ]
    }

    // With no service there is never a picture: the accent circle and the initial stay.
    function test_avatarFallback(data) {
        const view = createTemporaryObject(avatar, testCase, { seed: data.seed, size: 50,
                                                               service: null })
        const fallback = findChild(view, "avatarFallback")
        verify(fallback.visible)
        compare(fallback.color, Qt.color("#635BD4"))
        const initial = findChild(view, "avatarInitial")
        compare(initial.text, data.initial)
        compare(initial.font.pixelSize, 22)
        compare(initial.color, Qt.color("white"))
        verify(!findChild(view, "avatarPicture").visible)
    }

    // The App's own service, over this run's devbackend, draws the picture.
    function test_avatarPictureReplacesTheInitial() {
        const view = createTemporaryObject(avatar, testCase, { seed: "Ana Kit", size: 48 })
        tryVerify(() => view.hasPicture, 10000)
        verify(findChild(view, "avatarPicture").visible)
        verify(findChild(view, "avatarPicture").valid)
        verify(!findChild(view, "avatarFallback").visible)
    }

    function test_busyButtonShowsSpinnerAndTakesNoPress() {
        const button = createTemporaryObject(busyButton, testCase)
        clicks.clear()
        clicks.target = button
        const idleWidth = button.width
        click(button)
        compare(clicks.count, 1)
        button.busy = true
        verify(findChild(button, "buttonSpinner").visible)
        compare(button.contentItem.opacity, 0)
        compare(button.width, idleWidth)
        click(button)
        compare(clicks.count, 1)
        button.busy = false
        click(button)
        compare(clicks.count, 2)
    }

    function test_passwordShowsDots() {
        const field = createTemporaryObject(passwordField, testCase)
        field.text = "abcde"
        compare(field.displayText, "•••••")
        field.password = false
        compare(field.displayText, "abcde")
    }

    // Both states in the theme's switch colours; the track has no outline in either.
    function test_switchColours_data() {
        return [
            { tag: "on", checked: true, track: OstrelTheme.switchTrackOn,
              thumb: OstrelTheme.switchThumbOn },
            { tag: "off", checked: false, track: OstrelTheme.switchTrackOff,
              thumb: OstrelTheme.switchThumbOff },
        ]
    }

    function test_switchColours(data) {
        const control = createTemporaryObject(toggleSwitch, testCase, { checked: data.checked })
        const track = control.indicator
        verify(Qt.colorEqual(track.color, data.track), track.color)
        verify(track.border.width === 0 || track.border.color.a === 0,
               "outline " + track.border.width + " " + track.border.color)
        verify(Qt.colorEqual(findChild(control, "switchThumb").color, data.thumb))
    }
}
