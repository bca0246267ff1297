import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Workspace

// "Gestione": the workspace's options. The third item adds a department
// while the Reparti panel is open, else a product. "Devices", "Reparto" and
// "Logs" join it with their panels; until then they are not offered.
Menu {
    id: menu

    required property WorkspaceController workspace
    property bool reducedMotion: false
    readonly property DesktopShellState shell: menu.workspace.shell
    readonly property bool repartiOpen: menu.shell.catalogPanel === DesktopShellState.Repartos

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: menu.reducedMotion ? 0 : 180 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: menu.reducedMotion ? 0 : 180 } }

    MenuItem {
        text: menu.repartiOpen ? "Aggiungere reparto" : "Aggiungere prodotti"
        enabled: menu.workspace.provider.canPersist
        onTriggered: menu.repartiOpen ? menu.workspace.startAddRepartoFromMenu() : menu.workspace.addProductFromMenu()
    }
}
