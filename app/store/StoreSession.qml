import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Host
import Lumaro.Store

// One store's session: the loading card until the store can be shown, then
// the workspace with the conflict dialog and the remote-update notice over it.
// A failure while the workspace is shown turns into the error card, whose
// "Riprova" leaves the store.
Item {
    id: session

    required property StoreDataProvider provider
    required property QtObject account
    property bool frameVariant: true
    property bool reducedMotion: false
    property string failure: ""

    Connections {
        target: session.provider
        function onViewFailed(message, where) { session.fail(message, where) }
    }

    function fail(message, where) {
        session.account.appendAppLog("Store crash: " + message, "err")
        if (where)
            session.account.appendAppLog(String(where).substring(0, 400), "err")
        session.failure = message !== "" ? message : "Qualcosa è andato storto"
    }

    LoadingCard {
        anchors.fill: parent
        visible: !session.provider.showWorkspace && session.failure === ""
        message: session.provider.bootError !== "" ? "" : session.provider.loadingMessage
        errorText: session.provider.bootError
        canRetry: true
        fadeToLight: session.provider.bootPhase === StoreStates.BgFade
        reducedMotion: session.reducedMotion
        onRetryRequested: session.provider.reload()
    }

    LoadingCard {
        anchors.fill: parent
        visible: session.failure !== ""
        message: "Errore nel negozio"
        errorText: session.failure
        canRetry: true
        onRetryRequested: {
            session.failure = ""
            session.provider.forgetUnsavedEdits()
            session.account.leaveStoreDiscarding()
        }
    }

    StoreWorkspace {
        anchors.fill: parent
        visible: session.provider.showWorkspace && session.failure === ""
        provider: session.provider
        account: session.account
    }

    RemoteUpdateNotice {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 24 }
        provider: session.provider
        reducedMotion: session.reducedMotion
    }

    ConflictDialog {
        provider: session.provider
        reducedMotion: session.reducedMotion
    }
}
