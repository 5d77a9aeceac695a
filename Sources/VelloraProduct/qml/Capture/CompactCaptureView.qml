import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The compact capture window's content: the chip, the large elapsed time
// and Show Library; the meter and newest words of a recording, or the
// conversation; the status sentence, Mute and Stop. Laid over the hidden
// full window while a session runs.
Item {
    id: root

    // Set by the window when it loads the view.
    property NotesWindowView window: null
    readonly property CapturePageView page: pageView
    readonly property compactCaptureFace state: pageView.compact

    objectName: "compactCaptureView"
    Accessible.role: Accessible.Grouping
    Accessible.name: state.talk ? "Talk in progress" : "Recording in progress"

    CapturePageView {
        id: pageView
        window: root.window
    }
    CompactTalkView {
        id: talkView
        window: root.window
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VLSessionChip {
                objectName: "compactTitle"
                title: root.state.title
                live: root.state.live
                talk: root.state.talk
                onGlass: true
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            Text {
                objectName: "compactTimer"
                textFormat: Text.PlainText
                text: VLTimer.show(root.state.timer || "00:00")
                font.family: VLFont.timer.family
                font.pixelSize: 32
                font.weight: Font.DemiBold
                color: VLColor.text
                Accessible.name: "Elapsed time " + (root.state.timer || "00:00")
            }
            VLIconButton {
                objectName: "showLibrary"
                symbol: "arrow.up.left.and.arrow.down.right"
                size: 28
                help: "Show Library"
                Accessible.name: "Show Library"
                onClicked: pageView.showLibrary()
            }
        }

        ColumnLayout {
            Layout.topMargin: 12
            Layout.fillWidth: true
            spacing: 8
            visible: !root.state.talk
            // The meter, centred in the panel's width.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 22
                VLLevelMeter {
                    objectName: "compactMeter"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: parent.height
                    levels: root.state.levels
                    count: 48
                    color: VLColor.accentFill
                    opacity: root.state.exists && root.state.live ? 1 : 0.35
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(words.implicitHeight, 44)
                clip: true
                LiveWords {
                    id: words
                    objectName: "compactWords"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    finalWords: root.state.finalWords
                    partialWords: root.state.partialWords
                    listening: root.state.listening
                }
            }
        }
        // The conversation: its newest entries, brought to the end whenever
        // something new arrives.
        Item {
            objectName: "compactConversation"
            visible: root.state.talk
            Layout.topMargin: 8
            Layout.fillWidth: true
            Layout.fillHeight: true
            VLStatusText {
                objectName: "compactPlaceholder"
                visible: talkView.timeline.count === 0
                width: parent.width
                topPadding: 8
                text: "Listening. Ask about your notes, or think out loud."
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
            TalkTimeline {
                id: conversation
                objectName: "compactTimeline"
                anchors.fill: parent
                topMargin: 8
                bottomMargin: 8
                compact: true
                timeline: talkView.timeline
                onUndoRequested: changeID => talkView.undo(changeID)
                Component.onCompleted: scrollToEnd(false)
            }
            // A new line, a longer last line, a new change or a change of
            // state; nothing else scrolls.
            property string scrollKey: talkView.scrollKey
            onScrollKeyChanged: conversation.scrollToEnd(false)
        }
        Item { Layout.fillHeight: true; visible: !root.state.talk }

        // A conversation's status has a line of its own above Mute and End,
        // which would leave it a few words beside them.
        RowLayout {
            objectName: "compactTalkStatusRow"
            visible: root.state.talk
            Layout.topMargin: 8
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 5
                width: 7
                height: 7
                radius: 3.5
                color: root.state.muted ? VLColor.textMuted : VLColor.accentFill
                opacity: root.state.live ? 1 : 0.35
            }
            VLStatusText {
                objectName: "compactTalkStatus"
                Layout.fillWidth: true
                text: root.state.status
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
        }

        RowLayout {
            Layout.topMargin: root.state.talk ? 8 : 12
            Layout.fillWidth: true
            spacing: 8
            VLSpinner {
                objectName: "compactSpinner"
                visible: !root.state.talk && root.state.exists && !root.state.canStop
                running: visible
                implicitWidth: 16
                implicitHeight: 16
            }
            Item { Layout.fillWidth: true; visible: root.state.talk }
            VLStatusText {
                objectName: "compactStatus"
                visible: !root.state.talk
                Layout.fillWidth: true
                text: root.state.status
                alert: root.state.statusAlert
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            VLButton {
                id: muteButton
                objectName: "compactMute"
                visible: root.state.talk && talkView.mute.shown
                enabled: talkView.mute.enabled
                text: talkView.mute.label || "Mute"
                symbol: talkView.mute.symbol || "mic"
                kind: VLButtonKind.Glass
                VLToolTip {
                    text: talkView.mute.help
                    visible: muteButton.hovered && text !== ""
                }
                onClicked: talkView.toggleMute()
            }
            VLButton {
                id: stopButton
                objectName: "compactStop"
                visible: root.state.exists
                enabled: root.state.canStop
                text: root.state.stopLabel
                symbol: "stop.fill"
                kind: VLButtonKind.Destructive
                VLToolTip {
                    text: root.state.stopHelp
                    visible: parent.hovered && text !== ""
                }
                onClicked: pageView.stopCompact()
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+Shift+R"
        enabled: root.visible && stopButton.visible && stopButton.enabled
        onActivated: pageView.stopCompact()
    }
}
