import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The "Changed by Talk" section under a note of the library on this
// computer: the batches that touched the note, in a list of its own height,
// with Load Earlier Changes and each batch's source sheet. Invisible while
// no batch is loaded.
Item {
    id: root
    objectName: "noteTalkHistory"

    property NotesModel notes: null
    property string noteID: ""
    property bool expanded: false
    property alias history: historyModel

    implicitHeight: historyModel.shown ? column.implicitHeight + 28 : 0
    visible: historyModel.shown
    Accessible.ignored: !historyModel.shown

    NoteTalkHistoryModel {
        id: historyModel
        notes: root.notes
        noteID: root.noteID
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 12
        spacing: 8

        AbstractButton {
            id: disclosure
            objectName: "historyDisclosure"
            Layout.fillWidth: true
            implicitHeight: label.implicitHeight + 4
            Accessible.role: Accessible.Button
            Accessible.name: historyModel.accessibleLabel
            onClicked: root.expanded = !root.expanded
            contentItem: RowLayout {
                spacing: 6
                VLSymbol {
                    name: root.expanded ? "chevron.down" : "chevron.right"
                    size: 10
                    color: VLColor.textMuted
                }
                Text {
                    id: label
                    objectName: "historyLabel"
                    textFormat: Text.PlainText
                    // Said by the disclosure, whose name counts the changes in words.
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    text: historyModel.label
                    font: VLFont.callout
                    color: VLColor.textMuted
                }
            }
            background: null
        }

        ScrollView {
            id: scroll
            objectName: "historyList"
            visible: root.expanded
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(220, rows.implicitHeight + 16)
            // Shown while the changes scroll: a bar beside a list that fits
            // would hold nothing to move.
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            contentWidth: availableWidth
            ColumnLayout {
                id: rows
                width: scroll.availableWidth - 16
                spacing: 12
                Item { Layout.preferredHeight: 0 }
                VLRows {
                    Layout.fillWidth: true
                    spacing: 12
                    model: historyModel.rows
                    delegate: OrganizationChangeRow {
                        onOpenNote: function(noteID) { historyModel.openNote(noteID) }
                        onOpenSession: function(sessionID) { historyModel.openSession(sessionID) }
                        onShowSource: historyModel.showSource(modelData.sequence)
                        onUndo: historyModel.undo(modelData.sequence)
                    }
                }
                VLLinkButton {
                    objectName: "loadEarlier"
                    visible: historyModel.more
                    text: "Load Earlier Changes"
                    onClicked: historyModel.load(true)
                }
                VLCaptionText {
                    objectName: "historyStatus"
                    Layout.fillWidth: true
                    visible: historyModel.statusText !== ""
                    text: historyModel.statusText
                    wrapMode: Text.Wrap
                    font: VLFont.callout
                    color: VLColor.textSecondary
                }
            }
        }
    }

    // A dialog to a screen reader, named by the title of the sheet it shows.
    Dialog {
        id: sourceSheet
        objectName: "sourceSheetHost"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        header: null
        footer: null
        title: contentItem && contentItem.item ? contentItem.item.sheetTitle : ""
        visible: historyModel.source !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: historyModel.closeSource()
        Overlay.modal: Rectangle {
            color: VLColor.scrim
        }
        background: Rectangle {
            radius: VLRadius.lg
            color: VLColor.surfaceRaised
        }
        contentItem: Loader {
            active: historyModel.source !== null
            sourceComponent: VoiceOrganizationSourceView {
                source: historyModel.source
                onDismiss: sourceSheet.close()
            }
        }
    }
}
