pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumaro.Views
import Lumaro.Workspace

// The product card for adding or editing: the design's fields in order, the
// price when the design has one, the department, the label's type, code and
// design. Escape closes it; every input is disabled while the store cannot
// be saved.
Popup {
    id: card

    required property ProductDialog dialog

    visible: card.dialog.open
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (card.dialog.open) card.dialog.close()
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 720) - 32)
    padding: 24
    T.Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: 12; color: Theme.cardBackground }

    Flickable {
        anchors.fill: parent
        implicitHeight: form.implicitHeight
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.Dialog
        Accessible.name: card.dialog.submitText

        ColumnLayout {
            id: form
            width: parent.width
            spacing: 10

            Repeater {
                model: card.dialog.fields
                ColumnLayout {
                    id: field
                    required property string key
                    required property string label
                    required property string value
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: field.label; color: Theme.mutedInk; font.pixelSize: 13 }
                    FieldInput {
                        Layout.fillWidth: true
                        text: field.value
                        placeholderText: field.label
                        enabled: card.dialog.enabled
                        onTextEdited: card.dialog.setFieldValue(field.key, text)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: card.dialog.showPrice
                spacing: 4
                Label { text: "Prezzo"; color: Theme.mutedInk; font.pixelSize: 13 }
                RowLayout {
                    spacing: 6
                    Label { text: card.dialog.currencySign; color: Theme.mutedInk }
                    FieldInput {
                        Layout.fillWidth: true
                        text: card.dialog.price
                        placeholderText: card.dialog.pricePlaceholder
                        Accessible.name: "Prezzo"
                        enabled: card.dialog.enabled
                        onTextEdited: card.dialog.setPrice(text)
                    }
                }
            }

            Label { text: card.dialog.repartoCaption; color: Theme.mutedInk; font.pixelSize: 13 }
            Label {
                visible: !card.dialog.repartoChoosable
                text: card.dialog.repartoLabel
                color: Theme.ink
                Accessible.name: card.dialog.repartoCaption + " " + text
            }
            ComboBox {
                Layout.fillWidth: true
                visible: card.dialog.repartoChoosable
                model: card.dialog.repartoChoices
                textRole: "label"
                valueRole: "choiceId"
                currentIndex: indexOfValue(card.dialog.repartoId)
                enabled: card.dialog.enabled
                Accessible.name: card.dialog.repartoCaption
                onActivated: card.dialog.setRepartoId(currentValue)
            }

            Label { text: card.dialog.deviceTypeCaption; color: Theme.mutedInk; font.pixelSize: 13 }
            ComboBox {
                Layout.fillWidth: true
                model: card.dialog.deviceTypes
                currentIndex: find(card.dialog.deviceType)
                enabled: card.dialog.enabled
                Accessible.name: card.dialog.deviceTypeCaption
                onActivated: card.dialog.setDeviceType(currentText)
            }

            Label { text: card.dialog.deviceCodeCaption; color: Theme.mutedInk; font.pixelSize: 13 }
            FieldInput {
                Layout.fillWidth: true
                text: card.dialog.deviceCode
                placeholderText: card.dialog.deviceCodeCaption
                font.family: Theme.monoFont
                enabled: card.dialog.enabled
                onTextEdited: card.dialog.setDeviceCode(text)
            }

            Label { text: card.dialog.templateCaption; color: Theme.mutedInk; font.pixelSize: 13 }
            ComboBox {
                Layout.fillWidth: true
                model: card.dialog.templateChoices
                textRole: "label"
                valueRole: "choiceId"
                currentIndex: Math.max(0, indexOfValue(card.dialog.templateId))
                enabled: card.dialog.enabled
                Accessible.name: card.dialog.templateCaption
                onActivated: card.dialog.setTemplateId(currentValue)
            }

            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 8
                layoutDirection: Qt.RightToLeft
                spacing: 10
                AppButton {
                    text: card.dialog.submitText
                    highlighted: true
                    enabled: card.dialog.enabled
                    onClicked: card.dialog.submit()
                }
                AppButton {
                    text: "Annulla"
                    onClicked: card.dialog.close()
                }
                AppButton {
                    visible: card.dialog.showDelete
                    text: card.dialog.deleteText
                    enabled: card.dialog.enabled
                    onClicked: card.dialog.requestDelete()
                }
            }
        }
    }
}
