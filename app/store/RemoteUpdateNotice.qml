import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Store
import Lumaro.Views

// A short notice that another device or the integration changed the store.
// It stays visible, inert, while it fades out.
Rectangle {
    id: notice

    required property StoreDataProvider provider
    property bool reducedMotion: false
    readonly property bool shown: provider.notice !== ""
    property string shownText: provider.notice

    Connections {
        target: notice.provider
        function onNoticeChanged() { if (notice.provider.notice !== "") notice.shownText = notice.provider.notice }
    }

    visible: opacity > 0
    opacity: shown ? 1 : 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: notice.reducedMotion ? 0 : 350 } }

    implicitWidth: Math.min(row.implicitWidth + 32, 520)
    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: Theme.ink

    Accessible.role: Accessible.StatusBar
    Accessible.name: shownText

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 10
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: notice.shownText
            color: Theme.noticeInk
            wrapMode: Text.Wrap
        }
        AppButton {
            text: "Ok"
            onClicked: notice.provider.dismissNotice()
        }
    }
}
