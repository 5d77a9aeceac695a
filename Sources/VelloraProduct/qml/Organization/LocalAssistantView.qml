import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The writing-assistant sheet: runs a task over the note the editor had
// open, shows the result for review and writes it back only while the note
// is exactly as it was. Closing it in any way cancels a running task.
Item {
    id: sheet
    objectName: "assistantSheet"

    property NotesModel notes: null
    // The name its sheet is heard by: the title it shows.
    readonly property string sheetTitle: "Writing Assistant"
    property string noteID: ""
    property string sourceBody: ""
    property real sourceGeneration: 0
    property alias assistant: assistant
    property alias applying: applying
    signal dismiss()

    implicitWidth: 700
    implicitHeight: 510
    width: 700
    height: 510

    LocalWritingAssistant {
        id: assistant
    }
    LocalAssistantSheet {
        id: applying
        notes: sheet.notes
        noteID: sheet.noteID
        sourceBody: sheet.sourceBody
        sourceGeneration: sheet.sourceGeneration
    }
    property string action: "Summarize"

    Component.onDestruction: assistant.cancel()

    function close() {
        assistant.cancel()
        sheet.dismiss()
    }
    function apply(replace) {
        if (applying.apply(replace, assistant.result)) sheet.dismiss()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            VLHeadingText {
                text: sheet.sheetTitle
                font: VLFont.pageTitle
                color: VLColor.text
            }
            VLBodyText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Runs on this computer with the system\u2019s on-device model. Your note stays unchanged until you apply a result."
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }

        VLBanner {
            objectName: "availabilityBanner"
            Layout.fillWidth: true
            visible: !assistant.available
            tone: VLTone.Neutral
            symbol: "sparkles"
            message: assistant.status
            VLButton {
                objectName: "checkAgain"
                text: "Check Again"
                size: VLButtonSize.Small
                enabled: !assistant.running
                onClicked: assistant.refreshAvailability()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SegmentedPicker {
                objectName: "taskPicker"
                Layout.preferredWidth: 300
                label: "Task"
                options: [{value: "Summarize", title: "Summarize"}, {value: "Proofread", title: "Proofread"},
                          {value: "Action items", title: "Action items"}]
                value: sheet.action
                enabled: !assistant.running
                onChosen: function(value) { sheet.action = value }
            }
            Item { Layout.fillWidth: true }
            VLSpinner {
                objectName: "progress"
                visible: assistant.running
                running: assistant.running
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            VLButton {
                objectName: "stop"
                visible: assistant.running
                text: "Stop"
                onClicked: assistant.cancel()
            }
            VLButton {
                objectName: "generate"
                visible: !assistant.running
                text: "Generate"
                kind: VLButtonKind.Primary
                enabled: assistant.available
                onClicked: assistant.generate(sheet.sourceBody, sheet.action)
            }
        }

        VLBanner {
            objectName: "errorBanner"
            Layout.fillWidth: true
            visible: assistant.error !== ""
            tone: VLTone.Warning
            symbol: "exclamationmark.triangle"
            message: assistant.error
        }

        VLCard {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 16
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 120
                // Shown while the answer scrolls.
                ScrollBar.vertical.policy: ScrollBar.AsNeeded
                TextEdit {
                    objectName: "result"
                    width: parent.width
                    readOnly: true
                    // Read-only text: heard as text, never an edit field.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: VLFont.body
                    text: assistant.result !== "" ? assistant.result : "The result appears here for review."
                    color: assistant.result !== "" ? VLColor.text : VLColor.textSecondary
                }
            }
        }

        VLBanner {
            objectName: "applyBanner"
            Layout.fillWidth: true
            visible: applying.applyError !== ""
            tone: VLTone.Warning
            symbol: "exclamationmark.triangle"
            message: applying.applyError
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VLButton {
                objectName: "close"
                text: "Close"
                onClicked: sheet.close()
            }
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "replace"
                text: "Replace Note Text"
                enabled: assistant.result !== "" && !assistant.running
                onClicked: sheet.apply(true)
            }
            VLButton {
                objectName: "append"
                text: "Append to Note"
                enabled: assistant.result !== "" && !assistant.running
                onClicked: sheet.apply(false)
            }
        }
    }
}
