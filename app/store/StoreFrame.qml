import QtQuick
import Lumaro.Account
import Lumaro.Store

// The store's window over the Hub: it fades in while settling from 110 % and
// fades out growing back while the store's leave flow departs. Made again
// for a store already shown in the phone layout, it is simply there.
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
        alreadyEntered: frameItem.sessions.storeEntered
    }

    readonly property bool shown: controller.state !== StoreFrameController.Exiting
    opacity: shown && appeared ? 1 : 0
    scale: shown && appeared ? 1 : 1.1
    property bool appeared: frameItem.sessions.storeEntered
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
