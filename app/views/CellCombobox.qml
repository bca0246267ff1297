pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views

// A completing field over a list of options: it shows the label of the
// option whose value is the value, offers the options its text matches, and
// commits an option's value. Free text that matches no option is refused
// (the shown label comes back) unless `freeText` allows it.
TextField {
    id: field

    property string value
    property OptionList options
    property bool monospace: false
    property bool freeText: false
    property int minimumListWidth: 0
    property int highlighted: 0
    signal committed(string value)

    function shownLabel() { return field.options ? field.options.labelOf(field.value) : field.value }
    function choose(value) {
        list.close()
        field.text = field.options.labelOf(value)
        if (value !== field.value)
            field.committed(value)
    }
    // Enter or leaving the field: an option named by the text, else free text, else the old label.
    function resolveText() {
        const value = field.options ? field.options.resolve(field.text) : ""
        if (value !== "") {
            field.choose(value)
        } else if (field.freeText && field.text.trim() !== "" && field.text !== field.value) {
            field.committed(field.text)
        } else {
            field.text = field.shownLabel()
        }
        list.close()
    }

    text: shownLabel()
    onValueChanged: if (!field.activeFocus) field.text = field.shownLabel()
    onTextEdited: { field.highlighted = 0; filter.text = field.text; list.open() }
    onActiveFocusChanged: {
        if (field.activeFocus) {
            filter.text = ""
            field.highlighted = 0
            list.open()
        } else {
            field.resolveText()
        }
    }
    Keys.onDownPressed: {
        if (!list.opened) list.open()
        else field.highlighted = Math.min(field.highlighted + 1, filter.count - 1)
    }
    Keys.onUpPressed: field.highlighted = Math.max(field.highlighted - 1, 0)
    Keys.onReturnPressed: field.enterPressed()
    Keys.onEnterPressed: field.enterPressed()
    Keys.onEscapePressed: { field.text = field.shownLabel(); list.close(); field.focus = false }
    function enterPressed() {
        if (list.opened && filter.count > 0 && filter.text !== "")
            field.choose(filter.valueAt(field.highlighted))
        else
            field.resolveText()
        field.focus = false
    }

    color: Theme.ink
    font.pixelSize: 14
    font.family: field.monospace ? "monospace" : Theme.bodyFont
    leftPadding: 8
    rightPadding: 8
    selectByMouse: true
    background: Rectangle {
        implicitHeight: 36
        radius: 6
        color: field.activeFocus ? Theme.cardBackground : "transparent"
        border.width: field.activeFocus ? 2 : (field.hovered && field.enabled ? 1 : 0)
        border.color: field.activeFocus ? Theme.accent : Theme.cardBorder
    }

    OptionFilter {
        id: filter
        options: field.options
    }

    Popup {
        id: list
        y: field.height + 4
        width: Math.max(field.width, field.minimumListWidth)
        height: Math.min(contentItem.implicitHeight, 240) + topPadding + bottomPadding
        padding: 4
        visible: opened && filter.count > 0
        closePolicy: Popup.CloseOnPressOutsideParent
        background: Rectangle { radius: 8; color: Theme.cardBackground; border.color: Theme.cardBorder }
        contentItem: ListView {
            implicitHeight: contentHeight
            clip: true
            model: filter
            currentIndex: field.highlighted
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
            required property string hint
            width: ListView.view.width
            highlighted: choice.index === field.highlighted
            text: choice.label + (choice.hint !== "" ? "  " + choice.hint : "")
            Accessible.name: choice.label
            font.family: field.font.family
            onHoveredChanged: if (choice.hovered) field.highlighted = choice.index
            onClicked: field.choose(choice.value)
        }
    }
}
