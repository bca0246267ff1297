import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views

// A table cell's one-line editor. It holds its own copy of the value, which
// follows the value whenever the value changes; leaving the field commits a
// text that differs from it, and Enter leaves the field. A row scrolled out
// of the table while its field was being edited is destroyed: what was typed
// is committed then, so nothing typed is lost.
TextField {
    id: cell

    property string value
    property bool monospace: false
    property bool edited: false
    signal committed(string text)

    function commit() {
        if (cell.edited && cell.text !== cell.value)
            cell.committed(cell.text)
        cell.edited = false
    }

    text: value
    onValueChanged: if (!cell.activeFocus) cell.text = cell.value
    onTextEdited: cell.edited = true
    onActiveFocusChanged: if (!cell.activeFocus) { cell.commit(); cell.text = cell.value }
    Keys.onReturnPressed: cell.focus = false
    Keys.onEnterPressed: cell.focus = false
    Component.onDestruction: cell.commit()

    color: Theme.ink
    font.pixelSize: 14
    font.family: cell.monospace ? "monospace" : Theme.bodyFont
    leftPadding: 8
    rightPadding: 8
    selectByMouse: true
    background: Rectangle {
        implicitHeight: 36
        radius: 6
        color: cell.activeFocus ? Theme.cardBackground : "transparent"
        border.width: cell.activeFocus ? 2 : (cell.hovered && cell.enabled ? 1 : 0)
        border.color: cell.activeFocus ? Theme.accent : Theme.cardBorder
    }
}
