import QtQuick
import Vellora.Design

// A row of `count` bars for the recent microphone levels (oldest first, the
// newest at the right), in `color`, as tall as the item. The bars' heights
// and opacities are the design rules' (VLDesign.levelMeterBars).
Item {
    id: root

    property var levels: []
    property color color: VLColor.accentFill
    property int count: 0

    readonly property var bars: VLDesign.levelMeterBars(levels, count, height)

    implicitWidth: VLDesign.levelMeterWidth(count)
    implicitHeight: 28
    Accessible.role: Accessible.Indicator
    Accessible.name: "Microphone level"

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Repeater {
            model: root.bars.length
            delegate: Rectangle {
                required property int index
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: 3
                height: root.bars[index].height
                radius: 1.5
                color: root.color
                opacity: root.bars[index].opacity
            }
        }
    }
}
