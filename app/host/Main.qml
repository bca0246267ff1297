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
        message: "Accesso in corso…"
    }

    Loader {
        anchors.fill: parent
        active: !window.account.bootstrapping && !window.account.isAuthenticated
        sourceComponent: SignInScreen { account: window.account }
    }

    Loader {
        id: hub
        anchors.fill: parent
        active: !window.account.bootstrapping && window.account.isAuthenticated
        visible: !(window.phoneLayout && window.account.storeOpen)
        sourceComponent: HubView {
            account: window.account
            reducedMotion: window.reducedMotion
        }
    }

    // The desktop layout: the store's window over the Hub.
    Loader {
        anchors.fill: parent
        active: window.account.isAuthenticated && !window.phoneLayout && window.storeSessions.provider !== null
        sourceComponent: StoreFrame {
            sessions: window.storeSessions
            account: window.account
            reducedMotion: window.reducedMotion
        }
    }

    // The phone layout: the store alone, without a frame.
    Loader {
        anchors.fill: parent
        active: window.account.isAuthenticated && window.phoneLayout && window.storeSessions.provider !== null
        sourceComponent: StoreSession {
            provider: window.storeSessions.provider
            sessions: window.storeSessions
            account: window.account
            reducedMotion: window.reducedMotion
            Component.onCompleted: provider.setFrameReady(true)
        }
    }
}
