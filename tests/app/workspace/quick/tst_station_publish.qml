import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "StationPublish"

    readonly property WorkspaceController workspace: Fixture.workspace
    readonly property OperationStatus status: workspace.operationStatus

    // "Cambia" on the demo queue, followed from its first phase to its result.
    function test_cambiaIsFollowedToItsResult() {
        workspace.stationPollMs = 50
        status.closeOperationStatus()
        workspace.publishStationQueue()
        compare(workspace.stationBusy, true)
        compare(status.visual, OperationStatus.EslTag)
        compare(status.cancellable, true)
        verify(status.title.startsWith("Aggiornando 0/"))
        tryVerify(() => status.message.startsWith("Attivando tags"), 15000)
        tryVerify(() => !workspace.stationBusy, 30000)
        compare(status.phase, OperationStatus.Success)
        compare(status.title, "Tag aggiornati")
        verify(status.message.endsWith("2 restano in coda."), status.message)
        compare(status.whyQuestion, "Perché questi 2 tags non hanno cambiato il prezzo?")
        compare(status.showRiprova, true)
        compare(workspace.hasStationAlert, true)
        compare(workspace.stationAlert.userMessage, "La stazione non riesce a contattare l'etichetta.")
        compare(workspace.stationAlert.failCount, 2)
        workspace.clearStationAlert()
        compare(workspace.hasStationAlert, false)
        status.closeOperationStatus()
    }
}
