import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "UltimiCambi"

    readonly property WorkspaceController workspace: Fixture.workspace
    readonly property UltimiCambi ultimi: workspace.ultimiCambi

    SignalSpy {
        id: changed
        target: ultimi
        signalName: "changed"
    }

    function test_theModeClearsTheDot() {
        compare(ultimi.buttonText, "Nuovi Prezzi")
        changed.clear()
        ultimi.toggleUltimiCambiMode()
        compare(changed.count, 1)
        compare(ultimi.ultimiCambiMode, true)
        compare(ultimi.buttonText, "Nuovi Prezzi attiva")
        compare(ultimi.showAlertDot, false)
        const before = ultimi.filterNowMs
        wait(5)
        ultimi.refreshUltimiCambiFilter()
        verify(ultimi.filterNowMs > before)
        ultimi.toggleUltimiCambiMode()
        compare(ultimi.ultimiCambiMode, false)
    }
}
