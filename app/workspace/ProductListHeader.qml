import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views
import Lumaro.Workspace

// The product list's header row: it stays on top while the rows scroll, and
// its first three cells (the select-all box, the picture, "Nome prodotto
// ({count})") stay on the left like the rows' own.
Rectangle {
    id: header

    required property ProductListModel rows
    required property real stickyX
    required property int selectWidth
    required property int imageWidth
    required property int nameWidth
    readonly property int stickyWidth: header.selectWidth + header.imageWidth + header.nameWidth

    z: 3
    height: 44
    color: Theme.cardBackground

    Row {
        x: header.stickyWidth
        height: parent.height
        HeaderCell { width: 140; text: "Ultimo cambio" }
        HeaderCell { width: 200; text: "Bar Code" }
        HeaderCell { width: 200; text: "SKU" }
        HeaderCell { width: 120; text: "Reparti" }
        HeaderCell { width: 160; text: "Device Code" }
        HeaderCell { width: 88; text: "Ultimo prezzo" }
        HeaderCell { width: 84; text: "Prezzo" }
    }
    Rectangle {
        x: header.stickyX
        width: header.stickyWidth
        height: parent.height
        color: Theme.cardBackground
        Row {
            height: parent.height
            Item {
                width: header.selectWidth
                height: parent.height
                CheckBox {
                    anchors.centerIn: parent
                    enabled: header.rows.selectAllState !== ProductListModel.Disabled
                    tristate: true
                    checkState: header.rows.selectAllState === ProductListModel.Checked ? Qt.Checked
                              : header.rows.selectAllState === ProductListModel.Mixed ? Qt.PartiallyChecked
                              : Qt.Unchecked
                    nextCheckState: function() { return checkState }
                    Accessible.name: "Seleziona tutti i prodotti visibili"
                    onClicked: header.rows.toggleAllVisible()
                }
            }
            Item { width: header.imageWidth; height: parent.height; Accessible.name: "Immagine" }
            Label {
                width: header.nameWidth
                height: parent.height
                leftPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: header.rows.header
                color: Theme.ink
                font.pixelSize: 13
                font.weight: Font.DemiBold
                Accessible.name: text
            }
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.cardBorder }

    component HeaderCell: Label {
        height: 44
        leftPadding: 8
        verticalAlignment: Text.AlignVCenter
        color: Theme.mutedInk
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
}
