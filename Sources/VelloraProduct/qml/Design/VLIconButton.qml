import QtQuick
import QtQuick.Controls
import Vellora.Design

// A square icon button (VLIconButtonStyle) of `size` points showing
// `symbol`; `help` is its tooltip and accessible name.
AbstractButton {
    id: root

    property real size: 28
    property string symbol: ""
    property string help: ""

    hoverEnabled: true
    implicitWidth: size
    implicitHeight: size
    padding: 0
    opacity: enabled ? 1 : 0.45
    Accessible.name: help
    ToolTip.visible: hovered && help !== ""
    ToolTip.text: help
    ToolTip.delay: 600

    contentItem: Item {
        VLSymbol {
            anchors.centerIn: parent
            name: root.symbol
            size: Math.round(root.size * 0.55)
            color: root.hovered ? VLColor.text : VLColor.textSecondary
        }
    }

    background: Rectangle {
        radius: VLRadius.sm
        color: root.down ? VLColor.fillSecondary : root.hovered ? VLColor.rowHover : "transparent"
    }
}
