import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Views

// "Variazione prezzo percentuale": a field pre-filled with the current
// percentage and "OK". A text the owner refuses keeps the popover open.
Popup {
    id: popover

    property string initialText
    // "OK" or Enter: the owner closes the popover when it takes the text.
    signal textSubmitted(string text)

    padding: 12
    focus: true
    closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape
    onOpened: { field.text = popover.initialText; field.forceActiveFocus(); field.selectAll() }
    background: Rectangle { radius: 10; color: Theme.cardBackground; border.color: Theme.cardBorder }

    function submit() { popover.textSubmitted(field.text) }

    ColumnLayout {
        spacing: 8
        Accessible.role: Accessible.Dialog
        Accessible.name: "Variazione prezzo percentuale"
        Label {
            text: "Variazione %"
            color: Theme.mutedInk
            font.pixelSize: 13
        }
        RowLayout {
            spacing: 8
            FieldInput {
                id: field
                Layout.preferredWidth: 120
                placeholderText: "es. 5 o -3"
                Accessible.name: "Variazione %"
                Keys.onReturnPressed: popover.submit()
                Keys.onEnterPressed: popover.submit()
            }
            AppButton {
                text: "OK"
                highlighted: true
                onClicked: popover.submit()
            }
        }
    }
}
