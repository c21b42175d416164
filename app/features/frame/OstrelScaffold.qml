import QtQuick
import Pelto

// The app frame around the four framed pages: the wallpaper video under its veil, the frosted
// sidebar on the left and the page of the location to its right. The sidebar narrows to an
// icon rail when the host's toggle asks for it and for as long as a deep-work session runs.
Item {
    id: frame
    objectName: "ostrelScaffold"

    property string location: "/home"

    signal navigate(string path)

    // Reading the session controller here creates it: from the first frame on it follows the
    // menu bar's actions. Whoever makes the frame may hand in other controllers.
    property DeepSessionController sessions: Registry.deepSessionController
    // Read only while the sidebar shows expanded: its first expanded view makes the update
    // controller, and the collapsed rail, which has no banner, needs none.
    property UpdateController updateController: frame.collapsed ? null
                                                                : Registry.updateController
    readonly property bool sessionActive: sessions !== null && sessions.state.isActive
    readonly property bool collapsed: SidebarFormat.collapsed(Registry.sidebarCollapsed.value,
                                                              sessionActive)
    readonly property string userName: Registry.userDisplayName.value

    // What the frosted panels blur: the wallpaper and its veil.
    Item {
        id: wallpaperLayer
        anchors.fill: parent
        // Read by the glass over it (BackdropBlurs.moving).
        readonly property bool moving: wallpaper.moving

        VideoBackground {
            id: wallpaper
            anchors.fill: parent
            variant: "frame"
            veil: true
        }
    }

    Item {
        id: panel
        objectName: "sidebarPanel"
        width: SidebarFormat.panelWidth(frame.collapsed)
        height: parent.height
        Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

        FrostedPanel {
            visible: panel.width >= 40
            x: OstrelTheme.spacingM
            y: 48
            width: panel.width - OstrelTheme.spacingM
            height: panel.height - 68
            backdrop: wallpaperLayer

            OstrelSidebar {
                anchors.fill: parent
                location: frame.location
                collapsed: frame.collapsed
                updateController: frame.updateController
                userName: frame.userName
                onNavigate: path => frame.navigate(path)
            }
        }
    }

    Item {
        id: pageColumn
        anchors.left: panel.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 28
        anchors.bottom: parent.bottom

        // The page of the location, by URL: a page named here by type would be compiled, with
        // everything it uses, when the frame is, although only one of them shows at a time.
        Loader {
            id: page
            objectName: "framePage"
            anchors.fill: parent

            readonly property string file: page.fileOf(frame.location)

            function fileOf(location: string): string {
                switch (location) {
                case "/home":
                    return "../home/HomePage.qml"
                case "/report":
                    return "../report/ReportPageV4.qml"
                case "/settings":
                    return "../settings/SettingsPage.qml"
                case "/dashboard":
                    return "../dashboard/DashboardPage.qml"
                }
                return ""
            }
            function load() {
                if (page.file === "")
                    page.sourceComponent = placeholderPage
                else
                    page.setSource(page.file, { backdrop: wallpaperLayer })
            }

            onFileChanged: load()
            Component.onCompleted: load()
        }
    }

    // Any other location shows an empty page.
    Component {
        id: placeholderPage
        Item {
            objectName: "placeholderPage"
        }
    }
}
