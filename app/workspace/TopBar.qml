import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Account
import Lumaro.Store
import Lumaro.Views
import Lumaro.Workspace

// The workspace's floating top bar: the store's identity on the left; the
// Base Station badge, "Gestione", "Nuovi Prezzi" and the queue button on the
// right. Each icon-like button shows its label as a tooltip.
Item {
    id: bar

    required property WorkspaceController workspace
    required property AccountView account
    required property bool compact
    signal menuRequested(Item anchor)

    readonly property DesktopShellState shell: bar.workspace.shell

    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight)

    StoreIdentityBar {
        id: left
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        width: Math.min(implicitWidth, bar.width - right.implicitWidth - 16)
        provider: bar.workspace.provider
        account: bar.account
    }

    RowLayout {
        id: right
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 8

        Label {
            visible: text !== ""
            text: bar.shell.baseStationBadge
            color: Theme.mutedInk
            font.pixelSize: 13
            Accessible.name: text
        }
        AppButton {
            id: gestione
            text: "Gestione"
            onClicked: bar.menuRequested(gestione)
        }
        AppButton {
            text: bar.workspace.ultimiCambi.buttonText
            checkable: true
            checked: bar.workspace.ultimiCambi.ultimiCambiMode
            highlighted: checked
            ToolTip.visible: hovered
            ToolTip.text: text
            onClicked: bar.workspace.ultimiCambi.toggleUltimiCambiMode()
            Rectangle {
                visible: bar.workspace.ultimiCambi.ultimiCambiBadgeCount > 0
                anchors { top: parent.top; right: parent.right; margins: 4 }
                width: 8; height: 8; radius: 4
                color: Theme.accent
                border.color: Theme.cardBackground
            }
        }
        // It opens the queue panel, which is not built yet: until then it only counts.
        AppButton {
            text: bar.shell.cambiaTagsLabel
            enabled: false
            highlighted: bar.shell.queuedCount > 0
        }
    }
}
