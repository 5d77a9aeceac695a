import QtQuick
import QtQuick.Controls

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
}
