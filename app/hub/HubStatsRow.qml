import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Views

// One row of the statistics: pictogram, caption and sub-caption, value, bar.
ColumnLayout {
    id: statRow

    required property string icon
    required property string caption
    required property string subCaption
    required property string value
    required property real barPercent
    property bool compact: false
    property bool hidden: false

    spacing: compact ? 3 : 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Rectangle {
            Layout.preferredWidth: statRow.compact ? 28 : 36
            Layout.preferredHeight: Layout.preferredWidth
            radius: width / 2
            color: Theme.hubControl
            Image {
                anchors.centerIn: parent
                width: parent.width * 0.6
                height: width
                sourceSize.width: width * 2
                sourceSize.height: height * 2
                source: "icons/" + statRow.icon + ".svg"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: statRow.caption
                elide: Text.ElideRight
                color: Theme.hubInk
                font.pixelSize: 14
                font.weight: Font.Medium
                Accessible.ignored: statRow.hidden
            }
            Label {
                Layout.fillWidth: true
                text: statRow.subCaption
                elide: Text.ElideRight
                color: Theme.hubFaintInk
                font.pixelSize: 12
                Accessible.ignored: statRow.hidden
            }
        }
        Label {
            text: statRow.value
            color: Theme.hubInk
            font.pixelSize: statRow.compact ? 16 : 18
            font.weight: Font.Medium
            Accessible.ignored: statRow.hidden
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 4
        radius: 2
        color: Theme.hubLine
        Rectangle {
            width: parent.width * statRow.barPercent / 100
            height: parent.height
            radius: 2
            color: Theme.hubLight
        }
    }
}
