import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One row of the statistics: pictogram, caption and sub-caption, value, bar.
ColumnLayout {
    id: statRow

    // {icon, caption, subCaption, value, barPercent}
    required property var row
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
            color: Qt.rgba(1, 1, 1, 0.12)
            Image {
                anchors.centerIn: parent
                width: parent.width * 0.6
                height: width
                sourceSize: Qt.size(width * 2, height * 2)
                source: "icons/" + statRow.row.icon + ".svg"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: statRow.row.caption
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Medium
                Accessible.ignored: statRow.hidden
            }
            Label {
                Layout.fillWidth: true
                visible: !statRow.compact
                text: statRow.row.subCaption
                elide: Text.ElideRight
                color: Qt.rgba(1, 1, 1, 0.65)
                font.pixelSize: 12
                Accessible.ignored: statRow.hidden
            }
        }
        Label {
            text: statRow.row.value
            color: "white"
            font.pixelSize: statRow.compact ? 16 : 18
            font.weight: Font.Medium
            Accessible.ignored: statRow.hidden
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, 0.14)
        Rectangle {
            width: parent.width * statRow.row.barPercent / 100
            height: parent.height
            radius: 2
            color: "#f7f7f7"
        }
    }
}
