import QtQuick
import QtQuick.Controls
import Vellora.Design

// The note's scroller: no track, a knob 6 wide at rest and 9 while hovered
// or dragged, 3 from the edge.
ScrollBar {
    id: bar
    objectName: "noteScrollBar"

    readonly property bool active_: hovered || pressed
    hoverEnabled: true
    padding: 3
    implicitWidth: (active_ ? 9 : 6) + 2 * padding
    background: null
    contentItem: Rectangle {
        implicitWidth: bar.active_ ? 9 : 6
        radius: width / 2
        color: bar.active_ ? VLColor.scrollerKnobActive : VLColor.scrollerKnob
        opacity: bar.size < 1 ? 1 : 0
    }
}
