import QtQuick
import QtQuick.Controls
import Vellora.Design

// The help text shown while the pointer rests on a control. It draws its
// text as plain text, as every design-system text does, so a title holding
// markup reads literally.
ToolTip {
    id: root

    delay: 600

    contentItem: Text {
        textFormat: Text.PlainText
        text: root.text
        font: root.font
        wrapMode: Text.Wrap
        color: root.palette.toolTipText
    }
}
