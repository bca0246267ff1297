pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Views
import Lumaro.Workspace

// "Prodotti": every product of the store, edited in place. The rows come
// from ProductListModel (only the drawn ones ask for their data); the header
// stays on top and the select, image and name columns stay on the left while
// the table scrolls sideways.
Item {
    id: view

    required property WorkspaceController workspace
    required property ProductListModel rows
    readonly property bool canPersist: view.workspace.provider.canPersist
    readonly property bool compact: width <= 1180 || height <= 900

    // Column widths; the name takes what the others leave, at least 320 px.
    readonly property int selectWidth: 44
    readonly property int imageWidth: 64
    readonly property int stickyWidth: selectWidth + imageWidth + nameWidth
    // The columns after the name: Ultimo cambio 140, Bar Code and SKU 200, Reparti 120,
    // Device Code 160, Ultimo prezzo 88, Prezzo 84, delete 36 (the rows and the header draw them).
    readonly property int restWidth: 1028
    readonly property int nameWidth: Math.max(320, table.width - selectWidth - imageWidth - restWidth)

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: view.compact ? 56 : 72
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            FieldInput {
                Layout.fillWidth: true
                Layout.maximumWidth: 480
                placeholderText: "Cerca prodotti, codici, reparti…"
                text: view.rows.searchText
                onTextEdited: view.rows.searchText = text
            }
            Item { Layout.fillWidth: true }
            AppButton {
                text: "Aggiorna lista"
                ToolTip.visible: hovered
                ToolTip.text: "Aggiorna"
                onClicked: view.workspace.ultimiCambi.refreshUltimiCambiFilter()
            }
            AppButton {
                visible: view.workspace.priceQueue.listSendableCount > 0
                text: view.workspace.priceQueue.cancellaLabel
                enabled: view.canPersist && !view.workspace.priceQueue.listCommitBusy
                onClicked: view.workspace.priceQueue.cancelAllListPendingChanges()
            }
            AppButton {
                text: view.workspace.priceQueue.inviaAllaCodaLabel
                highlighted: view.workspace.priceQueue.listSendableCount > 0
                enabled: view.canPersist && view.workspace.priceQueue.listSendableCount > 0
                         && !view.workspace.priceQueue.listCommitBusy
                onClicked: view.workspace.commitListPendingChanges()
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: view.workspace.catalog.feedbackText !== ""
            text: view.workspace.catalog.feedbackText
            wrapMode: Text.Wrap
            color: view.workspace.catalog.feedbackType === ProductCatalog.Error ? Theme.error : Theme.accent
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        // The header stays above the rows and follows their sideways scroll.
        Item {
            Layout.topMargin: 12
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            clip: true
            ProductListHeader {
                x: -table.contentX
                width: table.contentWidth
                rows: view.rows
                stickyX: table.contentX
                selectWidth: view.selectWidth
                imageWidth: view.imageWidth
                nameWidth: view.nameWidth
            }
        }

        ListView {
            id: table
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.rows
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalAndVerticalFlick
            contentWidth: view.stickyWidth + view.restWidth
            // Eight rows drawn beyond the visible ones on each side.
            cacheBuffer: 8 * 60
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}
            Accessible.role: Accessible.Table
            Accessible.name: "Prodotti"

            delegate: ProductListRow {
                width: table.contentWidth
                workspace: view.workspace
                rows: view.rows
                canPersist: view.canPersist
                stickyX: table.contentX
                scrolledSideways: table.contentX > 0
                selectWidth: view.selectWidth
                imageWidth: view.imageWidth
                nameWidth: view.nameWidth
            }

            Label {
                anchors.centerIn: parent
                visible: view.rows.count === 0 && !view.rows.filtering
                text: view.rows.emptyText
                color: Theme.mutedInk
                font.pixelSize: 16
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
