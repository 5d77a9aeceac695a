import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The note changed elsewhere: the draft beside the saved version, and the
// choice of which to keep. Escape is "Decide Later" (and closes the sheet
// when only its header shows); Return is "Keep My Draft" unless the saved
// version is in the Trash.
SheetFrame {
    id: sheet
    objectName: "conflictSheet"

    property NotesWindowView window: null
    readonly property var conflict: window !== null ? window.conflict : ({})
    readonly property bool versions: conflict.versions === true

    visible: conflict.shown === true
    width: 760
    title: "This Note Changed Elsewhere"
    height: versions ? 460 : implicitHeight

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.window.decideLater()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && sheet.versions && sheet.conflict.keepEnabled === true
        onActivated: sheet.window.resolveConflict(true)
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
                text: "Your draft is intact. Compare both versions, then choose which one to keep."
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }
        RowLayout {
            visible: sheet.versions
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            ConflictVersion {
                objectName: "draftVersion"
                label: "Your draft"
                title: sheet.conflict.draftTitle || ""
                body: sheet.conflict.draftBody || ""
            }
            ConflictVersion {
                objectName: "savedVersion"
                label: "Saved version"
                title: sheet.conflict.savedTitle || ""
                body: sheet.conflict.savedBody || ""
            }
        }
        RowLayout {
            visible: sheet.versions
            Layout.fillWidth: true
            VLButton {
                objectName: "decideLater"
                text: "Decide Later"
                kind: VLButtonKind.Ghost
                onClicked: sheet.window.decideLater()
            }
            Item {
                Layout.fillWidth: true
            }
            VLButton {
                objectName: "useSaved"
                text: "Use Saved Version"
                kind: VLButtonKind.Secondary
                onClicked: sheet.window.resolveConflict(false)
            }
            VLButton {
                objectName: "keepDraft"
                text: "Keep My Draft"
                kind: VLButtonKind.Primary
                enabled: sheet.conflict.keepEnabled === true
                onClicked: sheet.window.resolveConflict(true)
            }
        }
    }
}
