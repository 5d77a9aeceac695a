import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// One batch of note changes: a link per changed note, the batch's time and
// its conversation, its Source and its Undo (or the Undone badge). The row
// is a changeBatchRow; the host performs the actions.
RowLayout {
    id: row
    objectName: "changeRow:" + modelData.sequence

    required property var modelData
    signal openNote(string noteID)
    signal openSession(string sessionID)
    signal showSource()
    signal undo()

    spacing: 16

    ColumnLayout {
        Layout.fillWidth: true
        // Its links are only as wide as their labels; the column still takes the row.
        Layout.maximumWidth: Number.POSITIVE_INFINITY
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        VLBodyText {
            visible: row.modelData.empty !== ""
            text: row.modelData.empty
            font: VLFont.body
            color: VLColor.text
        }
        VLRows {
            Layout.fillWidth: true
            spacing: 2
            fillsWidth: false
            model: row.modelData.notes
            delegate: VLLinkButton {
                id: link
                required property changedNoteRow modelData
                required property int index
                objectName: "noteLink:" + index
                text: modelData.label
                onClicked: row.openNote(modelData.noteID)
                VLToolTip {
                    objectName: "noteLinkHelp"
                    visible: link.hovered
                    text: "Open this note"
                }
            }
        }
        RowLayout {
            spacing: 4
            VLCaptionText {
                objectName: "batchTime"
                text: row.modelData.time
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            VLCaptionText {
                visible: row.modelData.conversation !== "unknown"
                text: "\u00B7"
                font: VLFont.callout
                color: VLColor.textTertiary
            }
            VLLinkButton {
                objectName: "openConversation"
                visible: row.modelData.conversation === "exists"
                text: "Open Conversation"
                font: VLFont.callout
                onClicked: row.openSession(row.modelData.sessionID)
            }
            VLCaptionText {
                objectName: "conversationDeleted"
                visible: row.modelData.conversation === "deleted"
                text: "Conversation deleted"
                font: VLFont.callout
                color: VLColor.textSecondary
            }
        }
    }

    RowLayout {
        Layout.alignment: Qt.AlignVCenter
        spacing: 4
        VLButton {
            id: sourceButton
            objectName: "sourceButton"
            text: "Source"
            kind: VLButtonKind.Ghost
            size: VLButtonSize.Small
            onClicked: row.showSource()
            VLToolTip {
                objectName: "sourceHelp"
                visible: sourceButton.hovered
                text: "The conversation, instructions and turns these changes came from"
            }
        }
        VLBadge {
            objectName: "undoneBadge"
            visible: row.modelData.undone
            text: "Undone"
            symbol: "arrow.uturn.backward"
            tone: VLTone.Neutral
        }
        VLButton {
            id: undoButton
            objectName: "undoButton"
            visible: row.modelData.showsUndo
            text: "Undo Changes"
            kind: VLButtonKind.Secondary
            size: VLButtonSize.Small
            onClicked: row.undo()
            VLToolTip {
                objectName: "undoHelp"
                visible: undoButton.hovered
                text: row.modelData.undoHelp
            }
        }
    }
}
