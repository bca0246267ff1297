pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Account
import Lumaro.Host
import Lumaro.Hub
import Lumaro.Store
import Lumaro.Views

// The window "main". Its gate decides what the user sees: the loading card
// while the session is restored, the sign-in screen, the Hub, and the open
// store over the Hub (alone in the phone layout).
ApplicationWindow {
    id: window

    required property NativeFacilities nativeFacilities
    required property FileDrops fileDrops
    // The address path the program was started with (/login, /hub, /store/<id>).
    required property string initialRoute
    required property AccountView account
    required property StoreSessionController storeSessions
    property bool reducedMotion: false

    // The store sessions decide the layout by the window's width.
    readonly property bool phoneLayout: storeSessions.phoneLayout
    onWidthChanged: storeSessions.windowWidth = width
    Component.onCompleted: storeSessions.windowWidth = width

    objectName: "main"
    visible: true
    color: Theme.pageBackground
    font.family: Theme.bodyFont

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            if (window.fileDrops.accept(drop.urls))
                drop.accept(Qt.CopyAction)
        }
    }

    LoadingCard {
        anchors.fill: parent
        visible: window.account.bootstrapping
        message: window.account.bootMessage
        errorText: window.account.restoreError
        canRetry: true
        onRetryRequested: window.account.retrySessionRestore()
    }

    // Each screen below is made while its condition holds and dropped when it
    // ends: a repeater of one or none, whose delegate sees this window.
    Repeater {
        model: !window.account.bootstrapping && !window.account.isAuthenticated ? 1 : 0
        delegate: SignInScreen {
            anchors.fill: parent
            account: window.account
        }
    }

    Repeater {
        model: !window.account.bootstrapping && window.account.isAuthenticated ? 1 : 0
        delegate: HubView {
            anchors.fill: parent
            visible: !(window.phoneLayout && window.account.storeOpen)
            account: window.account
            reducedMotion: window.reducedMotion
        }
    }

    // The desktop layout: the store's window over the Hub.
    Repeater {
        model: window.account.isAuthenticated && !window.phoneLayout && window.storeSessions.provider !== null ? 1 : 0
        delegate: StoreFrame {
            anchors.fill: parent
            sessions: window.storeSessions
            account: window.account
            reducedMotion: window.reducedMotion
        }
    }

    // The phone layout: the store alone, without a frame.
    Repeater {
        model: window.account.isAuthenticated && window.phoneLayout && window.storeSessions.provider !== null ? 1 : 0
        delegate: StoreSession {
            anchors.fill: parent
            provider: window.storeSessions.provider
            sessions: window.storeSessions
            account: window.account
            reducedMotion: window.reducedMotion
            Component.onCompleted: provider.setFrameReady(true)
        }
    }
}
