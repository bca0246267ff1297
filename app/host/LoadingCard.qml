import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Views

// A spinner and a message while something loads; with an error, the brand,
// the message when there is one, the error text and, when given, "Riprova".
// Full-window it may fade to the workspace's light background.
Rectangle {
    id: card

    property string message
    property string errorText
    property bool canRetry: false
    property bool fadeToLight: false
    // How long fading to the light background takes.
    property int fadeMs: 0
    signal retryRequested()

    color: fadeToLight ? Theme.cardBackground : Theme.pageBackground
    Behavior on color { ColorAnimation { duration: card.fadeMs } }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: card.errorText === ""
            running: visible
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            visible: card.errorText !== ""
            text: "Lumaro"
            font.family: Theme.brandFont
            font.pixelSize: 28
            color: Theme.ink
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            visible: card.errorText !== "" && card.message !== ""
            wrapMode: Text.Wrap
            text: card.message
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.errorText !== "" ? card.errorText : card.message
            font.pixelSize: 15
            color: card.errorText !== "" ? Theme.error : Theme.mutedInk
        }
        AppButton {
            Layout.alignment: Qt.AlignHCenter
            visible: card.errorText !== "" && card.canRetry
            text: "Riprova"
            onClicked: card.retryRequested()
        }
    }
}
