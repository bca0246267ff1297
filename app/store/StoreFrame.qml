import QtQuick
import Lumaro.Account
import Lumaro.Store

// The store's window over the Hub: it fades in while settling from 110 % and
// fades out growing back while the store's leave flow departs.
Item {
    id: frameItem

    required property StoreSessionController sessions
    required property AccountView account
    property bool reducedMotion: false

    StoreFrameController {
        id: controller
        provider: frameItem.sessions.provider
        leaveFlow: frameItem.sessions.leaveFlow
        reducedMotion: frameItem.reducedMotion
    }

    readonly property bool shown: controller.state !== StoreFrameController.Exiting
    opacity: shown && appeared ? 1 : 0
    scale: shown && appeared ? 1 : 1.1
    property bool appeared: false
    Component.onCompleted: appeared = true
    Behavior on opacity { NumberAnimation { duration: controller.transitionMs; easing.type: Easing.OutCubic } }
    Behavior on scale { NumberAnimation { duration: controller.transitionMs; easing.type: Easing.OutCubic } }

    StoreSession {
        anchors.fill: parent
        provider: frameItem.sessions.provider
        sessions: frameItem.sessions
        account: frameItem.account
        reducedMotion: frameItem.reducedMotion
    }
}
