import QtQuick
import Lumaro.Views

// A question that only its two answers close: "OK" goes on, "Annulla" goes
// back. Open while its prompt has a question.
ChoiceDialog {
    id: dialog

    required property ConfirmPrompt prompt

    visible: dialog.prompt.open
    message: dialog.prompt.question
    onAcceptClicked: dialog.prompt.accept()
    onRejectClicked: dialog.prompt.reject()
}
