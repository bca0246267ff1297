pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Hub
import Lumaro.Views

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
    color: Theme.hubPanel
    border.color: Theme.hubLine

    ColumnLayout {
        id: content
        anchors { fill: parent; margins: panel.compact ? 14 : 24 }
        spacing: panel.compact ? 6 : 12

        Label {
            Layout.fillWidth: true
            text: panel.stats.greeting
            elide: Text.ElideRight
            color: Theme.hubInk
            font.pixelSize: panel.compact ? 20 : 26
            font.weight: Font.Medium
            Accessible.ignored: panel.hidden
        }
        Label {
            text: panel.stats.periodLabel
            color: Theme.hubMutedInk
            font.pixelSize: 13
            Accessible.ignored: panel.hidden
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: panel.compact ? 2 : 8
            spacing: panel.compact ? 20 : 32
            Repeater {
                model: panel.stats.figures
                delegate: ColumnLayout {
                    id: figure
                    required property string value
                    required property string caption
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 0
                    Label {
                        text: figure.value
                        color: Theme.hubInk
                        font.pixelSize: panel.compact ? 24 : 34
                        font.weight: Font.Medium
                        Accessible.ignored: panel.hidden
                    }
                    Label {
                        text: figure.caption
                        color: Theme.hubMutedInk
                        font.pixelSize: 12
                        Accessible.ignored: panel.hidden
                    }
                }
            }
        }

        // The count-up changes the rows' data in place; the delegates stay.
        Repeater {
            model: panel.stats.rows
            delegate: HubStatsRow {
                Layout.fillWidth: true
                compact: panel.compact
                hidden: panel.hidden
            }
        }
    }
}
