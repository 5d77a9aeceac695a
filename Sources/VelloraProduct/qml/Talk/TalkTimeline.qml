import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// One conversation as a column: speech bubbles for the lines and, between
// them, the runs of note changes as activity rows. Full size in the Talk
// panel, compact in the side panel. It only draws the timeline model and
// reports the two actions.
//
// Properties a host gives:
//   timeline: the TalkTimelineModel (a presenter's `timeline`)
//   compact:  the side panel's layout (8 points between groups, else 10)
// Signals: undoRequested(changeID), openRequested(noteID).
// scrollToEnd(animated) brings the end into view (the 0.22 s curve when
// animated). A host may give a `footer` component (drawn after the groups).
ListView {
    id: root

    property TalkTimelineModel timeline: null
    property bool compact: false
    signal undoRequested(string changeID)
    signal openRequested(string noteID)

    // Brought to the end and not moved by the user since: heights that
    // settle later (a growing bubble is laid out after the scroll) keep the
    // end in view.
    property bool pinned: false

    objectName: "talkTimeline"
    model: timeline
    spacing: compact ? 8 : 10
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true

    // Where the end of the content (with its bottom margin) meets the
    // bottom of the view; the top while everything fits.
    function endY() {
        return Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
    }
    function scrollToEnd(animated) {
        pinned = true
        endAnimation.stop()
        const from = contentY
        // Builds the delegates at the end, so that the heights there are known.
        positionViewAtEnd()
        const to = endY()
        if (!animated || VLAppearance.reduceMotion || Math.abs(to - from) < 0.5) {
            contentY = to
            return
        }
        contentY = from
        endAnimation.from = from
        endAnimation.to = to
        endAnimation.start()
    }

    onMovementStarted: pinned = false
    onContentHeightChanged: {
        if (!pinned) return
        if (endAnimation.running) {
            endAnimation.stop()
            endAnimation.from = contentY
            endAnimation.to = endY()
            endAnimation.start()
        } else {
            contentY = endY()
        }
    }
    onHeightChanged: if (pinned && !endAnimation.running) contentY = endY()

    NumberAnimation {
        id: endAnimation
        target: root
        property: "contentY"
        duration: 220
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.2, 0, 0, 1, 1, 1]
        // Heights settled while it ran: land exactly on the end.
        onFinished: root.contentY = root.endY()
    }

    delegate: Item {
        id: group
        required property string key
        required property string kind
        required property bool user
        required property string speaker
        required property string text
        required property bool placeholder
        required property var rows

        objectName: "group." + key
        width: ListView.view.width
        implicitHeight: kind === "line" ? bubble.implicitHeight : activity.implicitHeight
        height: implicitHeight

        VLBubble {
            id: bubble
            objectName: "bubble." + group.key
            visible: group.kind === "line"
            width: parent.width
            side: group.user ? VLBubbleSide.User : VLBubbleSide.Agent
            speaker: group.speaker
            text: group.text
            placeholder: group.placeholder
            compact: root.compact
        }
        // The rows come and go as the conversation changes notes: placed
        // by a positioner, which lets go of a destroyed row at once.
        Column {
            id: activity
            visible: group.kind === "activity"
            width: parent.width
            spacing: 2
            Repeater {
                model: group.kind === "activity" ? group.rows : []
                delegate: TalkActivityRow {
                    required property var modelData
                    width: activity.width
                    row: modelData
                    real: root.timeline !== null && root.timeline.real
                    onUndoRequested: root.undoRequested(modelData.id)
                    onOpenRequested: noteID => root.openRequested(noteID)
                }
            }
        }
    }
}
