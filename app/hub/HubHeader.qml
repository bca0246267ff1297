import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Hub
import Lumaro.Views

// The brand, the version pill and the user's picture.
Item {
    id: header

    required property HubScreen hub
    property bool settingsAvailable: false
    signal openSettingsRequested(string tab)

    height: 40

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Label {
            anchors.verticalCenter: parent.verticalCenter
            height: 22
            verticalAlignment: Text.AlignVCenter
            text: "Lumaro"
            color: Theme.hubInk
            font.family: Theme.brandFont
            font.pixelSize: 24
            font.bold: true
            Accessible.name: "Lumaro"
            Accessible.ignored: !header.hub.interactive
        }

        Button {
            id: versionPill
            anchors.verticalCenter: parent.verticalCenter
            text: header.hub.versionTag
            padding: 0
            leftPadding: 10
            rightPadding: 10
            topPadding: 3
            bottomPadding: 3
            font.pixelSize: 12
            hoverEnabled: true
            enabled: header.settingsAvailable
            Accessible.name: "Apri novità app"
            Accessible.ignored: !header.hub.interactive
            contentItem: Label {
                text: versionPill.text
                font: versionPill.font
                color: Theme.hubInk
            }
            background: Rectangle {
                radius: height / 2
                color: versionPill.hovered ? Theme.hubControl : "transparent"
                border.color: Theme.hubOutline
            }
            onClicked: header.openSettingsRequested("aggiornamenti")
        }
    }

    AbstractButton {
        id: accountButton
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: 40
        height: 40
        padding: 2
        hoverEnabled: true
        enabled: header.settingsAvailable
        Accessible.name: "My Account"
        Accessible.role: Accessible.Button
        Accessible.ignored: !header.hub.interactive
        background: Rectangle {
            radius: 20
            color: Theme.hubControlRaised
            border.color: accountButton.hovered ? Theme.hubRingHovered : Theme.hubRing
            border.width: 2
        }
        contentItem: HubPicture {
            source: header.hub.userPicture
        }
        onClicked: header.openSettingsRequested("account")
    }
}
