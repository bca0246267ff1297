import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumaro.Views

// A question that only its two answers close: "OK" goes on, "Annulla" goes
// back. Open while its prompt has a question.
Popup {
    id: dialog

    required property ConfirmPrompt prompt
    property string acceptText: "OK"
    property string rejectText: "Annulla"

    modal: true
    closePolicy: Popup.NoAutoClose
    visible: prompt.open
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    padding: 22
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: 12; color: Theme.cardBackground }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.role: Accessible.AlertMessage
        Accessible.name: dialog.prompt.question

        Label {
            Layout.fillWidth: true
            text: dialog.prompt.question
            wrapMode: Text.Wrap
            color: Theme.ink
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            AppButton {
                text: dialog.rejectText
                onClicked: dialog.prompt.reject()
            }
            AppButton {
                text: dialog.acceptText
                highlighted: true
                onClicked: dialog.prompt.accept()
            }
        }
    }
}
