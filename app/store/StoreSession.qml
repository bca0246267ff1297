import QtQuick
import Lumaro.Account
import Lumaro.Host
import Lumaro.Store
import Lumaro.Views
import Lumaro.Workspace

// One store's session: the loading card until the store can be shown, then
// the workspace with the conflict dialog and the remote-update notice over it.
// A failure of any of its views turns into the error card, whose "Riprova"
// leaves the store. Leaving asks here when the last save failed; a closing
// window waits here, with a spinner, for the store's save.
StoreViewScope {
    id: session

    required property StoreDataProvider provider
    required property AccountView account
    property bool reducedMotion: false

    LoadingCard {
        anchors.fill: parent
        visible: !session.provider.showWorkspace && session.sessions.viewFailure === ""
        message: session.provider.bootError !== "" ? "" : session.provider.loadingMessage
        errorText: session.provider.bootError
        canRetry: true
        fadeToLight: session.provider.bootPhase === StoreStates.BgFade
        fadeMs: session.sessions.loadingFadeMs
        onRetryRequested: session.provider.reload()
    }

    LoadingCard {
        anchors.fill: parent
        visible: session.sessions.viewFailure !== ""
        message: "Errore nel negozio"
        errorText: session.sessions.viewFailure
        canRetry: true
        onRetryRequested: session.sessions.leaveFlow.startLeavingDiscarding()
    }

    readonly property bool workspaceShown: session.provider.showWorkspace && session.sessions.viewFailure === ""

    DesktopShell {
        anchors.fill: parent
        visible: session.workspaceShown && !session.sessions.phoneLayout
        workspace: workspace
        account: session.account
        reducedMotion: session.reducedMotion
    }

    StoreWorkspace {
        anchors.fill: parent
        visible: session.workspaceShown && session.sessions.phoneLayout
        provider: session.provider
        account: session.account
    }

    RemoteUpdateNotice {
        // Above the desktop's bottom toolbar.
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
        anchors.bottomMargin: session.sessions.phoneLayout ? 24 : 88
        provider: session.provider
        reducedMotion: session.reducedMotion
    }

    LoadingCard {
        anchors.fill: parent
        visible: session.sessions.leaveFlow !== null && session.sessions.leaveFlow.savingBeforeClose
        message: session.sessions.leaveFlow !== null ? session.sessions.leaveFlow.savingMessage : ""
    }

    ConflictDialog {
        provider: session.provider
        reducedMotion: session.reducedMotion
    }

    ConfirmDialog {
        prompt: session.sessions.prompt
    }

    // One per store session: the controllers behind the workspace's views.
    // Declared last so that it goes last: the views never outlive it.
    WorkspaceController {
        id: workspace
        provider: session.provider
    }
}
