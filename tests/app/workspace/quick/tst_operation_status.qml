import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "OperationStatus"

    readonly property WorkspaceController workspace: Fixture.workspace
    readonly property OperationStatus status: workspace.operationStatus

    // A send refused for a missing EAN is shown in the status window until it is closed.
    function test_aRefusedSendIsShownUntilClosed() {
        const dialog = workspace.addProductDialog
        dialog.openAdd(Fixture.repartoId, false)
        dialog.setFieldValue("name", "SENZA EAN QML")
        dialog.setPrice("2,00")
        dialog.setDeviceCode("QML-77")
        dialog.submit()
        tryVerify(() => Fixture.productIdNamed("SENZA EAN QML") !== "", 15000)
        const id = Fixture.productIdNamed("SENZA EAN QML")
        tryVerify(() => Fixture.hasLabel(id), 15000)

        workspace.priceQueue.handleListPriceChange(id, "2,20 €", "2,00 €")
        compare(status.open, false)
        workspace.commitListPendingChanges()
        tryVerify(() => status.open, 15000)
        compare(status.phase, OperationStatus.Error)
        compare(status.title, "Invio non riuscito")
        compare(status.message, "SENZA EAN QML: EAN mancante")
        compare(status.processing, false)
        status.closeOperationStatus()
        compare(status.open, false)
        workspace.priceQueue.cancelAllListPendingChanges()
    }
}
