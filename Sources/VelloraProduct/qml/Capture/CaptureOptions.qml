import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The options sheet's content: the recording options (language, the
// transcription context with its limit, credits and Manage…) or the Talk
// options, and Done.
ColumnLayout {
    id: root

    property NotesModel notes: null
    property bool talk: false
    readonly property CaptureOptionsView options: optionsView
    signal done()

    objectName: "captureOptions"
    spacing: 16

    CaptureOptionsView {
        id: optionsView
        notes: root.notes
        talk: root.talk
    }

    VLHeadingText {
        objectName: "optionsTitle"
        text: optionsView.title
        font: VLFont.sectionTitle
        color: VLColor.text
    }

    ColumnLayout {
        objectName: "recordOptions"
        visible: !root.talk
        Layout.fillWidth: true
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            VLBodyText {
                text: "Language"
                font: VLFont.body
                color: VLColor.text
            }
            Item { Layout.fillWidth: true }
            VLLanguagePicker {
                objectName: "optionsLanguage"
                languages: optionsView.languages
                selection: optionsView.language
                enabled: optionsView.editable
                Accessible.name: "Language for new recordings"
                onChosen: code => optionsView.language = code
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            VLBodyText {
                text: "Transcription context"
                font: VLFont.body
                color: VLColor.text
            }
            VLTextArea {
                objectName: "optionsInstructions"
                Layout.fillWidth: true
                framed: true
                fixedHeight: 96
                enabled: optionsView.editable
                text: optionsView.instructions
                Accessible.name: "Transcription context"
                onTextChanged: if (text !== optionsView.instructions) optionsView.instructions = text
            }
            VLCaptionText {
                objectName: "optionsHint"
                Layout.fillWidth: true
                text: optionsView.hint
                font: VLFont.callout
                color: optionsView.hintDanger ? VLColor.danger : VLColor.textSecondary
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.fillWidth: true
            VLCaptionText {
                text: "Cloud recordings use Pro credits."
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "optionsManage"
                text: "Manage…"
                kind: VLButtonKind.Glass
                size: VLButtonSize.Small
                enabled: optionsView.manageEnabled
                onClicked: optionsView.manage()
            }
        }
    }

    TalkOptions {
        visible: root.talk
        Layout.fillWidth: true
        notes: root.notes
    }

    Item { Layout.fillHeight: true }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        VLButton {
            objectName: "optionsDone"
            text: "Done"
            kind: VLButtonKind.Primary
            onClicked: root.done()
        }
    }
    // Return is the sheet's default action (the context field keeps it for new lines).
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible
        onActivated: root.done()
    }
}
