import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumaro.Host
import Lumaro.Store

// Shown while the store's last save was refused because another client
// changed the store: the user re-applies their edits or discards them. It
// cannot be closed any other way.
Popup {
    id: dialog

    required property StoreDataProvider provider
    property bool reducedMotion: false
    readonly property int transitionMs: reducedMotion ? 0 : 350
    readonly property bool busy: provider.conflictBusy

    modal: true
    closePolicy: Popup.NoAutoClose
    visible: provider.hasConflict
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    padding: 24

    T.Overlay.modal: Rectangle {
        color: "#66000000"
        Behavior on opacity { NumberAnimation { duration: dialog.transitionMs } }
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: dialog.transitionMs } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: dialog.transitionMs } }

    background: Rectangle { radius: 12; color: Theme.cardBackground }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.role: Accessible.AlertMessage
        Accessible.name: title.text

        Label {
            id: title
            Layout.fillWidth: true
            text: "Il negozio è cambiato"
            font.family: Theme.bodyFont
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: dialog.provider.conflictMessage !== "" ? dialog.provider.conflictMessage
                  : "Un altro utente ha modificato questo negozio mentre stavi lavorando."
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: "Le tue modifiche non sono state perse. Puoi riapplicarle sopra la versione aggiornata, oppure scartarle e ripartire da quella del server."
            color: Theme.mutedInk
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 6
            layoutDirection: Qt.RightToLeft
            spacing: 10

            Button {
                text: dialog.provider.reapplyButtonText
                Accessible.name: text
                highlighted: true
                enabled: !dialog.busy
                onClicked: dialog.provider.reapplyLocalChanges()
            }
            Button {
                text: dialog.provider.discardButtonText
                Accessible.name: text
                enabled: !dialog.busy
                onClicked: dialog.provider.discardLocalChanges()
            }
        }
    }
}
