import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// Renames a label on every note, Trash included. "Rename" (and Return)
// does nothing while the name is blank; Escape cancels without a call.
SheetFrame {
    id: sheet
    objectName: "labelRenameSheet"

    property NotesWindowView view: null

    visible: view !== null && view.editingLabel !== ""
    width: 380
    onOpened: field.forceActiveFocus()

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.view.cancelRename()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.view.renameLabel()
    }

    contentItem: ColumnLayout {
        spacing: 16
        ColumnLayout {
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: "Rename Label"
                font: VLFont.pageTitle
                color: VLColor.text
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Updates this label on every note, including notes in Trash."
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }
        VLTextField {
            id: field
            objectName: "labelNameField"
            Layout.fillWidth: true
            placeholderText: "Label name"
            text: sheet.view !== null ? sheet.view.labelName : ""
            onTextEdited: sheet.view.labelName = text
            onSubmitted: sheet.view.renameLabel()
        }
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            VLButton {
                objectName: "cancelRename"
                text: "Cancel"
                kind: VLButtonKind.Ghost
                onClicked: sheet.view.cancelRename()
            }
            VLButton {
                objectName: "confirmRename"
                text: "Rename"
                kind: VLButtonKind.Primary
                enabled: sheet.view !== null && sheet.view.renameEnabled
                onClicked: sheet.view.renameLabel()
            }
        }
    }
}
