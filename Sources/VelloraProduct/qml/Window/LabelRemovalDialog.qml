import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// Confirms removing a label from every note; the notes are kept. Escape
// cancels.
SheetFrame {
    id: dialog
    objectName: "labelRemovalDialog"

    property NotesWindowView window: null

    visible: window !== null && window.deletingLabel !== ""
    width: 380
    title: "Remove this label from every note?"

    Shortcut {
        sequence: "Escape"
        enabled: dialog.visible
        onActivated: dialog.window.cancelRemove()
    }

    contentItem: ColumnLayout {
        spacing: 16
        ColumnLayout {
            spacing: 4
            VLHeadingText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: dialog.title
                font: VLFont.headline
                color: VLColor.text
            }
            VLBodyText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Your notes will be kept. The label will also be removed from notes in Trash."
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            VLButton {
                objectName: "cancelRemoval"
                text: "Cancel"
                kind: VLButtonKind.Ghost
                onClicked: dialog.window.cancelRemove()
            }
            VLButton {
                objectName: "confirmRemoval"
                text: "Remove Label"
                kind: VLButtonKind.Destructive
                onClicked: dialog.window.removeLabel()
            }
        }
    }
}
