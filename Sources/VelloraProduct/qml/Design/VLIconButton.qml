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

    VLToolTip {
        objectName: "toolTip"
        visible: root.hovered && root.help !== ""
        text: root.help
    }

    contentItem: Item {
        VLSymbol {
            anchors.centerIn: parent
            name: root.symbol
            size: Math.round(root.size * 0.55)
            color: VLDesign.interactionColor(VLColor.textSecondary, VLColor.text, VLColor.text, root.hovered, root.down)
        }
    }

    background: Rectangle {
        radius: VLRadius.sm
        color: VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.fillSecondary, root.hovered, root.down)
    }
}
