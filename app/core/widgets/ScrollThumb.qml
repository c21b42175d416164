import QtQuick
import Pelto

// A page's own scroll thumb, 3 wide, over the right edge of `flickable` (a sibling): a faint
// track with a 40-high thumb at the scroll position, dimmer once at the end. The platform's bar
// is not shown. With `namePrefix` "settings" the track is "settingsThumbTrack" and the thumb
// "settingsThumb".
Rectangle {
    id: track

    property Flickable flickable: null
    property string namePrefix: ""
    property real trackOpacity: 0.15
    // 0 at the top .. 1 at the end; 0 while everything fits.
    readonly property real fraction: {
        if (!flickable)
            return 0
        const extent = flickable.contentHeight - flickable.height
        return extent > 0 ? Math.max(0, Math.min(1, flickable.contentY / extent)) : 0
    }

    objectName: namePrefix + "ThumbTrack"
    anchors.right: flickable ? flickable.right : undefined
    anchors.rightMargin: 4
    y: flickable ? flickable.y + 12 : 0
    width: 3
    height: flickable ? Math.max(0, flickable.height - 24) : 0
    radius: 1.5
    color: OstrelColorsX.withOpacity(OstrelColorsX.colors.border, track.trackOpacity)

    Rectangle {
        objectName: track.namePrefix + "Thumb"
        width: 3
        height: 40
        radius: 1.5
        y: track.fraction * Math.max(0, track.height - 40)
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent,
                                         track.fraction >= 1 ? 0.2 : 0.5)
    }
}
