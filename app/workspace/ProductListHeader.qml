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
    required property var columns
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
        Repeater {
            model: header.columns
            Label {
                required property var modelData
                width: modelData.width
                height: 44
                leftPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: modelData.title
                color: Theme.mutedInk
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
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
}
