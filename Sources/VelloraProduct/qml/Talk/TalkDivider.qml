import QtQuick
import Vellora.Design
import Vellora.Product

// The divider of the Talk side panel: the separator line with the 8-point
// strip over it that resizes the panel. The window holds the width (read
// clamped to the range of the page area) and persists it at each commit.
//
// Properties a host gives:
//   window: the NotesWindowView.
Item {
    id: root

    property NotesWindowView window: null
    readonly property TalkPanelDivider strip: strip

    objectName: "talkPanelDivider"
    implicitWidth: 1
    z: 1

    Rectangle {
        anchors.fill: parent
        color: VLColor.separator
    }

    TalkPanelDivider {
        id: strip
        objectName: "talkDividerStrip"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 8
        height: parent.height
        panelWidth: root.window !== null ? root.window.talkPanelWidth : 264
        lower: 240
        upper: root.window !== null ? root.window.talkPanelUpperBound : 480
        onMoved: value => { if (root.window !== null) root.window.setTalkPanelWidth(value) }
        onCommit: value => { if (root.window !== null) root.window.commitTalkPanelWidth(value) }
    }
}
