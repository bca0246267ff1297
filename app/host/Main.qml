import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Host

// The window "main": everything the program shows lives inside it.
ApplicationWindow {
    id: window

    required property NativeFacilities nativeFacilities
    required property FileDrops fileDrops
    // The address path the program was started with (/login, /hub, /store/<id>).
    required property string initialRoute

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
        message: "Accesso in corso…"
    }
}
