import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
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

    RowLayout {
        id: topBar
        anchors {
            top: parent.top; left: parent.left
            topMargin: workspace.compact ? 8 : 12
            leftMargin: workspace.compact ? 12 : 16
        }
        spacing: 10

        AppButton {
            text: "Torna al hub"
            onClicked: workspace.account.requestExit()
        }
        AbstractButton {
            id: identity
            Accessible.role: Accessible.Button
            Accessible.name: "Impostazioni " + workspace.provider.storeDisplayName
            leftPadding: 8
            rightPadding: 8
            topPadding: 4
            bottomPadding: 4
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            background: Rectangle { radius: 10; color: identity.hovered ? Theme.controlHovered : "transparent" }
            contentItem: RowLayout {
                spacing: 8
                Rectangle {
                    Layout.preferredWidth: 32; Layout.preferredHeight: 32
                    radius: 8
                    color: Theme.pictureBackground
                    clip: true
                    Image {
                        anchors.fill: parent
                        visible: workspace.provider.storeAvatarUrl !== ""
                        source: workspace.provider.storeAvatarUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: workspace.provider.storeAvatarUrl === ""
                        text: "⌂"
                        font.pixelSize: 18
                        color: Theme.mutedInk
                    }
                }
                ColumnLayout {
                    spacing: 0
                    Label {
                        text: workspace.provider.storeDisplayName
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.ink
                    }
                    Label {
                        visible: text !== ""
                        text: workspace.account.userFirstName
                        font.pixelSize: 12
                        color: Theme.mutedInk
                    }
                }
            }
        }
        Label {
            visible: text !== ""
            text: workspace.provider.saveStatusLabel
            readonly property bool failed: workspace.provider.saveStatus === StoreStates.SaveError
            color: failed ? Theme.error : Theme.mutedInk
            Accessible.role: failed ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
        }
    }

    Label {
        anchors.centerIn: parent
        text: workspace.provider.productCountText
        font.pixelSize: 20
        color: Theme.mutedInk
        Accessible.name: text
    }
}
