import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Hub

// The greeting, the period, three figures and four rows with bars. It takes
// no input: the map under it still pans and zooms.
Rectangle {
    id: panel

    required property HubStatsModel stats
    property bool compact: false
    // Hidden from assistive technology while a store is open over the Hub.
    property bool hidden: false

    implicitHeight: content.implicitHeight + 2 * content.anchors.margins
    height: implicitHeight
    radius: 20
    color: Qt.rgba(2 / 255, 42 / 255, 114 / 255, 0.55)
    border.color: Qt.rgba(1, 1, 1, 0.14)

    ColumnLayout {
        id: content
        anchors { fill: parent; margins: panel.compact ? 14 : 24 }
        spacing: panel.compact ? 6 : 12

        Label {
            Layout.fillWidth: true
            text: panel.stats.greeting
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: panel.compact ? 20 : 26
            font.weight: Font.Medium
            Accessible.ignored: panel.hidden
        }
        Label {
            text: panel.stats.periodLabel
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13
            Accessible.ignored: panel.hidden
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: panel.compact ? 2 : 8
            spacing: panel.compact ? 20 : 32
            // Counted by length, so that the count-up only changes texts and
            // never rebuilds the delegates.
            Repeater {
                model: panel.stats.figures.length
                delegate: ColumnLayout {
                    required property int index
                    readonly property var modelData: panel.stats.figures[index]
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 0
                    Label {
                        text: modelData.value
                        color: "white"
                        font.pixelSize: panel.compact ? 24 : 34
                        font.weight: Font.Medium
                        Accessible.ignored: panel.hidden
                    }
                    Label {
                        text: modelData.caption
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 12
                        Accessible.ignored: panel.hidden
                    }
                }
            }
        }

        Repeater {
            model: panel.stats.rows.length
            delegate: HubStatsRow {
                required property int index
                Layout.fillWidth: true
                row: panel.stats.rows[index]
                compact: panel.compact
                hidden: panel.hidden
            }
        }
    }
}
