import QtQuick
import Vellora.Design

// A separator line between rows, inset from the leading edge by `inset`.
Item {
    id: root

    property real inset: 0

    implicitWidth: 100
    implicitHeight: 1

    Rectangle {
        x: root.inset
        width: Math.max(0, root.width - root.inset)
        height: 1
        color: VLColor.separator
    }
}
