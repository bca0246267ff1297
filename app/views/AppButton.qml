import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views

// The program's push button: named for assistive technology by its text;
// `highlighted` marks the main action.
Button {
    id: button

    Accessible.name: text
    padding: 8
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 14

    contentItem: Label {
        text: button.text
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: button.highlighted ? Theme.accentInk : Theme.ink
        opacity: button.enabled ? 1 : 0.5
        Accessible.ignored: true  // the button carries the name
    }
    background: Rectangle {
        implicitHeight: 36
        implicitWidth: 72
        radius: 8
        color: button.highlighted ? (button.down ? Theme.accentPressed : Theme.accent)
                                  : (button.down ? Theme.controlPressed : Theme.control)
        opacity: button.enabled ? 1 : 0.6
    }
}
