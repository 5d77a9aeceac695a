import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Talk pane of the cloud library's settings: when a conversation stops
// by itself, how to start Talk, the credits available with the way to the
// usage list, and the agent options of new conversations.
ColumnLayout {
    id: root

    property NotesModel notes: null
    readonly property talkSettingsFace face: state.face
    readonly property CloudTalkSettingsView view: state

    objectName: "talkSettingsPane"
    spacing: 20

    CloudTalkSettingsView {
        id: state
        notes: root.notes
    }

    VLFormSection {
        objectName: "talkSection"
        Layout.fillWidth: true
        title: "Talk"
        footer: "Applies to new conversations. You can end a conversation at any time."
        VLFormRow {
            objectName: "autoStopRow"
            visible: root.face.offersAutoStop
            title: "Auto-stop after"
            SegmentedPicker {
                objectName: "autoStopPicker"
                label: "Auto-stop after"
                enabled: root.face.pickerEnabled
                options: state.autoStopLabels.map((title, index) => ({value: String(index), title: title}))
                value: String(root.face.autoStopIndex)
                onChosen: (value) => state.chooseAutoStop(Number(value))
            }
        }
        VLCaptionText {
            objectName: "noAutoStopNote"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            visible: root.face.showsNoAutoStopNote
            text: "Talk continues until you end it, its funded time runs out, or the connection ends."
            font: VLFont.callout
            color: VLColor.textSecondary
            wrapMode: Text.Wrap
        }
        VLFormRow {
            objectName: "longerConversationsRow"
            visible: !root.face.offersAutoStop
            title: "Longer conversations"
            detail: "Longer Talk sessions are not available for this account yet."
            VLButton {
                objectName: "talkCheckAgain"
                text: "Check Again"
                size: VLButtonSize.Small
                enabled: root.face.checkAgainEnabled
                onClicked: state.checkAgain()
            }
        }
        VLFormRow {
            objectName: "startTalkRow"
            title: "Start Talk"
            detail: "From any note or page."
            VLBodyText {
                text: "Ctrl+Shift+T"
                font.family: "monospace"
                font.pixelSize: VLFont.body.pixelSize
                color: VLColor.textSecondary
            }
        }
    }

    VLFormSection {
        objectName: "creditsSection"
        Layout.fillWidth: true
        title: "Credits"
        footer: "Talk uses subscription credits. Available credits exclude time already held by a running session."
        VLFormRow {
            objectName: "availableNowRow"
            title: "Available now"
            value: root.face.availableNow
        }
        VLFormRow {
            title: "Usage"
            VLButton {
                objectName: "viewUsage"
                text: "View Usage"
                size: VLButtonSize.Small
                onClicked: state.viewUsage()
            }
        }
    }

    VLFormSection {
        objectName: "agentSection"
        Layout.fillWidth: true
        title: "Agent"
        Component.onCompleted: state.appear()
        Component.onDestruction: state.disappear()
        TalkOptions {
            Layout.fillWidth: true
            Layout.margins: 12
            notes: root.notes
        }
    }
}
