pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Views

// A drop-down of options: a button with the chosen option's label (or "—"
// muted) and a chevron, disabled without options. Arrows open it or move the
// highlight, Enter or Space choose, Escape closes.
AbstractButton {
    id: select

    property string value
    property OptionList options
    property int minimumListWidth: 0
    property int highlighted: 0
    readonly property string shownLabel: select.options && select.value !== "" ? select.options.labelOf(select.value) : ""
    signal committed(string value)

    function openList() {
        select.highlighted = 0
        for (let row = 0; row < select.options.count; ++row)
            if (select.options.valueAt(row) === select.value) select.highlighted = row
        list.open()
    }
    function choose(row) {
        list.close()
        const value = select.options.valueAt(row)
        if (value !== select.value)
            select.committed(value)
    }

    enabled: select.options !== null && select.options.count > 0
    Accessible.role: Accessible.ComboBox
    onClicked: list.opened ? list.close() : select.openList()
    Keys.onDownPressed: list.opened ? (select.highlighted = Math.min(select.highlighted + 1, select.options.count - 1)) : select.openList()
    Keys.onUpPressed: list.opened ? (select.highlighted = Math.max(select.highlighted - 1, 0)) : select.openList()
    Keys.onReturnPressed: list.opened ? select.choose(select.highlighted) : select.openList()
    Keys.onEnterPressed: list.opened ? select.choose(select.highlighted) : select.openList()
    Keys.onSpacePressed: list.opened ? select.choose(select.highlighted) : select.openList()
    Keys.onEscapePressed: list.close()

    implicitHeight: 36
    implicitWidth: 120
    leftPadding: 8
    rightPadding: 8
    background: Rectangle {
        radius: 6
        color: select.hovered && select.enabled ? Theme.controlHovered : "transparent"
        border.width: select.activeFocus ? 2 : 0
        border.color: Theme.accent
    }
    contentItem: RowLayout {
        spacing: 6
        Label {
            Layout.fillWidth: true
            text: select.shownLabel !== "" ? select.shownLabel : "—"
            color: select.shownLabel !== "" ? Theme.ink : Theme.mutedInk
            opacity: select.enabled ? 1 : 0.5
            elide: Text.ElideRight
            font.pixelSize: 14
        }
        Label {
            text: "▾"
            color: Theme.mutedInk
        }
    }

    Popup {
        id: list
        y: select.height + 4
        width: Math.max(select.width, select.minimumListWidth)
        height: Math.min(contentItem.implicitHeight, 240) + topPadding + bottomPadding
        padding: 4
        closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape
        background: Rectangle { radius: 8; color: Theme.cardBackground; border.color: Theme.cardBorder }
        contentItem: ListView {
            implicitHeight: contentHeight
            clip: true
            model: select.options
            currentIndex: select.highlighted
            Accessible.role: Accessible.List
            delegate: choiceRow
        }
    }

    // Outside the popup's deferred content, so that it may name itself.
    Component {
        id: choiceRow
        ItemDelegate {
            id: choice
            required property int index
            required property string value
            required property string label
            width: ListView.view.width
            highlighted: choice.index === select.highlighted
            text: (choice.value === select.value ? "✓ " : "") + choice.label
            Accessible.name: choice.label
            onHoveredChanged: if (choice.hovered) select.highlighted = choice.index
            onClicked: select.choose(choice.index)
        }
    }
}
