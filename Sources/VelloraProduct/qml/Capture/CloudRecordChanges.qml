import QtQuick
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The note changes a cloud recording saved: one row per batch with its
// titles, when it was made or that it was undone, and Undo while it can
// be; Load Earlier Changes while older batches exist.
ColumnLayout {
    id: root

    property CloudRecordPanelView view: null

    objectName: "cloudRecordChanges"
    spacing: 8

    VLRows {
        Layout.fillWidth: true
        spacing: 8
        model: root.view !== null ? root.view.changes : []
        delegate: RowLayout {
            id: change
            required property cloudRecordChangeRow modelData
            objectName: "change." + modelData.batchID
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VLBodyText {
                    objectName: "changeTitle"
                    Layout.fillWidth: true
                    text: change.modelData.title
                    font: VLFont.body
                    color: VLColor.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                VLCaptionText {
                    objectName: "changeDetail"
                    Layout.fillWidth: true
                    text: change.modelData.detail
                    font: VLFont.callout
                    color: VLColor.textSecondary
                    wrapMode: Text.Wrap
                }
            }
            VLButton {
                objectName: "undo." + change.modelData.batchID
                visible: change.modelData.canUndo
                enabled: root.view.undoEnabled
                text: "Undo"
                kind: VLButtonKind.Secondary
                size: VLButtonSize.Small
                onClicked: root.view.undo(change.modelData.batchID)
            }
        }
    }
    VLLinkButton {
        objectName: "loadEarlierChanges"
        visible: root.view !== null && root.view.hasMoreHistory
        text: "Load Earlier Changes"
        onClicked: root.view.loadEarlierChanges()
    }
}
