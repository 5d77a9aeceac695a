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

    property NotesWindowView window: null

    visible: window !== null && window.editingLabel !== ""
    width: 380
    title: "Rename Label"
    onOpened: field.forceActiveFocus()

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.window.cancelRename()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.window.renameLabel()
    }

    contentItem: ColumnLayout {
        spacing: 16
        ColumnLayout {
            spacing: 4
            VLHeadingText {
                text: sheet.title
                font: VLFont.pageTitle
                color: VLColor.text
            }
            VLBodyText {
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
            text: sheet.window !== null ? sheet.window.labelName : ""
            onTextEdited: sheet.window.labelName = text
            onSubmitted: sheet.window.renameLabel()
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
                onClicked: sheet.window.cancelRename()
            }
            VLButton {
                objectName: "confirmRename"
                text: "Rename"
                kind: VLButtonKind.Primary
                enabled: sheet.window !== null && sheet.window.renameEnabled
                onClicked: sheet.window.renameLabel()
            }
        }
    }
}
