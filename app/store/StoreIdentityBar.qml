import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Account
import Lumaro.Store
import Lumaro.Views

// The left group of a workspace's top bar: back to the Hub, the store's
// identity (its picture, its name, the user's first name) and the save state.
RowLayout {
    id: bar

    required property StoreDataProvider provider
    required property AccountView account

    spacing: 10
    AppButton {
        text: "Torna al hub"
        onClicked: bar.account.requestExit()
    }
    AbstractButton {
        id: identity
        // Narrow windows elide the store's name rather than overlap what follows.
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Accessible.role: Accessible.Button
        Accessible.name: "Impostazioni " + bar.provider.storeDisplayName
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
                    visible: bar.provider.storeAvatarUrl !== ""
                    source: bar.provider.storeAvatarUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Label {
                    anchors.centerIn: parent
                    visible: bar.provider.storeAvatarUrl === ""
                    text: "⌂"
                    font.pixelSize: 18
                    color: Theme.mutedInk
                }
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: bar.provider.storeDisplayName
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Label {
                    visible: text !== ""
                    text: bar.account.userFirstName
                    font.pixelSize: 12
                    color: Theme.mutedInk
                }
            }
        }
    }
    Label {
        visible: text !== ""
        text: bar.provider.saveStatusLabel
        readonly property bool failed: bar.provider.saveStatus === StoreStates.SaveError
        color: failed ? Theme.error : Theme.mutedInk
        Accessible.role: failed ? Accessible.AlertMessage : Accessible.StaticText
        Accessible.name: text
    }
}
