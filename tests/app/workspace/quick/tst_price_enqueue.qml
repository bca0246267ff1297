import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "PriceEnqueue"

    readonly property WorkspaceController workspace: Fixture.workspace
    readonly property PriceEnqueue queue: workspace.priceQueue

    SignalSpy {
        id: changed
        target: queue
        signalName: "changed"
    }

    function addProduct(name, price) {
        const dialog = workspace.addProductDialog
        dialog.openAdd(Fixture.repartoId, false)
        dialog.setFieldValue("name", name)
        dialog.setFieldValue("ean", "80088" + name.length)
        dialog.setPrice(price)
        dialog.submit()
        tryVerify(() => Fixture.productIdNamed(name) !== "", 15000)
        return Fixture.productIdNamed(name)
    }

    function test_aListEditIsPendingUntilCancelled() {
        const id = addProduct("SALE QML", "0,80")
        const before = queue.listPendingCount
        changed.clear()
        queue.handleListPriceChange(id, "0,90 €", "0,80 €")
        verify(changed.count > 0)
        compare(queue.listPendingCount, before + 1)
        compare(Fixture.priceOf(id), "0,90 €")
        compare(queue.cancellaLabel, before === 0 ? "Cancella" : "Cancella tutti i cambi")

        const result = queue.applyBulkPricePercent([id], 100)
        compare(result.applied, 1)
        compare(result.skippedEnqueued, 0)
        compare(Fixture.priceOf(id), "1,80 €")

        queue.cancelAllListPendingChanges()
        compare(queue.listPendingCount, 0)
        compare(Fixture.priceOf(id), "0,80 €")
    }
}
