import QtQuick
import QtQuick.Controls
import Vellora.Design

// A menu row for one of several exclusive choices, marked while `chosen`.
// Qt toggles a checkable item on every click; the mark is given back to
// `chosen` at once, so that it follows the model alone: choosing the row
// already chosen keeps it marked, and a choice the model refuses leaves the
// mark where it was.
MenuItem {
    id: item

    property bool chosen: false

    checkable: true
    checked: chosen
    onToggled: item.checked = Qt.binding(() => item.chosen)

    // The chosen row carries a check mark in the row's text colour, the
    // others none: the style's check box draws its frame from the desktop's
    // palette, which reads faint on the menu's own colours in dark mode, and
    // a box beside every choice reads as several that can each be ticked.
    indicator: Item {
        x: item.mirrored ? item.width - width - item.rightPadding : item.leftPadding
        y: item.topPadding + (item.availableHeight - height) / 2
        implicitWidth: VLLayout.menuMarkWidth
        implicitHeight: VLLayout.menuMarkWidth

        VLSymbol {
            objectName: "choiceMark"
            anchors.centerIn: parent
            width: 12
            height: 12
            size: 12
            name: "checkmark"
            visible: item.checked
            color: item.down || item.highlighted ? item.palette.highlightedText : item.palette.text
        }
    }
}
