import QtQuick
import QtQuick.Layouts
import Pelto

// MILESTONES: how many of the six are reached, and the six in a horizontal list.
SectionCard {
    id: root
    objectName: "milestonesPanel"

    required property reportState pageState

    title: "MILESTONES"
    figure: pageState.view.milestonesReached
    figureName: "milestonesReached"

    ListView {
        objectName: "milestoneList"
        Layout.fillWidth: true
        Layout.preferredHeight: 180
        orientation: ListView.Horizontal
        spacing: OstrelTheme.spacingSm
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        model: root.pageState.milestones
        delegate: ReportMilestoneCard {
            required property milestoneData modelData
            width: 150
            height: 180
            milestone: modelData
        }
    }
}
