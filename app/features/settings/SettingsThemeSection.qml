import QtQuick
import Pelto

// The settings' "Theme": the wallpapers of the catalogue as tiles, the selected one outlined.
// Choosing a tile hands its key to the settings controller.
SettingsSection {
    id: section

    required property SettingsController controller
    // The key of the wallpaper shown now.
    required property string selectedWallpaper

    title: "Theme"

    Column {
        width: parent.width
        spacing: OstrelTheme.spacingM

        Text {
            leftPadding: OstrelTheme.spacingXs
            topPadding: OstrelTheme.spacingXxs
            text: "Background"
            font: OstrelTheme.titleMedium.font
            color: OstrelColorsX.colors.textPrimary
        }

        Flow {
            objectName: "wallpaperPicker"
            width: parent.width
            spacing: OstrelTheme.spacingM

            Repeater {
                model: Wallpapers.all

                WallpaperTile {
                    id: wallpaperTile
                    required property var modelData
                    objectName: "wallpaperTile:" + wallpaperTile.modelData.key
                    key: wallpaperTile.modelData.key
                    name: wallpaperTile.modelData.name
                    preview: wallpaperTile.modelData.previewUrl
                    // Qt 6.4's linter does not see the file's ids inside a delegate.
                    // qmllint disable unqualified
                    selected: section.selectedWallpaper === wallpaperTile.key
                    onChosen: section.controller.selectWallpaper(wallpaperTile.key)
                    // qmllint enable unqualified
                }
            }
        }
    }
}
