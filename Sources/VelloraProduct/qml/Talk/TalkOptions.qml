import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Talk options: the language of new conversations and the preferences
// for the agent with their limit. Both are disabled while a conversation
// connects, runs or finalizes.
//
// Properties a host gives:
//   notes: the NotesModel whose cloud talk engine is edited.
ColumnLayout {
    id: root

    property NotesModel notes: null
    readonly property TalkOptionsView options: optionsView

    objectName: "talkOptions"
    spacing: 12

    TalkOptionsView {
        id: optionsView
        notes: root.notes
    }

    RowLayout {
        Layout.fillWidth: true
        VLBodyText {
            text: "Language"
            font: VLFont.body
            color: VLColor.text
        }
        Item { Layout.fillWidth: true }
        VLLanguagePicker {
            objectName: "talkLanguage"
            languages: optionsView.languages
            selection: optionsView.language
            enabled: optionsView.editable
            Accessible.name: "Language for new conversations"
            onChosen: code => optionsView.language = code
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        VLBodyText {
            text: "Preferences for your agent"
            font: VLFont.body
            color: VLColor.text
        }
        VLTextArea {
            objectName: "talkInstructions"
            Layout.fillWidth: true
            framed: true
            fixedHeight: 120
            enabled: optionsView.editable
            text: optionsView.instructions
            Accessible.name: "Preferences for your agent"
            onTextChanged: if (text !== optionsView.instructions) optionsView.instructions = text
        }
        VLCaptionText {
            objectName: "talkOptionsHint"
            Layout.fillWidth: true
            text: optionsView.hint
            font: VLFont.callout
            color: optionsView.hintDanger ? VLColor.danger : VLColor.textSecondary
            wrapMode: Text.Wrap
        }
    }
}
