import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Hub

// The address card of the marker under the pointer: one row per store, the
// address to enter it and a gear for its settings.
Item {
    id: cardLayer

    required property HubMap map
    property bool hidden: false
    readonly property var card: map.card

    visible: card.open

    Rectangle {
        id: panel
        width: Math.max(cardLayer.card.minWidth || 0, Math.min(cardLayer.card.maxWidth || 0, rows.implicitWidth + 16))
        height: rows.implicitHeight + 16
        // Kept inside the window when the marker is near an edge: under
        // the marker when there is no room above it.
        x: Math.max(8, Math.min(cardLayer.width - width - 8, (cardLayer.card.x || 0) - width / 2))
        y: (cardLayer.card.y || 0) - height >= 8 ? cardLayer.card.y - height : (cardLayer.card.below || 0)
        radius: 14
        // Stands in for the blurred backdrop: the rows stay readable over the outlines.
        color: Qt.rgba(2 / 255, 42 / 255, 114 / 255, 0.82)

        HoverHandler {
            onHoveredChanged: cardLayer.map.hoverCard(hovered)
        }

        Column {
            id: rows
            x: 8
            y: 8
            width: panel.width - 16
            spacing: 6

            Repeater {
                model: cardLayer.card.stores
                delegate: Row {
                    id: storeRow
                    required property var modelData
                    width: rows.width
                    spacing: 6

                    AbstractButton {
                        id: address
                        width: storeRow.width - settings.width - storeRow.spacing
                        implicitWidth: Math.min(cardLayer.card.maxWidth - 66, contentItem.implicitWidth + leftPadding + rightPadding)
                        enabled: storeRow.modelData.enterable
                        hoverEnabled: true
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 12
                        bottomPadding: 12
                        opacity: enabled ? 1 : 0.45
                        Accessible.name: storeRow.modelData.addressLine
                        Accessible.role: Accessible.Button
                        Accessible.ignored: cardLayer.hidden
                        background: Rectangle {
                            radius: 10
                            color: Qt.rgba(0xf7 / 255, 0xf7 / 255, 0xf7 / 255, address.hovered ? 0.2 : 0.14)
                        }
                        contentItem: Column {
                            spacing: 2
                            Label {
                                width: address.availableWidth
                                text: storeRow.modelData.addressLine
                                wrapMode: Text.WrapAnywhere
                                color: "#f7f7f7"
                                font.pixelSize: 15
                                font.weight: Font.Medium
                                Accessible.ignored: true  // the button carries the name
                            }
                            Label {
                                width: address.availableWidth
                                visible: text !== ""
                                text: storeRow.modelData.cityLine
                                wrapMode: Text.WrapAnywhere
                                color: "#f7f7f7"
                                opacity: 0.65
                                font.pixelSize: 12
                                Accessible.ignored: true
                            }
                        }
                        onClicked: cardLayer.map.chooseStore(storeRow.modelData.id)
                    }

                    AbstractButton {
                        id: settings
                        width: 44
                        height: address.height
                        hoverEnabled: true
                        Accessible.name: storeRow.modelData.settingsName
                        Accessible.role: Accessible.Button
                        Accessible.ignored: cardLayer.hidden
                        background: Rectangle {
                            radius: 10
                            color: Qt.rgba(0xf7 / 255, 0xf7 / 255, 0xf7 / 255, settings.hovered ? 0.2 : 0.14)
                        }
                        contentItem: Item {
                            Image {
                                anchors.centerIn: parent
                                width: 18
                                height: 18
                                sourceSize: Qt.size(36, 36)
                                source: "icons/gear.svg"
                            }
                        }
                        onClicked: cardLayer.map.editStore(storeRow.modelData.id)
                    }
                }
            }
        }
    }
}
