import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Account
import Lumaro.Store
import Lumaro.Views

// The open store's workspace: the top bar's left group (back, identity, save
// state) and the store's catalogue size.
Rectangle {
    id: workspace

    required property StoreDataProvider provider
    required property AccountView account
    readonly property bool compact: width <= 1180 || height <= 900

    color: Theme.cardBackground

    StoreIdentityBar {
        anchors {
            top: parent.top; left: parent.left
            topMargin: workspace.compact ? 8 : 12
            leftMargin: workspace.compact ? 12 : 16
        }
        provider: workspace.provider
        account: workspace.account
    }

    Label {
        anchors.centerIn: parent
        text: workspace.provider.productCountText
        font.pixelSize: 20
        color: Theme.mutedInk
        Accessible.name: text
    }
}
