import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// Day groups of session rows in one lazily built scrolling column: a
// heading per day (scrolling with its rows), one row per session, and the
// arrow keys between rows. `open(rowId)` is the caller's.
ListView {
    id: list
    objectName: "sessionList"

    property SessionListModel groups: null
    signal open(string rowId)

    clip: true
    focus: true
    activeFocusOnTab: true
    model: groups
    reuseItems: true
    bottomMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    readonly property real columnWidth: Math.min(760, width - 32)

    function moveFocus(direction) {
        if (groups === null) return
        const target = groups.move(direction)
        if (target >= 0) positionViewAtIndex(target, ListView.Contain)
    }
    Keys.onUpPressed: moveFocus(0)
    Keys.onDownPressed: moveFocus(1)
    Keys.onReturnPressed: if (groups !== null && groups.focusedId !== "") list.open(groups.focusedId)
    Keys.onSpacePressed: if (groups !== null && groups.focusedId !== "") list.open(groups.focusedId)

    delegate: Item {
        id: entry
        required property int index
        required property bool heading
        required property bool first
        required property string rowId
        required property string title
        required property string summary
        required property string symbol
        required property bool quiet
        required property string status
        required property string time
        required property string accessibleLabel

        objectName: heading ? rowId : "sessionRow:" + rowId
        width: list.width
        height: heading ? headingText.implicitHeight + (first ? 6 : 16) + 4 : 32

        VLHeadingText {
            id: headingText
            visible: entry.heading
            x: (list.width - list.columnWidth) / 2 + 10
            y: entry.first ? 6 : 16
            width: list.columnWidth - 20
            text: entry.heading ? entry.title : ""
            font: VLFont.sectionHeader
            color: VLColor.textMuted
            elide: Text.ElideRight
        }

        SessionRow {
            visible: !entry.heading
            x: (list.width - list.columnWidth) / 2
            width: list.columnWidth
            rowTitle: entry.title
            summary: entry.summary
            symbol: entry.symbol
            quiet: entry.quiet
            status: entry.status
            time: entry.time
            accessibleLabel: entry.accessibleLabel
            focusedRow: list.groups !== null && list.groups.focusedId === entry.rowId && list.activeFocus
            enabled: list.groups === null || list.groups.enabled
            onClicked: {
                if (list.groups !== null) list.groups.setFocusedId(entry.rowId)
                list.open(entry.rowId)
            }
        }
    }
}
