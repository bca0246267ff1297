import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "DeviceCodePicker"

    readonly property WorkspaceController workspace: Fixture.workspace

    DeviceCodePicker {
        id: picker
        workspace: Fixture.workspace
    }

    SignalSpy {
        id: committed
        target: picker
        signalName: "codeCommitted"
    }

    Repeater {
        id: entries
        model: picker
        Item {
            required property string label
            required property int kind
            required property bool highlighted
        }
    }

    function addProduct(name) {
        const dialog = workspace.addProductDialog
        dialog.openAdd(Fixture.repartoId, false)
        dialog.setFieldValue("name", name)
        dialog.setPrice("1,00")
        dialog.submit()
        tryVerify(() => Fixture.productIdNamed(name) !== "", 15000)
        return Fixture.productIdNamed(name)
    }

    function highlightedLabel() {
        for (let i = 0; i < entries.count; ++i) {
            if (entries.itemAt(i).highlighted)
                return entries.itemAt(i).label
        }
        return ""
    }

    // Types, then a type's free codes, then back and out, all by keys; Enter on a code binds it.
    function test_theKeysWalkBothLevelsAndBindACode() {
        picker.productId = addProduct("PICKER QML")
        Fixture.addFreeLabel("00-PICKER-QML")
        picker.value = ""
        compare(picker.open, false)
        compare(picker.handleKey(Qt.Key_Escape), false)
        verify(picker.handleKey(Qt.Key_Down))
        compare(picker.open, true)
        compare(picker.level, DeviceCodePicker.Types)
        compare(picker.highlightedIndex, 0)
        verify(entries.count >= 2)
        compare(entries.itemAt(0).label, "ESL-35BWRY")
        compare(entries.itemAt(0).kind, DeviceCodePicker.Type)
        compare(highlightedLabel(), "ESL-35BWRY")

        picker.handleKey(Qt.Key_Down)
        compare(picker.highlightedIndex, 1)
        picker.handleKey(Qt.Key_Up)
        compare(picker.highlightedIndex, 0)
        picker.handleKey(Qt.Key_Return)
        compare(picker.level, DeviceCodePicker.Codes)
        compare(picker.currentType, "ESL-35BWRY")
        compare(picker.highlightedIndex, 0)
        compare(entries.itemAt(0).kind, DeviceCodePicker.Back)
        compare(entries.itemAt(0).label, "ESL-35BWRY")

        picker.handleKey(Qt.Key_Escape)
        compare(picker.level, DeviceCodePicker.Types)
        compare(picker.open, true)
        picker.handleKey(Qt.Key_Escape)
        compare(picker.open, false)

        // Again into the codes: the first free code (in natural order) is bound to the product.
        picker.handleKey(Qt.Key_Down)
        picker.handleKey(Qt.Key_Enter)
        compare(picker.emptyText, "")
        compare(entries.itemAt(1).label, "00-PICKER-QML")
        picker.handleKey(Qt.Key_Down)
        compare(highlightedLabel(), "00-PICKER-QML")
        picker.handleKey(Qt.Key_Enter)
        compare(picker.open, false)
        compare(committed.count, 1)
        compare(committed.signalArguments[0][0], "00-PICKER-QML")
        tryVerify(() => Fixture.hasLabel(picker.productId), 15000)

        // Leaving the field closes the menu.
        picker.openMenu()
        compare(picker.open, true)
        picker.closeMenu()
        compare(picker.open, false)
    }
}
