import QtQuick
import QtQuick.Controls
import Vellora.Design

// A full-width row that is one plain button: the optional symbol in its
// tone, the title on one line ("Untitled" when empty), the subtitle when
// there is one (at most `subtitleLines` lines), and the trailing items (the
// children) in a row at its end. It tracks the pointer's hover. Its parts
// are placed by hand, not by layouts: a list makes and refills many rows at
// once (a search key, another section), and positioned items cost a
// fraction of nested layouts.
AbstractButton {
    id: root

    property string symbol: ""
    property int symbolTone: VLTone.Neutral
    property string title: ""
    property string subtitle: ""
    property int subtitleLines: 1
    default property alias trailing: trailingRow.data
    readonly property string shownTitle: VLDesign.listRowTitle(title)

    hoverEnabled: true
    implicitWidth: 240
    implicitHeight: Math.max(VLLayout.rowHeight, texts.height + 12)
    padding: 0
    Accessible.name: shownTitle

    background: Rectangle {
        radius: VLRadius.sm
        color: VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.rowHover, root.hovered, false)
    }

    VLSymbol {
        id: symbolItem
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: root.symbol !== ""
        name: root.symbol
        size: 16
        color: VLColor.tones[root.symbolTone].foreground
    }
    Column {
        id: texts
        x: root.symbol !== "" ? symbolItem.x + symbolItem.width + 10 : 10
        width: Math.max(0, (trailingRow.children.length > 0 ? trailingRow.x - 10 : root.width - 10) - x)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            objectName: "listRowTitle"
            textFormat: Text.PlainText
            width: parent.width
            text: VLDesign.isolatedTitle(root.shownTitle)
            font: VLFont.rowTitle
            color: VLColor.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        // Heard inside the row, after its name.
        VLCaptionText {
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            font: VLFont.callout
            color: VLColor.textSecondary
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: Math.max(1, root.subtitleLines)
        }
    }
    // Its items sit at the row's top; one taller than the others is
    // centred with anchors.verticalCenter.
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: children.length > 0
        spacing: 6
    }
}
