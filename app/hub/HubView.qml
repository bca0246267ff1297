pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Account
import Lumaro.Hub
import Lumaro.Views

// The Hub: the blue background, the map of Italy with the stores, the
// header, the statistics and, without stores, the empty message. While a
// store is open over it, it stays in place but takes no input.
Item {
    id: root

    required property AccountView account
    property bool reducedMotion: false

    // "aggiornamenti" from the version pill, "account" from the picture.
    signal openSettingsRequested(string tab)
    // The gear of a store in the map's card.
    signal editStoreRequested(string storeId)
    // Whether something answers the two requests above: until then the pill,
    // the picture and the gears are not offered.
    property bool settingsAvailable: false

    readonly property alias hub: screen

    HubScreen {
        id: screen
        account: root.account
        reducedMotion: root.reducedMotion
        viewWidth: root.width
    }

    visible: hub.signedIn
    enabled: hub.interactive

    HubBackdrop {
        anchors.fill: parent
        kind: HubBackdrop.Background
    }

    HubMap {
        id: hubMap
        objectName: "hubMap"
        anchors.fill: parent
        stores: root.hub.visibleStores
        compact: root.hub.compact
        storeOpen: root.hub.storeOpen
        storeClosing: root.hub.storeClosing
        reducedMotion: root.reducedMotion
        onEnterStoreRequested: storeId => root.hub.enterStore(storeId)
        onEditStoreRequested: storeId => root.editStoreRequested(storeId)
    }

    HubBackdrop {
        anchors.fill: parent
        kind: HubBackdrop.Vignette
    }

    Item {
        anchors.fill: parent
        Repeater {
            model: hubMap.markers
            delegate: HubMapMarker {
                map: hubMap
                hidden: !root.hub.interactive
            }
        }
    }

    HubHeader {
        anchors { top: parent.top; left: parent.left; right: parent.right; topMargin: 16; leftMargin: 24; rightMargin: 24 }
        hub: root.hub
        settingsAvailable: root.settingsAvailable
        onOpenSettingsRequested: tab => root.openSettingsRequested(tab)
    }

    HubStatsPanel {
        stats: root.hub.stats
        compact: root.hub.compact
        hidden: !root.hub.interactive
        width: compact ? parent.width - 32 : 480
        // Placed by y, not by swapping top and bottom anchors, which can leave
        // it stretched between both after the window narrows and widens again.
        y: compact ? parent.height - height - 16 : 72
        anchors {
            right: parent.right
            rightMargin: compact ? 16 : 24
        }
    }

    Label {
        anchors.centerIn: parent
        width: Math.min(340, parent.width - 48)
        visible: text !== ""
        text: root.hub.emptyMessage
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        color: Theme.hubMutedInk
        Accessible.ignored: !root.hub.interactive
    }

    HubMapCard {
        anchors.fill: parent
        map: hubMap
        hidden: !root.hub.interactive
        settingsAvailable: root.settingsAvailable
    }
}
