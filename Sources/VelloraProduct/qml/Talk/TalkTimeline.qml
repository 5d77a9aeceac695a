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

    objectName: "talkTimeline"
    model: timeline
    spacing: compact ? 8 : 10
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true

    function scrollToEnd(animated) {
        endAnimation.stop()
        const from = contentY
        positionViewAtEnd()
        const to = Math.max(originY, contentY)
        if (!animated || VLAppearance.reduceMotion || Math.abs(to - from) < 0.5) {
            contentY = to
            return
        }
        contentY = from
        endAnimation.from = from
        endAnimation.to = to
        endAnimation.start()
    }

    NumberAnimation {
        id: endAnimation
        target: root
        property: "contentY"
        duration: 220
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.2, 0, 0, 1, 1, 1]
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
        ColumnLayout {
            id: activity
            visible: group.kind === "activity"
            width: parent.width
            spacing: 2
            Repeater {
                model: group.kind === "activity" ? group.rows : []
                delegate: TalkActivityRow {
                    required property var modelData
                    Layout.fillWidth: true
                    row: modelData
                    real: root.timeline !== null && root.timeline.real
                    onUndoRequested: root.undoRequested(modelData.id)
                    onOpenRequested: noteID => root.openRequested(noteID)
                }
            }
        }
    }
}
