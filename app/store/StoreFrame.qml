import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumaro.Host
import Lumaro.Store

// The store's window over the Hub: it fades in while settling from 110 % and
// fades out growing back; leaving saves first and, when that fails, asks.
Item {
    id: frameItem

    required property StoreDataProvider provider
    required property QtObject account
    property bool reducedMotion: false

    StoreFrameController {
        id: controller
        account: frameItem.account
        provider: frameItem.provider
        reducedMotion: frameItem.reducedMotion
    }

    readonly property bool shown: controller.state !== "exiting"
    opacity: shown && appeared ? 1 : 0
    scale: shown && appeared ? 1 : 1.1
    property bool appeared: false
    Component.onCompleted: appeared = true
    Behavior on opacity { NumberAnimation { duration: frameItem.reducedMotion ? 0 : 420; easing.type: Easing.OutCubic } }
    Behavior on scale { NumberAnimation { duration: frameItem.reducedMotion ? 0 : 420; easing.type: Easing.OutCubic } }

    StoreSession {
        anchors.fill: parent
        provider: frameItem.provider
        account: frameItem.account
        reducedMotion: frameItem.reducedMotion
    }

    Popup {
        id: confirm
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: controller.confirmText !== ""
        anchors.centerIn: T.Overlay.overlay
        width: Math.min(460, frameItem.width - 32)
        padding: 22
        background: Rectangle { radius: 12; color: Theme.cardBackground }
        contentItem: ColumnLayout {
            spacing: 16
            Accessible.role: Accessible.AlertMessage
            Accessible.name: controller.confirmText
            Label {
                Layout.fillWidth: true
                text: controller.confirmText
                wrapMode: Text.Wrap
                color: Theme.ink
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                Button {
                    text: "Annulla"
                    Accessible.name: text
                    onClicked: controller.stayInStore()
                }
                Button {
                    text: "OK"
                    Accessible.name: text
                    highlighted: true
                    onClicked: controller.leaveWithoutSaving()
                }
            }
        }
    }
}
