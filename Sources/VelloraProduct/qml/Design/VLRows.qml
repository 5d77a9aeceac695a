import QtQuick

// Rows that come and go, for a place inside a layout. Qt 6.4's layouts can
// keep freed items of a repeater standing directly in them, so the rows stand
// in this positioner, which lets go of them at once. A positioner skips a
// child of no width: a row takes its own width until the column has one from
// the layout, then the column's (or, with fillsWidth off, its own up to the
// column's). An empty column hides, so that the layout gives it no spacing.
// Never make one during an asynchronous load inside a layout.
Column {
    id: rows

    property alias model: repeater.model
    property alias delegate: repeater.delegate
    property bool fillsWidth: true
    readonly property alias count: repeater.count

    function itemAt(index) {
        return repeater.itemAt(index)
    }

    visible: repeater.count > 0

    Repeater {
        id: repeater
        onItemAdded: function(index, item) {
            item.width = Qt.binding(function() {
                if (rows.width <= 0)
                    return item.implicitWidth
                return rows.fillsWidth ? rows.width : Math.min(item.implicitWidth, rows.width)
            })
        }
    }
}
