import QtQuick
import Vellora.Design

// A row of `count` bars for the recent microphone levels (oldest first, the
// newest at the right), in `color`, as tall as the item. The bars' heights
// and opacities are the design rules' (VLDesign.levelBarHeight and
// VLDesign.levelBarOpacity).
Item {
    id: root

    property list<real> levels: []
    property color color: VLColor.accentFill
    property int count: 0

    // One level per bar; its length changes only with `count`.
    readonly property list<real> shown: VLDesign.levelMeterLevels(levels, count)

    implicitWidth: VLDesign.levelMeterWidth(count)
    implicitHeight: 28
    Accessible.role: Accessible.Indicator
    Accessible.name: "Microphone level"

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Repeater {
            model: root.shown.length
            delegate: Rectangle {
                required property int index
                readonly property real level: root.shown[index]
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: 3
                height: VLDesign.levelBarHeight(level, root.height)
                radius: 1.5
                color: root.color
                opacity: VLDesign.levelBarOpacity(level)
            }
        }
    }
}
