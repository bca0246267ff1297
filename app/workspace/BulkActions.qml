import QtQuick
import QtQuick.Layouts
import Lumaro.Views
import Lumaro.Workspace

// The bottom toolbar's selection layer: department, price type and
// percentage drafts, deletion, then "Cancella" and "Salva". Only one menu or
// popover is open at a time, and all close when the selection empties.
RowLayout {
    id: actions

    required property WorkspaceController workspace
    readonly property BulkEditor editor: actions.workspace.bulkEditor
    readonly property bool canPersist: actions.workspace.provider.canPersist
    readonly property bool selecting: actions.workspace.productList.selectedCount > 0

    function closeAll() {
        reparti.close()
        priceType.close()
        percent.close()
    }
    onSelectingChanged: if (!actions.selecting) actions.closeAll()

    spacing: 6

    ChoiceMenuButton {
        id: reparti
        fallbackText: "Reparti"
        options: actions.editor.repartoOptions
        value: actions.editor.repartoDraft
        enabled: actions.canPersist && options.count > 0
        onClicked: { priceType.close(); percent.close() }
        onChosen: value => actions.editor.setRepartoDraft(value)
    }
    ChoiceMenuButton {
        id: priceType
        fallbackText: "Tipo di prezzo"
        showChoice: false
        options: actions.editor.priceTypeOptions
        value: actions.editor.priceTypeDraft
        enabled: actions.canPersist
        onClicked: { reparti.close(); percent.close() }
        onChosen: value => actions.editor.setPriceTypeDraft(value)
    }
    AppButton {
        id: percentButton
        text: actions.editor.percentButtonText
        enabled: actions.canPersist
        onClicked: {
            reparti.close()
            priceType.close()
            percent.opened ? percent.close() : percent.open()
        }
        PercentPopover {
            id: percent
            y: -height - 8
            initialText: actions.editor.percentText
            onTextSubmitted: text => { if (actions.editor.setPercentText(text)) close() }
        }
    }
    AppButton {
        text: actions.editor.deleteButtonText
        enabled: actions.canPersist
        onClicked: { actions.closeAll(); actions.editor.deleteSelected() }
    }
    Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 28; color: Theme.cardBorder }
    AppButton {
        text: "Cancella"
        enabled: actions.canPersist
        onClicked: { actions.closeAll(); actions.editor.cancel() }
    }
    AppButton {
        text: "Salva"
        enabled: actions.editor.saveEnabled
        highlighted: enabled
        onClicked: { actions.closeAll(); actions.editor.save() }
    }
}
