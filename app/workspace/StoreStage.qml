import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Views
import Lumaro.Workspace

// The map layer: the store's plan once it has fixtures, "Piano in
// preparazione" until Lumaro has laid it out.
Rectangle {
    id: stage

    required property WorkspaceController workspace

    color: Theme.pageBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !stage.workspace.shell.planReady
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: "Piano in preparazione"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            text: "Il layout del negozio viene configurato da Lumaro. Torna più tardi oppure contatta il supporto."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.mutedInk
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
