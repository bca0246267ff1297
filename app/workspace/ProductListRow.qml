import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views
import Lumaro.Workspace

// One product of the list: its editors, each calling the catalogue's or the
// price queue's operation. A queued row is read-only. The first three
// columns follow the table's sideways scroll (`stickyX`) so they stay put.
Rectangle {
    id: row

    required property WorkspaceController workspace
    required property ProductListModel rows
    required property bool canPersist
    required property real stickyX
    required property bool scrolledSideways
    required property int selectWidth
    required property int imageWidth
    required property int nameWidth

    required property string productId
    required property string name
    required property string ean
    required property string internalCode
    required property string image
    required property string repartoId
    required property string repartoIcon
    required property string deviceCode
    required property string deviceType
    required property string ultimoCambio
    required property string ultimoPrezzo
    required property string price
    required property string originalPrice
    required property int rowState
    required property bool priceChanged
    required property bool priceInvalid
    required property bool selected

    readonly property bool editable: row.canPersist && row.rowState !== ProductListModel.Enqueued
    readonly property color tint: row.selected ? Theme.rowSelected
                                : row.rowState === ProductListModel.Enqueued ? Theme.rowEnqueued
                                : row.rowState === ProductListModel.Pending ? Theme.rowPending
                                : rowHover.hovered ? Theme.rowHovered : Theme.cardBackground

    height: 60
    color: row.tint

    HoverHandler { id: rowHover }
    ToolTip.visible: rowHover.hovered
    ToolTip.delay: 800
    ToolTip.text: "Doppio clic per modificare"

    // Below the editors: a double click on the row itself opens the product.
    MouseArea {
        anchors.fill: parent
        onDoubleClicked: row.workspace.catalog.editProductItem(row.productId)
    }

    Row {
        x: row.selectWidth + row.imageWidth + row.nameWidth
        height: parent.height

        Label {
            width: 140; height: parent.height
            leftPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: row.ultimoCambio
            color: Theme.mutedInk
        }
        CellInput {
            width: 192; anchors.verticalCenter: parent.verticalCenter
            value: row.ean
            monospace: true
            enabled: row.editable
            Accessible.name: "Bar code di " + row.name
            onCommitted: text => row.workspace.catalog.handleListEanChange(row.productId, text)
        }
        Item { width: 8; height: 1 }
        CellInput {
            width: 192; anchors.verticalCenter: parent.verticalCenter
            value: row.internalCode
            monospace: true
            enabled: row.editable
            Accessible.name: "SKU di " + row.name
            onCommitted: text => row.workspace.catalog.handleListInternalCodeChange(row.productId, text)
        }
        Item { width: 8; height: 1 }
        CellCombobox {
            width: 112; anchors.verticalCenter: parent.verticalCenter
            value: row.repartoId
            options: row.rows.repartoOptions
            minimumListWidth: 200
            enabled: row.editable
            Accessible.name: "Reparto di " + row.name
            onCommitted: value => row.workspace.catalog.handleListRepartoChange(row.productId, row.repartoId, value)
        }
        Item { width: 8; height: 1 }
        CellCombobox {
            width: 152; anchors.verticalCenter: parent.verticalCenter
            value: row.deviceCode
            options: row.rows.codeOptions
            monospace: true
            minimumListWidth: 200
            enabled: row.editable
            placeholderText: "—"
            Accessible.name: "Device code di " + row.name
            onActiveFocusChanged: if (activeFocus) row.rows.prepareCodeOptions(row.productId, row.deviceType)
            onCommitted: value => row.workspace.catalog.handleListDeviceCodeChange(row.productId, value)
        }
        Item { width: 8; height: 1 }        Label {
            width: 88; height: parent.height
            leftPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: row.ultimoPrezzo
            color: Theme.mutedInk
        }
        Row {
            width: 84; height: parent.height
            spacing: 2
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "€"
                color: Theme.mutedInk
            }
            TextField {
                id: priceField
                width: 70
                anchors.verticalCenter: parent.verticalCenter
                text: row.price
                enabled: row.editable
                Accessible.name: "Prezzo di " + row.name
                font.pixelSize: 14
                leftPadding: 6
                rightPadding: 6
                color: row.priceInvalid ? Theme.error : Theme.ink
                onActiveFocusChanged: {
                    if (activeFocus) {
                        selectAll()
                        row.rows.focusedPriceProductId = row.productId
                    } else if (row.rows.focusedPriceProductId === row.productId) {
                        row.rows.focusedPriceProductId = ""
                    }
                }
                onTextEdited: row.workspace.priceQueue.handleListPriceChange(
                                  row.productId, text === "" ? "" : text + " €", row.originalPrice)
                Keys.onReturnPressed: focus = false
                Keys.onEnterPressed: focus = false
                background: Rectangle {
                    implicitHeight: 36
                    radius: 6
                    color: row.priceChanged ? Theme.cardBackground : "transparent"
                    border.width: priceField.activeFocus || row.priceChanged || row.priceInvalid ? 2 : 0
                    border.color: row.priceInvalid ? Theme.error : Theme.accent
                }
            }
        }
        AbstractButton {
            id: deleteButton
            width: 36; height: parent.height
            enabled: row.editable
            Accessible.role: Accessible.Button
            Accessible.name: "Elimina " + row.name
            contentItem: Label {
                text: "×"
                font.pixelSize: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: deleteButton.hovered ? Theme.error : Theme.mutedInk
                opacity: deleteButton.enabled ? 1 : 0.4
            }
            onClicked: row.workspace.catalog.handleDeleteProduct(row.productId)
        }
    }

    // The columns that stay on the left.
    Rectangle {
        x: row.stickyX
        z: 2
        width: row.selectWidth + row.imageWidth + row.nameWidth
        height: parent.height
        color: row.tint

        Row {
            height: parent.height
            Item {
                width: row.selectWidth; height: parent.height
                CheckBox {
                    anchors.centerIn: parent
                    checked: row.selected
                    Accessible.name: "Seleziona " + row.name
                    onClicked: row.rows.toggleSelected(row.productId)
                }
            }
            Item {
                width: row.imageWidth; height: parent.height
                Rectangle {
                    anchors.centerIn: parent
                    width: 36; height: 36
                    radius: 8
                    clip: true
                    color: Theme.pictureBackground
                    Image {
                        id: picture
                        anchors.fill: parent
                        visible: row.image !== "" && status === Image.Ready
                        source: row.image
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize.width: 72
                        sourceSize.height: 72
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: !picture.visible
                        text: row.repartoIcon
                        opacity: 0.45
                        font.pixelSize: 18
                    }
                }
            }
            CellInput {
                width: row.nameWidth - 8
                anchors.verticalCenter: parent.verticalCenter
                value: row.name
                enabled: row.editable
                Accessible.name: "Nome di " + row.name
                onCommitted: text => row.workspace.catalog.handleListNameChange(row.productId, text)
            }
        }
        // The name column's shadow over the columns passing under it.
        Rectangle {
            visible: row.scrolledSideways
            anchors.left: parent.right
            width: 6; height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.stickyShadow }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.cardBorder }
}
