import QtQuick
import Lumaro.Account
import Lumaro.Views
import Lumaro.Workspace

// The open store on a desktop-sized window: the map or the product list,
// the floating top bar and bottom toolbar over them, and the dialogs the
// workspace opens. It holds no rules: the layout's state is the shell
// state's, every action the workspace controller's.
Rectangle {
    id: shell

    required property WorkspaceController workspace
    required property AccountView account
    property bool reducedMotion: false

    readonly property DesktopShellState layout: shell.workspace.shell
    readonly property bool compact: width <= 1180 || height <= 900
    readonly property bool onList: shell.layout.contentView === DesktopShellState.List
    readonly property int transitionMs: shell.reducedMotion ? 0 : shell.layout.transitionMs

    color: Theme.pageBackground

    // The two content layers: the leaving one fades and slides 40 px away,
    // the entering one arrives; only the shown one takes input.
    StoreStage {
        id: stage
        width: parent.width
        height: parent.height
        workspace: shell.workspace
        enabled: !shell.onList
        opacity: shell.onList ? 0 : 1
        y: shell.onList ? -40 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: shell.transitionMs; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: shell.transitionMs; easing.type: Easing.OutCubic } }
    }
    ProductListView {
        id: list
        width: parent.width
        height: parent.height - 88
        workspace: shell.workspace
        rows: shell.workspace.productList
        enabled: shell.onList
        opacity: shell.onList ? 1 : 0
        y: shell.onList ? 0 : 40
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: shell.transitionMs; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: shell.transitionMs; easing.type: Easing.OutCubic } }
    }

    TopBar {
        anchors {
            top: parent.top; left: parent.left; right: parent.right
            topMargin: shell.compact ? 8 : 12
            leftMargin: shell.compact ? 12 : 16
            rightMargin: shell.compact ? 12 : 16
        }
        workspace: shell.workspace
        account: shell.account
        compact: shell.compact
        onMenuRequested: anchor => {
            options.parent = anchor
            options.y = anchor.height + 6
            options.x = anchor.width - options.width
            options.open()
        }
    }

    ListToolbar {
        anchors {
            horizontalCenter: parent.horizontalCenter
            bottom: parent.bottom
            bottomMargin: shell.compact ? 12 : 16
        }
        width: implicitWidth
        workspace: shell.workspace
        reducedMotion: shell.reducedMotion
        visible: !(shell.layout.zoneOpen && shell.workspace.productList.selectedCount === 0)
    }

    OpzioniMenu {
        id: options
        workspace: shell.workspace
        reducedMotion: shell.reducedMotion
    }

    ProductDialogView { dialog: shell.workspace.addProductDialog }
    ProductDialogView { dialog: shell.workspace.editProductDialog }
    DeleteProductsDialog { catalog: shell.workspace.catalog }
}
