import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Host
import Lumaro.Hub
import Lumaro.Store

// The window "main". Its gate decides what the user sees: the loading card
// while the session is restored, the sign-in screen, the Hub, and the open
// store over the Hub (alone in the phone layout).
ApplicationWindow {
    id: window

    required property NativeFacilities nativeFacilities
    required property FileDrops fileDrops
    // The address path the program was started with (/login, /hub, /store/<id>).
    required property string initialRoute
    required property QtObject account
    required property StoreSessionController storeSessions
    property bool reducedMotion: false

    // Up to 767 pixels wide, following the window as it is resized.
    readonly property bool phoneLayout: width <= 767
    readonly property bool storeOpen: account.storeSessionId !== ""
    onPhoneLayoutChanged: storeSessions.phoneLayout = phoneLayout
    Component.onCompleted: storeSessions.phoneLayout = phoneLayout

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
        visible: !(window.phoneLayout && window.storeOpen)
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
            provider: window.storeSessions.provider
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
            account: window.account
            reducedMotion: window.reducedMotion
            Component.onCompleted: provider.setFrameReady(true)
        }
    }
}
