pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Hub
import Lumaro.Views

// The address card of the marker under the pointer: one row per store, the
// address to enter it and a gear for its settings.
Item {
    id: cardLayer

    required property HubMap map
    property bool hidden: false
    property bool settingsAvailable: false

    visible: map.cardOpen

    // Space a row needs besides its texts: the button's padding, and the gear.
    readonly property real rowExtra: 32 + (settingsAvailable ? 44 + 6 : 0)

    component AddressText: Label {
        color: Theme.hubLight
        font.pixelSize: 15
        font.weight: Font.Medium
        Accessible.ignored: true  // the button carries the name
    }
    component CityText: Label {
        color: Theme.hubLight
        opacity: 0.65
        font.pixelSize: 12
        Accessible.ignored: true
    }

    // The rows' texts on one line each, never shown: the card grows to the
    // widest before its texts wrap.
    Column {
        id: natural
        visible: false
        Repeater {
            model: cardLayer.map.cardStores
            delegate: Column {
                id: naturalRow
                required property string addressLine
                required property string cityLine
                AddressText { text: naturalRow.addressLine }
                CityText { text: naturalRow.cityLine }
            }
        }
    }

    Rectangle {
        id: panel
        width: Math.max(cardLayer.map.cardMinWidth,
                        Math.min(cardLayer.map.cardMaxWidth, natural.implicitWidth + cardLayer.rowExtra + 16))
        height: rows.implicitHeight + 16
        // The map places it by its size.
        readonly property size laidOut: Qt.size(width, height)
        onLaidOutChanged: cardLayer.map.cardSize = laidOut
        Component.onCompleted: cardLayer.map.cardSize = laidOut
        x: cardLayer.map.cardPosition.x
        y: cardLayer.map.cardPosition.y
        radius: 14
        // Stands in for the blurred backdrop: the rows stay readable over the outlines.
        color: Theme.hubCard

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
                model: cardLayer.map.cardStores
                delegate: Row {
                    id: storeRow
                    required property string storeId
                    required property string addressLine
                    required property string cityLine
                    required property bool enterable
                    required property string settingsName
                    width: rows.width
                    spacing: 6

                    AbstractButton {
                        id: address
                        width: storeRow.width - (settings.visible ? settings.width + storeRow.spacing : 0)
                        enabled: storeRow.enterable
                        hoverEnabled: true
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 12
                        bottomPadding: 12
                        opacity: enabled ? 1 : 0.45
                        Accessible.name: storeRow.addressLine
                        Accessible.role: Accessible.Button
                        Accessible.ignored: cardLayer.hidden
                        background: Rectangle {
                            radius: 10
                            color: address.hovered ? Theme.hubRowHovered : Theme.hubRow
                        }
                        contentItem: Column {
                            spacing: 2
                            AddressText {
                                width: address.availableWidth
                                text: storeRow.addressLine
                                wrapMode: Text.Wrap
                            }
                            CityText {
                                width: address.availableWidth
                                visible: text !== ""
                                text: storeRow.cityLine
                                wrapMode: Text.Wrap
                            }
                        }
                        onClicked: cardLayer.map.chooseStore(storeRow.storeId)
                    }

                    AbstractButton {
                        id: settings
                        visible: cardLayer.settingsAvailable
                        width: 44
                        height: address.height
                        hoverEnabled: true
                        Accessible.name: storeRow.settingsName
                        Accessible.role: Accessible.Button
                        Accessible.ignored: cardLayer.hidden
                        background: Rectangle {
                            radius: 10
                            color: settings.hovered ? Theme.hubRowHovered : Theme.hubRow
                        }
                        contentItem: Item {
                            Image {
                                anchors.centerIn: parent
                                width: 18
                                height: 18
                                sourceSize.width: 36
                                sourceSize.height: 36
                                source: "icons/gear.svg"
                            }
                        }
                        onClicked: cardLayer.map.editStore(storeRow.storeId)
                    }
                }
            }
        }
    }
}
