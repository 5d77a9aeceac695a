import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The "Agent Instructions" settings pane: the instruction text and the
// automation policy of the organization model's draft, its conflict with a
// revision saved in another window, and Save, Use Defaults and Discard. It
// loads the saved revision each time it comes on screen. The host gives it
// the notes model.
Item {
    id: pane
    objectName: "instructionsPane"

    property NotesModel notes: null
    readonly property VoiceOrganizationModel organization: access.organization
    readonly property bool loaded: organization !== null && organization.hasInstructions

    implicitWidth: 560
    implicitHeight: section.implicitHeight

    VoiceInstructionSettingsModel {
        id: access
        notes: pane.notes
    }

    onVisibleChanged: if (visible) access.appeared()
    Component.onCompleted: if (visible) access.appeared()
    onOrganizationChanged: if (visible && organization !== null) access.appeared()

    VLFormSection {
        id: section
        width: parent.width
        title: "Agent Instructions"
        footer: "Used by Talk when it organizes a conversation into notes. Saved changes apply to new conversations; one already in progress keeps its original instructions."

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                VLCaptionText {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Describe how to organize your thoughts: topics, preferred notes, labels, language and when to ask."
                    font: VLFont.callout
                    color: VLColor.textSecondary
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 150
                    Layout.minimumHeight: 130
                    enabled: pane.loaded
                    background: Rectangle {
                        radius: 8
                        color: VLColor.field
                        border.width: 1
                        border.color: VLColor.borderStrong
                    }
                    TextArea {
                        id: editor
                        objectName: "instructionsEditor"
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font: VLFont.body
                        color: VLColor.text
                        padding: 8
                        background: null
                        Accessible.name: "Agent instructions"
                        text: pane.organization !== null ? pane.organization.body : ""
                        onTextChanged: if (pane.organization !== null && text !== pane.organization.body)
                                           pane.organization.body = text
                    }
                }
                VLCaptionText {
                    objectName: "tooLong"
                    Layout.fillWidth: true
                    visible: pane.organization !== null && pane.organization.bodyTooLong
                    text: "These instructions are too long. Shorten them before saving."
                    font: VLFont.meta
                    color: VLColor.danger
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                VLBodyText {
                    Layout.fillWidth: true
                    text: "Apply note changes"
                    font: VLFont.body
                    color: VLColor.text
                }
                SegmentedPicker {
                    objectName: "automationPicker"
                    label: "Apply note changes"
                    enabled: pane.loaded
                    options: [{value: "automatic", title: "Automatically"}, {value: "review", title: "After I Review"}]
                    value: pane.organization !== null ? pane.organization.automation : "automatic"
                    onChosen: function(value) { pane.organization.automation = value }
                }
            }

            VLBanner {
                objectName: "conflictBanner"
                Layout.fillWidth: true
                visible: pane.organization !== null && pane.organization.hasConflict
                tone: VLTone.Warning
                symbol: "exclamationmark.triangle"
                title: pane.organization !== null ? pane.organization.conflictTitle : ""
                message: pane.organization !== null ? pane.organization.conflictMessage : ""
                VLButton {
                    objectName: "keepDraft"
                    text: "Keep My Draft"
                    size: VLButtonSize.Small
                    onClicked: pane.organization.keepInstructionDraft()
                }
                VLButton {
                    objectName: "reload"
                    text: "Reload"
                    size: VLButtonSize.Small
                    onClicked: pane.organization.discardInstructionDraft()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                VLBadge {
                    objectName: "unsavedBadge"
                    visible: pane.organization !== null && pane.organization.instructionsDirty
                    text: "Unsaved"
                    tone: VLTone.Warning
                }
                TextEdit {
                    objectName: "settingsStatus"
                    Layout.fillWidth: true
                    // Wraps in the room left beside the buttons, whatever its length.
                    Layout.preferredWidth: 120
                    readOnly: true
                    // Read-only text: heard as text, never an edit field.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: pane.organization !== null ? pane.organization.settingsStatus : ""
                    font: VLFont.meta
                    color: VLColor.textSecondary
                }
                VLButton {
                    objectName: "retry"
                    visible: !pane.loaded
                    text: "Retry"
                    size: VLButtonSize.Small
                    onClicked: access.appeared()
                }
                VLButton {
                    objectName: "discard"
                    visible: pane.organization !== null && pane.organization.instructionsDirty
                             && !pane.organization.hasConflict
                    text: "Discard Edits"
                    size: VLButtonSize.Small
                    onClicked: pane.organization.discardInstructionDraft()
                }
                VLButton {
                    objectName: "useDefaults"
                    text: "Use Defaults"
                    size: VLButtonSize.Small
                    enabled: pane.loaded
                    onClicked: pane.organization.useDefaults()
                }
                VLButton {
                    objectName: "save"
                    text: "Save"
                    kind: VLButtonKind.Primary
                    size: VLButtonSize.Small
                    enabled: pane.organization !== null && pane.organization.canSaveInstructions
                    onClicked: pane.organization.startSavingInstructions()
                }
            }
        }
    }
}
