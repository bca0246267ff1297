import QtQuick
import Lumaro.Store
import Lumaro.Views

// Shown while the store's last save was refused because another client
// changed the store: the user re-applies their edits or discards them. It
// cannot be closed any other way.
ChoiceDialog {
    id: dialog

    required property StoreDataProvider provider
    property bool reducedMotion: false

    visible: dialog.provider.hasConflict
    transitionMs: dialog.reducedMotion ? 0 : 350
    title: "Il negozio è cambiato"
    message: dialog.provider.conflictMessage !== "" ? dialog.provider.conflictMessage
             : "Un altro utente ha modificato questo negozio mentre stavi lavorando."
    detail: "Le tue modifiche non sono state perse. Puoi riapplicarle sopra la versione aggiornata, oppure scartarle e ripartire da quella del server."
    acceptText: dialog.provider.reapplyButtonText
    rejectText: dialog.provider.discardButtonText
    answersEnabled: !dialog.provider.conflictBusy
    onAcceptClicked: dialog.provider.reapplyLocalChanges()
    onRejectClicked: dialog.provider.discardLocalChanges()
}
