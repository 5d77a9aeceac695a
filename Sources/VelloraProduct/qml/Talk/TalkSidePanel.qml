import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Talk side panel of the workspace: the hide button, the conversation
// as a compact timeline with the engine's notices and receipt, and the
// controls (mute, start or resume, cancel or end, add credits). Hiding it
// leaves the conversation running. Set `window` when loading it.
Rectangle {
    id: root

    property NotesWindowView window: null
    readonly property workspaceTalkPanelFace face: state.panel

    objectName: "workspace-talk-panel"
    color: Qt.rgba(VLColor.fillSecondary.r, VLColor.fillSecondary.g, VLColor.fillSecondary.b,
                   VLColor.fillSecondary.a * 0.45)
    Accessible.role: Accessible.Grouping
    Accessible.name: state.context

    CloudTalkWorkspaceView {
        id: state
        window: root.window
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 6
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            VLToolbarButton {
                objectName: "hideTalk"
                title: "Hide Talk"
                help: root.face.hideHelp
                symbol: "sidebar.right"
                onClicked: state.hide()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: VLColor.separator }

        // Transcript: the engine's notices, the compact timeline, then the
        // status and the receipt.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        TalkTimeline {
            id: transcript
            objectName: "sideTranscript"
            anchors.fill: parent
            anchors.margins: 16
            compact: true
            timeline: state.timeline
            onUndoRequested: changeID => state.undo(changeID)
            onOpenRequested: noteID => state.openNote(noteID)

            readonly property string scrollKey: root.face.scrollKey
            // Follows the newest content without animation; not on first display.
            onScrollKeyChanged: Qt.callLater(() => transcript.scrollToEnd(false))

            header: ColumnLayout {
                width: transcript.width
                spacing: 12
                VLStatusText {
                    objectName: "sideContinuationNotice"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    visible: text !== ""
                    text: root.face.continuationNotice
                    font: VLFont.meta
                    color: VLColor.textSecondary
                    wrapMode: Text.Wrap
                }
                VLStatusText {
                    objectName: "sideWarning"
                    alert: true
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    visible: text !== ""
                    text: root.face.warning
                    font: VLFont.callout
                    color: VLColor.warning
                    wrapMode: Text.Wrap
                }
                VLStatusText {
                    objectName: "sideReconnecting"
                    Layout.bottomMargin: 12
                    visible: root.face.reconnecting
                    text: "Reconnecting\u2026"
                    font: VLFont.callout
                    color: VLColor.warning
                }
            }

            footer: ColumnLayout {
                width: transcript.width
                spacing: 12
                Item { Layout.preferredHeight: 0 }
                VLStatusText {
                    objectName: "sideStatus"
                    alert: root.face.statusFailed
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.face.status
                    font: VLFont.callout
                    color: root.face.statusFailed ? VLColor.warning : VLColor.textSecondary
                    wrapMode: Text.Wrap
                }
                VLStatusText {
                    objectName: "sideSettlement"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.face.settlementSummary
                    font: VLFont.callout
                    color: VLColor.textSecondary
                    wrapMode: Text.Wrap
                }
                VLStatusText {
                    objectName: "sidePendingReceipt"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.face.pendingReceipt
                    font: VLFont.callout
                    color: VLColor.textSecondary
                    wrapMode: Text.Wrap
                }
                Item { objectName: "talk-end"; Layout.preferredHeight: 1; Layout.fillWidth: true }
            }
        }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: VLColor.separator }

        // Controls
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    objectName: "sideDot"
                    Layout.preferredWidth: 6
                    Layout.preferredHeight: 6
                    radius: 3
                    color: root.face.dotAccent ? VLColor.accentFill : VLColor.textMuted
                }
                VLCaptionText {
                    objectName: "sideStatusLine"
                    Layout.fillWidth: true
                    text: root.face.statusLine
                    font: VLFont.callout
                    color: VLColor.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                // The meter in a 56-point frame, its newest bars at the right.
                Item {
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 16
                    clip: true
                    VLLevelMeter {
                    objectName: "sideMeter"
                    anchors.right: parent.right
                    height: parent.height
                    count: 14
                    levels: {
                        const level = root.face.meterLevel || 0
                        const bars = []
                        for (let i = 0; i < 14; ++i) bars.push(level)
                        return bars
                    }
                    color: VLColor.accentFill
                    }
                }
            }
            RowLayout {
                spacing: 8
                VLButton {
                    objectName: "sideMute"
                    visible: root.face.showsMute
                    text: root.face.muted ? "Unmute" : "Mute"
                    symbol: root.face.muted ? "mic.slash" : "mic"
                    kind: VLButtonKind.Secondary
                    size: VLButtonSize.Small
                    enabled: root.face.muteEnabled
                    onClicked: state.toggleMute()
                }
                VLButton {
                    objectName: "sideStart"
                    visible: root.face.showsStart
                    text: root.face.startTitle
                    kind: VLButtonKind.Primary
                    size: VLButtonSize.Small
                    enabled: root.face.startEnabled
                    onClicked: state.start()
                }
                VLButton {
                    objectName: "sideStop"
                    visible: root.face.showsStop
                    text: root.face.stopTitle
                    kind: VLButtonKind.Destructive
                    size: VLButtonSize.Small
                    onClicked: state.stop()
                }
            }
            VLButton {
                objectName: "sideAddCredits"
                visible: root.face.showsAddCredits
                text: "Add Credits\u2026"
                kind: VLButtonKind.Primary
                size: VLButtonSize.Small
                onClicked: state.addCredits()
            }
            VLCaptionText {
                objectName: "sideKept"
                Layout.fillWidth: true
                visible: root.face.showsKeptNote
                text: root.face.keptNote
                font: VLFont.meta
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
}
