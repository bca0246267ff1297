pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Lumaro.Views

// A toolbar button that opens a single-choice list of options: it reads the
// chosen option's label, else its fallback text; choosing sets the value and
// closes the list. Disabled without options.
AppButton {
    id: button

    property OptionList options
    property string value
    property string fallbackText
    property bool showChoice: true
    signal chosen(string value)

    function close() { menu.close() }

    text: button.showChoice && button.value !== "" ? button.options.labelOf(button.value) : button.fallbackText
    Accessible.name: button.fallbackText
    enabled: button.options !== null && button.options.count > 0
    onClicked: menu.opened ? menu.close() : menu.open()

    Popup {
        id: menu
        y: -height - 8
        width: Math.max(button.width, 200)
        height: Math.min(contentItem.implicitHeight, 320) + topPadding + bottomPadding
        padding: 4
        focus: true
        closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape
        background: Rectangle { radius: 10; color: Theme.cardBackground; border.color: Theme.cardBorder }
        contentItem: ListView {
            implicitHeight: contentHeight
            clip: true
            model: button.options
            focus: true
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: button.fallbackText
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
            text: (choice.value === button.value ? "✓ " : "") + choice.label
            highlighted: ListView.isCurrentItem
            Accessible.role: Accessible.RadioButton
            Accessible.name: choice.label
            Accessible.checked: choice.value === button.value
            onClicked: { menu.close(); button.chosen(choice.value) }
            Keys.onReturnPressed: clicked()
            Keys.onSpacePressed: clicked()
        }
    }
}
