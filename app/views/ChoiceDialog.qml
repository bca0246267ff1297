import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumaro.Views

// The program's modal card with two answers: a title when there is one, the
// message, a quieter detail, and the two buttons, the main one on the right.
// Only its answers close it; whoever uses it decides when it is visible.
Popup {
    id: dialog

    property string title
    required property string message
    property string detail
    property string acceptText: "OK"
    property string rejectText: "Annulla"
    property bool answersEnabled: true
    // How long it takes to fade in and out.
    property int transitionMs: 0

    signal acceptClicked()
    signal rejectClicked()

    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    padding: 24

    T.Overlay.modal: Rectangle { color: Theme.scrim }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: dialog.transitionMs } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: dialog.transitionMs } }

    background: Rectangle { radius: 12; color: Theme.cardBackground }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.role: Accessible.AlertMessage
        Accessible.name: dialog.title !== "" ? dialog.title : dialog.message

        Label {
            Layout.fillWidth: true
            visible: dialog.title !== ""
            text: dialog.title
            font.family: Theme.bodyFont
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: dialog.message
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: dialog.detail !== ""
            text: dialog.detail
            color: Theme.mutedInk
            wrapMode: Text.Wrap
        }
        // Right to left: the main answer stays on the right when the two wrap.
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 6
            layoutDirection: Qt.RightToLeft
            spacing: 10

            AppButton {
                text: dialog.acceptText
                highlighted: true
                enabled: dialog.answersEnabled
                onClicked: dialog.acceptClicked()
            }
            AppButton {
                text: dialog.rejectText
                enabled: dialog.answersEnabled
                onClicked: dialog.rejectClicked()
            }
        }
    }
}
