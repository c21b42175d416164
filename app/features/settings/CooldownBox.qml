import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The nudge cooldown as a drop-down of 15, 30, 60 and 120 seconds, shown as "15s" and so on. A
// value outside those (one pulled from another device) is listed too, in its place by size, so
// the box always shows what is in force. `chosen` fires only for a pick by the user.
ComboBox {
    id: box

    property int seconds: 30
    property bool overVideo: true

    signal chosen(int seconds)

    readonly property var choices: {
        const base = [15, 30, 60, 120]
        if (base.indexOf(box.seconds) < 0) {
            base.push(box.seconds)
            base.sort((a, b) => a - b)
        }
        return base
    }

    function label(value: int): string {
        return value + "s"
    }

    model: choices
    displayText: label(seconds)
    currentIndex: choices.indexOf(seconds)
    implicitWidth: 96
    implicitHeight: 34
    font.pixelSize: OstrelTheme.fontLabel
    Accessible.name: "Nudge cooldown"

    onActivated: index => {
        box.chosen(box.choices[index])
        // A pick sets the index itself; the shown value stays the controller's.
        box.currentIndex = Qt.binding(() => box.choices.indexOf(box.seconds))
    }

    contentItem: Text {
        leftPadding: OstrelTheme.spacingM
        rightPadding: box.indicator.width + 4
        text: box.displayText
        font: box.font
        color: OstrelColorsX.colors.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Icon {
        x: box.width - width - 6
        y: (box.height - height) / 2
        name: "expand_more"
        size: 18
        color: OstrelColorsX.colors.textSecondary
    }

    background: Rectangle {
        radius: OstrelTheme.buttonRadius
        color: box.overVideo ? OstrelTheme.whiteAt(box.hovered ? 0.10 : 0.06) : OstrelTheme.cardColor
        border.width: 1
        border.color: box.visualFocus ? OstrelColorsX.colors.accent
                    : box.overVideo ? OstrelTheme.whiteAt(0.10) : OstrelColorsX.colors.border
    }

    // Qt 6.4's qmllint does not see `box` from a delegate with required properties, though the
    // engine resolves it.
    // qmllint disable unqualified
    delegate: ItemDelegate {
        id: option
        required property int index
        required property int modelData
        objectName: "cooldownOption:" + option.modelData
        width: ListView.view ? ListView.view.width : box.width
        height: 32
        highlighted: box.highlightedIndex === option.index
        contentItem: Text {
            text: box.label(option.modelData)
            font: box.font
            color: option.modelData === box.seconds ? OstrelColorsX.colors.accentLight
                                                    : OstrelColorsX.colors.textPrimary
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: option.highlighted ? OstrelTheme.whiteAt(0.08) : "transparent"
        }
    }
    // qmllint enable unqualified

    popup: Popup {
        y: box.height + 4
        width: box.width
        padding: OstrelTheme.spacingXs
        implicitHeight: contentItem.implicitHeight + 8

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            // qmllint disable type
            model: box.popup.visible ? box.delegateModel : null
            // qmllint enable type
            currentIndex: box.highlightedIndex
        }

        background: Rectangle {
            radius: OstrelTheme.buttonRadius
            color: OstrelColorsX.colors.surface
            border.width: 1
            border.color: OstrelColorsX.colors.border
        }
    }
}
