import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Talk panel of the capture page: the availability gate, the
// introduction or the conversation (notices, transcript, status row), and
// the footer with the phase's controls. It keeps no state: everything comes
// from its presenter, TalkPanelView, over the window's notes model and its
// cloud talk engine.
//
// Properties a host gives:
//   window: the NotesWindowView (notes model, fixture, commands); required.
// Readable: `view` (the TalkPanelView), `panel` (its decisions).
// Accessibility identifier (objectName): "cloud-talk".
Item {
    id: root

    property NotesWindowView window: null
    readonly property TalkPanelView view: panelView
    readonly property talkPanelFace panel: panelView.panel
    readonly property string body: panel.body || "introduction"

    objectName: "cloud-talk"
    implicitWidth: 480
    implicitHeight: column.implicitHeight

    TalkPanelView {
        id: panelView
        window: root.window
    }

    // The appearance task runs while the panel is on screen; it starts
    // after the change that showed the panel has been handled.
    readonly property bool onScreen: visible && root.window !== null
    function followScreen() { panelView.setOnScreen(root.onScreen) }
    onOnScreenChanged: Qt.callLater(followScreen)
    Component.onCompleted: Qt.callLater(followScreen)
    Component.onDestruction: panelView.setOnScreen(false)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.bottomMargin: 28
        spacing: 0

        // The gate: Talk not switched on for this app, or a failed check.
        ColumnLayout {
            objectName: "talkGate"
            visible: root.body === "gate"
            Layout.fillWidth: true
            Layout.fillHeight: visible
            Layout.topMargin: 16
            spacing: 12
            VLHeadingText {
                objectName: "talkGateTitle"
                Layout.fillWidth: true
                text: root.panel.gateTitle
                font.family: VLFont.display.family
                font.pixelSize: VLFont.display.pixelSize
                font.weight: VLFont.display.weight
                font.letterSpacing: -0.64
                color: VLColor.text
                wrapMode: Text.Wrap
            }
            VLBodyText {
                objectName: "talkGateText"
                Layout.fillWidth: true
                text: root.panel.gateText
                font.family: VLFont.body.family
                font.pixelSize: 14
                lineHeight: font.pixelSize + 3
                lineHeightMode: Text.FixedHeight
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
            VLSpinner {
                objectName: "talkGateChecking"
                visible: root.panel.gateProgress
                running: visible
                implicitWidth: 16
                implicitHeight: 16
                Accessible.name: "Checking"
            }
            VLButton {
                objectName: "talkGateCheckAgain"
                visible: root.panel.gateCheckAgain
                text: "Check Again"
                kind: VLButtonKind.Glass
                onClicked: panelView.press("checkAvailability")
            }
            Item { Layout.fillHeight: true }
        }

        // The introduction. A column, not a layout: its texts wrap once it is
        // shown, and a layout shown with them kept the heights of their
        // unwrapped lines, drawing the headline's second line over the text.
        Column {
            objectName: "talkIntroduction"
            visible: root.body === "introduction"
            Layout.fillWidth: true
            Layout.fillHeight: visible
            Layout.topMargin: 16
            spacing: 12
            VLHeadingText {
                width: parent.width
                text: "Finally, a notes app you can talk with."
                font.family: VLFont.display.family
                font.pixelSize: VLFont.display.pixelSize
                font.weight: VLFont.display.weight
                font.letterSpacing: -0.64
                color: VLColor.text
                wrapMode: Text.Wrap
            }
            VLBodyText {
                width: parent.width
                text: "Ask about anything you’ve saved, or think out loud. Vellora answers and keeps the notes."
                font.family: VLFont.body.family
                font.pixelSize: 14
                lineHeight: font.pixelSize + 3
                lineHeightMode: Text.FixedHeight
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
            TalkNotices {
                objectName: "talkIntroNotices"
                width: parent.width
                visible: root.body === "introduction"
                view: panelView
                notes: root.window !== null ? root.window.notes : null
            }
            TalkReceipt {
                objectName: "talkIntroReceipt"
                width: parent.width
                visible: root.panel.introReceipt.shown
                receipt: root.panel.introReceipt
                onCheckAgain: panelView.press("checkReceipt")
            }
        }

        // The conversation.
        ColumnLayout {
            objectName: "talkConversation"
            visible: root.body === "conversation"
            Layout.fillWidth: true
            Layout.fillHeight: visible
            spacing: 0
            TalkNotices {
                objectName: "talkNotices"
                visible: root.body === "conversation"
                view: panelView
                notes: root.window !== null ? root.window.notes : null
            }
            TalkTimeline {
                id: transcript
                objectName: "talkTranscript"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 120
                timeline: panelView.timeline
                compact: false
                topMargin: 8
                bottomMargin: 8
                onUndoRequested: changeID => panelView.undo(changeID)
                onOpenRequested: noteID => panelView.open(noteID)
                footer: ColumnLayout {
                    width: transcript.width
                    spacing: 8
                    Item { implicitHeight: 0 }
                    VLCaptionText {
                        objectName: "talkUndoNote"
                        Layout.fillWidth: true
                        visible: root.panel.undoNote
                        text: "Undo was available during the conversation. To revert a change now, edit the note."
                        font: VLFont.meta
                        color: VLColor.textSecondary
                        wrapMode: Text.Wrap
                    }
                    TalkReceipt {
                        objectName: "talkReceipt"
                        Layout.topMargin: 4
                        visible: root.panel.receipt.shown
                        receipt: root.panel.receipt
                        onCheckAgain: panelView.press("checkReceipt")
                    }
                    Item {
                        objectName: "end"
                        Layout.fillWidth: true
                        implicitHeight: 1
                    }
                }

                // The first appearance scrolls at once; each new key animates.
                property string shownKey: ""
                function follow(animated) {
                    shownKey = panelView.scrollKey
                    Qt.callLater(() => transcript.scrollToEnd(animated))
                }
                onVisibleChanged: if (visible) follow(false)
                Component.onCompleted: if (visible) follow(false)
                Connections {
                    target: panelView
                    function onChanged() {
                        if (transcript.visible && panelView.scrollKey !== transcript.shownKey) transcript.follow(true)
                    }
                }
            }
            RowLayout {
                objectName: "talkStatusRow"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.topMargin: 8
                spacing: 6
                Item {
                    implicitWidth: 14
                    implicitHeight: 14
                    visible: root.panel.indicator !== "none"
                    VLSpinner {
                        objectName: "talkIndicatorProgress"
                        anchors.fill: parent
                        visible: root.panel.indicator === "progress"
                        running: visible
                    }
                    Rectangle {
                        objectName: "talkIndicatorDot"
                        anchors.centerIn: parent
                        visible: root.panel.indicator === "mutedDot" || root.panel.indicator === "accentDot"
                        width: 7
                        height: 7
                        radius: 3.5
                        color: root.panel.indicator === "mutedDot" ? VLColor.textMuted : VLColor.accentFill
                    }
                    VLSymbol {
                        objectName: "talkIndicatorSpeaking"
                        anchors.centerIn: parent
                        visible: root.panel.indicator === "speaking"
                        name: "speaker.wave.2"
                        size: 12
                        color: VLColor.textSecondary
                    }
                }
                VLStatusText {
                    objectName: "talkStatus"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    alert: root.panel.statusAlert
                    text: root.panel.status
                    font: VLFont.callout
                    color: VLColor.textSecondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item { Layout.preferredWidth: 8 }
                VLBodyText {
                    objectName: "talkClock"
                    text: root.panel.clock
                    // The timer's face has tabular digits; at the callout's size.
                    font.family: VLFont.timer.family
                    font.pixelSize: VLFont.callout.pixelSize
                    color: VLColor.textSecondary
                }
            }
        }

        // The footer of the phase.
        RowLayout {
            objectName: "talkFooter"
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: 16
            spacing: 8

            VLButton {
                objectName: "talkRecordInstead"
                visible: root.panel.footer === "recordInstead"
                text: "Record Instead"
                kind: VLButtonKind.Glass
                onClicked: panelView.press("recordInstead")
            }
            VLButton {
                id: startButton
                objectName: "talkStart"
                visible: root.panel.footer === "startTalking"
                enabled: root.panel.footerEnabled
                text: "Start Talking"
                symbol: "mic"
                kind: VLButtonKind.Primary
                onClicked: panelView.press("start")
            }
            VLCaptionText {
                objectName: "talkConnecting"
                visible: root.panel.footer === "connecting"
                text: "Connecting…"
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            VLButton {
                id: muteButton
                objectName: "talkMute"
                visible: root.panel.footer === "live"
                enabled: root.panel.footerEnabled
                text: root.panel.muteLabel || "Mute"
                symbol: root.panel.muteSymbol || "mic"
                kind: VLButtonKind.Glass
                VLToolTip {
                    text: "Mute keeps your microphone out of the conversation; it keeps running and using credits"
                    visible: muteButton.hovered
                }
                onClicked: panelView.press("mute")
            }
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "talkCancel"
                visible: root.panel.footer === "connecting"
                text: "Cancel"
                kind: VLButtonKind.Glass
                onClicked: panelView.press("cancel")
            }
            VLButton {
                objectName: "talkEnd"
                visible: root.panel.footer === "live"
                text: "End"
                symbol: "stop.fill"
                kind: VLButtonKind.Destructive
                onClicked: panelView.press("end")
            }
            VLButton {
                objectName: "talkTryAgain"
                visible: root.panel.footer === "tryAgain"
                enabled: root.panel.footerEnabled
                text: "Try Again"
                symbol: "mic"
                kind: VLButtonKind.Primary
                onClicked: panelView.press("start")
            }
            VLButton {
                objectName: "talkNewConversation"
                visible: root.panel.footer === "newConversation"
                enabled: root.panel.footerEnabled
                text: "New Conversation"
                kind: VLButtonKind.Primary
                onClicked: panelView.press("newConversation")
            }
        }
    }

    // "Start Talking" is the default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && startButton.visible && startButton.enabled
        onActivated: panelView.press("start")
    }
}
