import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vellora.Design

// The updater's window, one page per phase: update found (its notes and
// choices), download progress, ready to install, up to date, failure.
// `updater` is the engine; every choice is one of its actions.
Window {
    id: window

    property QtObject updater
    readonly property string phase: updater ? updater.phase : "idle"

    title: phase === "found" ? "Software Update" : "Vellora Update"
    width: 520
    height: phase === "found" ? 420 : 200
    minimumWidth: 420
    minimumHeight: 180
    color: VLColor.canvas
    visible: updater ? updater.windowVisible : false
    onClosing: if (updater) updater.dismiss()

    Shortcut { sequences: [StandardKey.Cancel]; onActivated: window.close() }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        VLHeadingText {
            objectName: "updateTitle"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font: VLFont.headline
            color: VLColor.text
            text: window.updater ? window.updater.title : ""
        }
        VLCaptionText {
            objectName: "updateDetail"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font: VLFont.callout
            color: VLColor.textSecondary
            text: window.updater ? window.updater.detail : ""
        }
        ScrollView {
            visible: window.phase === "found"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The notes wrap at the view's width; left to size the content
            // themselves, their width and their wrapping feed each other.
            contentWidth: availableWidth
            TextArea {
                objectName: "updateNotes"
                readOnly: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: window.updater ? window.updater.notes : ""
                font: VLFont.body
                color: VLColor.text
                Accessible.role: Accessible.EditableText
                Accessible.name: "Release notes"
            }
        }
        ProgressBar {
            objectName: "updateProgress"
            visible: window.phase === "downloading" || window.phase === "installing" || window.phase === "checking"
            Layout.fillWidth: true
            indeterminate: window.phase !== "downloading"
            value: window.updater ? window.updater.progress : 0
            Accessible.name: "Update progress"
        }
        CheckBox {
            objectName: "automaticChecks"
            visible: window.phase === "found"
            text: "Check for updates automatically"
            // The style draws from the palette: the window's colours, which
            // follow the appearance, not the system's light ones. Its box
            // lines up with the texts above.
            leftPadding: 0
            palette.windowText: VLColor.text
            palette.text: VLColor.text
            palette.base: VLColor.surface
            palette.window: VLColor.canvas
            checked: window.updater ? window.updater.automaticallyChecks : false
            onToggled: window.updater.automaticallyChecks = checked
            Accessible.name: text
        }
        Item { Layout.fillHeight: window.phase !== "found" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VLButton {
                objectName: "skipVersion"
                visible: window.phase === "found"
                text: "Skip This Version"
                kind: VLButtonKind.Ghost
                Accessible.name: text
                onClicked: window.updater.skipThisVersion()
            }
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "remindLater"
                visible: window.phase === "found"
                text: "Remind Me Later"
                Accessible.name: text
                onClicked: window.updater.remindMeLater()
            }
            VLButton {
                objectName: "installUpdate"
                visible: window.phase === "found"
                text: "Install Update"
                kind: VLButtonKind.Primary
                Accessible.name: text
                onClicked: window.updater.installUpdate()
            }
            VLButton {
                objectName: "installAndRelaunch"
                visible: window.phase === "ready"
                text: "Install and Relaunch"
                kind: VLButtonKind.Primary
                Accessible.name: text
                onClicked: window.updater.installAndRelaunch()
            }
            VLButton {
                objectName: "cancelDownload"
                visible: window.phase === "downloading"
                text: "Cancel"
                Accessible.name: text
                onClicked: window.updater.dismiss()
            }
            VLButton {
                objectName: "updateOK"
                visible: window.phase === "upToDate" || window.phase === "failed"
                text: "OK"
                kind: VLButtonKind.Primary
                Accessible.name: text
                onClicked: window.updater.dismiss()
            }
        }
    }
}
