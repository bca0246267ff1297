import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views

// A one-line text field, named for assistive technology by its placeholder.
TextField {
    id: field

    Accessible.name: placeholderText
    color: Theme.ink
    placeholderTextColor: Theme.mutedInk
    font.pixelSize: 14
    padding: 10
    background: Rectangle {
        implicitHeight: 40
        radius: 8
        color: Theme.cardBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.cardBorder
    }
}
