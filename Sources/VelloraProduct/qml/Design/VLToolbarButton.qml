import QtQuick
import QtQuick.Controls
import Vellora.Design

// A plain toolbar button: the symbol as its face, the title as its help text
// and accessible name. Disabling it from outside greys it.
AbstractButton {
    id: root

    property string title: ""
    property string symbol: ""

    hoverEnabled: true
    implicitWidth: 30
    implicitHeight: 28
    padding: 0
    opacity: enabled ? 1 : 0.4
    text: title
    Accessible.name: title
    ToolTip.visible: hovered && title !== ""
    ToolTip.text: title
    ToolTip.delay: 600

    contentItem: Item {
        VLSymbol {
            anchors.centerIn: parent
            name: root.symbol
            size: 16
            color: VLColor.textSecondary
        }
    }

    background: Rectangle {
        radius: VLRadius.sm
        color: root.down ? VLColor.fillSecondary : root.hovered ? VLColor.rowHover : "transparent"
    }
}
