import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A spinner and a message while something loads; with an error, the brand,
// the error text and, when given, "Riprova".
Rectangle {
    id: card

    property string message
    property string errorText
    property bool canRetry: false
    signal retryRequested()

    color: Theme.pageBackground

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
            wrapMode: Text.Wrap
            text: card.errorText !== "" ? card.errorText : card.message
            font.pixelSize: 15
            color: card.errorText !== "" ? Theme.error : Theme.mutedInk
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            visible: card.errorText !== "" && card.canRetry
            text: "Riprova"
            onClicked: card.retryRequested()
        }
    }
}
