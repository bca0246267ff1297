import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views

// One tab of the bottom toolbar; the toolbar draws the highlight under it.
AbstractButton {
    id: tab

    property bool chosen: false

    Accessible.role: Accessible.PageTab
    Accessible.name: tab.text
    Accessible.selected: tab.chosen
    implicitWidth: implicitContentWidth + 32
    implicitHeight: 36
    contentItem: Label {
        text: tab.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: tab.chosen ? Theme.accentInk : Theme.ink
        opacity: tab.enabled ? 1 : 0.5
    }
    background: Rectangle {
        radius: 10
        color: !tab.chosen && tab.hovered ? Theme.controlHovered : "transparent"
        border.width: tab.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
