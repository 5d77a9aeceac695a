import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vellora.Design

// The help text shown while the pointer rests on a control. It draws its
// text as plain text, as every design-system text does, so a title holding
// markup reads literally. It is drawn on the raised surface of the design
// system, not in the style's tool tip colours, so it follows the appearance.
ToolTip {
    id: root

    delay: 600
    padding: 6
    leftPadding: 8
    rightPadding: 8

    // A menu takes the keyboard as it opens: the tool tip goes then, so that
    // it is never drawn over the menu, and comes back only when the pointer
    // rests on its control again (the binding of `visible` stays).
    Connections {
        target: root.parent ? root.parent.Window.window : null
        function onActiveFocusItemChanged() { if (root.visible) root.close() }
    }

    contentItem: Text {
        textFormat: Text.PlainText
        text: root.text
        font: VLFont.callout
        wrapMode: Text.Wrap
        color: VLColor.text
    }
    background: Rectangle {
        radius: VLRadius.sm
        color: VLColor.surfaceRaised
        border.width: 1
        border.color: VLColor.hairline
    }
}
