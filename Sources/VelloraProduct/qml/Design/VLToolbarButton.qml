import QtQuick
import QtQuick.Controls
import Vellora.Design

// A plain toolbar button: the symbol as its face, the title as its
// accessible name and, unless `help` says otherwise, its help text.
// Disabling it from outside greys it.
AbstractButton {
    id: root

    property string title: ""
    property string symbol: ""
    property string help: title

    hoverEnabled: true
    implicitWidth: 30
    implicitHeight: 28
    padding: 0
    opacity: enabled ? 1 : 0.4
    text: title
    Accessible.name: title

    VLToolTip {
        objectName: "toolTip"
        visible: root.hovered && root.help !== ""
        text: root.help
    }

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
        color: VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.fillSecondary, root.hovered, root.down)
    }
}
