import QtQuick
import QtQuick.Controls
import Vellora.Design

// A determinate bar from 0 to 1 in the design's colours.
ProgressBar {
    id: root

    from: 0
    to: 1
    implicitHeight: 6

    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 6
        radius: 3
        color: VLColor.fillSecondary
    }
    contentItem: Item {
        implicitHeight: 6
        Rectangle {
            width: root.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: VLColor.accentFill
        }
    }
}
