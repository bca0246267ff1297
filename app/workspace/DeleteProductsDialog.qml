import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views
import Lumaro.Workspace

// "Eliminare prodotto?": the catalogue's deletion question. "Elimina" reads
// "Eliminazione…" while the deletion runs; then nothing closes it.
ChoiceDialog {
    id: dialog

    required property ProductCatalog catalog

    visible: dialog.catalog.deleteConfirmOpen
    title: dialog.catalog.deleteConfirmTitle
    message: dialog.catalog.deleteConfirmMessage
    acceptText: dialog.catalog.deleteButtonText
    answersEnabled: !dialog.catalog.deleteBusy
    closePolicy: dialog.catalog.deleteBusy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: if (dialog.catalog.deleteConfirmOpen && !dialog.catalog.deleteBusy) dialog.catalog.cancelDeleteProduct()
    onAcceptClicked: dialog.catalog.confirmDeleteProduct()
    onRejectClicked: dialog.catalog.cancelDeleteProduct()
}
