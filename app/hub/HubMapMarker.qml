import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Hub
import Lumaro.Views

// One marker on the map: a teardrop pin for a single store, a numbered disc
// for several. The map places it and decides what hovering and clicking do.
AbstractButton {
    id: marker

    required property HubMap map
    required property string clusterId
    required property real markerX
    required property real markerY
    required property real markerWidth
    required property real markerHeight
    required property bool single
    required property int count
    required property string accessibleName
    required property real emphasisScale
    required property bool raised
    property bool hidden: false

    readonly property color light: Theme.hubLight
    readonly property color blue: Theme.hubPin

    x: markerX
    y: markerY
    width: markerWidth
    height: markerHeight
    z: raised ? 1 : 0
    hoverEnabled: true
    Accessible.name: accessibleName
    Accessible.role: Accessible.Button
    Accessible.ignored: hidden

    onHoveredChanged: map.hoverMarker(clusterId, hovered)
    onClicked: map.activateMarker(clusterId)

    background: Item {}
    contentItem: Item {
        // A 22-pixel square with three round corners, turned so that its
        // fourth, pointed corner touches the store's place.
        component TearDrop: Item {
            property color fill
            width: 22
            height: 22
            rotation: 45
            Rectangle { anchors.fill: parent; radius: 11; color: parent.fill }
            Rectangle { x: 11; y: 11; width: 11; height: 11; color: parent.fill }
        }

        Item {
            visible: marker.single
            anchors.fill: parent
            scale: marker.emphasisScale
            transformOrigin: Item.Bottom
            TearDrop {
                x: 3
                y: 36 - 15.56 - 11 + 1
                fill: Theme.hubPinShadow
            }
            TearDrop {
                x: 3
                y: 36 - 15.56 - 11
                fill: marker.light
                Rectangle {
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    color: marker.blue
                }
            }
        }

        Item {
            visible: !marker.single
            anchors.fill: parent
            scale: marker.emphasisScale
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: marker.light
                opacity: 0.35
            }
            Rectangle {
                anchors.centerIn: parent
                width: 31
                height: 31
                radius: width / 2
                color: marker.light
                Label {
                    anchors.centerIn: parent
                    text: marker.count
                    color: marker.blue
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    Accessible.ignored: true  // the marker carries the name
                }
            }
        }
    }
}
