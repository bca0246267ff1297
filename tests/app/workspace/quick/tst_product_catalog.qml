import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "ProductCatalog"

    readonly property WorkspaceController workspace: Fixture.workspace
    readonly property ProductCatalog catalog: workspace.catalog

    SignalSpy {
        id: finished
        target: catalog
        signalName: "actionFinished"
    }

    function test_addEditAndDeleteAProduct() {
        const dialog = workspace.addProductDialog
        dialog.openAdd(Fixture.repartoId, false)
        compare(dialog.open, true)
        compare(dialog.submitText, "Aggiungere")
        dialog.setFieldValue("name", "PANE QML")
        dialog.setFieldValue("ean", "8009990001")
        dialog.setPrice("1,40")
        finished.clear()
        dialog.submit()
        compare(dialog.open, false)
        finished.wait(15000)
        compare(finished.signalArguments[0][0], ProductCatalog.Add)
        compare(finished.signalArguments[0][1], true)
        const id = Fixture.productIdNamed("PANE QML")
        verify(id !== "")
        compare(Fixture.priceOf(id), "1,40 €")

        catalog.editProductItem(id)
        const edit = workspace.editProductDialog
        compare(edit.open, true)
        compare(edit.price, "1,40")
        edit.setPrice("1,60")
        finished.clear()
        edit.submit()
        finished.wait(15000)
        compare(finished.signalArguments[0][1], true)
        compare(edit.open, false)
        compare(Fixture.priceOf(id), "1,60 €")

        catalog.handleDeleteProduct(id)
        compare(catalog.deleteConfirmOpen, true)
        compare(catalog.deleteConfirmTitle, "Eliminare prodotto?")
        finished.clear()
        catalog.confirmDeleteProduct()
        finished.wait(15000)
        compare(catalog.feedbackText, "Prodotto PANE QML eliminato.")
        compare(catalog.feedbackType, ProductCatalog.Ok)
        compare(Fixture.productIdNamed("PANE QML"), "")
    }
}
