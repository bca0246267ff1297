import QtQuick
import Lumaro.Views
import Lumaro.Workspace

// The floating bottom toolbar: "Map" and "Prodotti" with a highlight that
// slides under the chosen one; with products selected in the list, the
// selection's actions slide in instead.
Rectangle {
    id: toolbar

    required property WorkspaceController workspace
    property bool reducedMotion: false

    readonly property DesktopShellState shell: toolbar.workspace.shell
    readonly property ProductListModel rows: toolbar.workspace.productList
    readonly property bool selecting: toolbar.rows.selectedCount > 0
    readonly property int motionMs: toolbar.reducedMotion ? 0 : 280

    implicitWidth: (toolbar.selecting ? selection.implicitWidth : navigation.implicitWidth) + 16
    implicitHeight: 52
    radius: 14
    color: Theme.cardBackground
    border.color: Theme.cardBorder
    clip: true
    Accessible.role: Accessible.ToolBar
    Accessible.name: toolbar.selecting ? "Azioni selezione prodotti" : "Navigazione"

    Item {
        id: navigation
        implicitWidth: tabs.implicitWidth
        width: implicitWidth
        height: parent.height
        x: 8
        y: toolbar.selecting ? -toolbar.height : 0
        opacity: toolbar.selecting ? 0 : 1
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: toolbar.motionMs; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: toolbar.motionMs } }

        Rectangle {
            id: highlight
            readonly property Item target: toolbar.shell.contentView === DesktopShellState.Piano ? mapTab : productsTab
            x: highlight.target.x
            width: highlight.target.width
            anchors.verticalCenter: parent.verticalCenter
            height: 36
            radius: 10
            color: Theme.accent
            Behavior on x { NumberAnimation { duration: toolbar.motionMs; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: toolbar.motionMs; easing.type: Easing.OutCubic } }
        }
        Row {
            id: tabs
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            ToolbarTab {
                id: mapTab
                text: "Map"
                chosen: toolbar.shell.contentView === DesktopShellState.Piano
                onClicked: toolbar.shell.setContentView(DesktopShellState.Piano)
            }
            ToolbarTab {
                id: productsTab
                text: "Prodotti"
                chosen: toolbar.shell.contentView === DesktopShellState.List
                onClicked: toolbar.shell.setContentView(DesktopShellState.List)
            }
        }
    }

    BulkActions {
        id: selection
        x: 8
        height: parent.height
        y: toolbar.selecting ? 0 : toolbar.height
        opacity: toolbar.selecting ? 1 : 0
        visible: opacity > 0
        workspace: toolbar.workspace
        Behavior on y { NumberAnimation { duration: toolbar.motionMs; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: toolbar.motionMs } }
    }
}
