import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// A full-width row that is one plain button: the optional symbol in its
// tone, the title on one line ("Untitled" when empty), the subtitle when
// there is one (at most `subtitleLines` lines), and the trailing items (the
// children) at its end. It tracks the pointer's hover.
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
    implicitHeight: Math.max(VLLayout.rowHeight, layout.implicitHeight + 12)
    padding: 0
    Accessible.name: shownTitle

    contentItem: Item {}

    background: Rectangle {
        radius: VLRadius.sm
        color: VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.rowHover, root.hovered, false)
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10
        VLSymbol {
            Layout.alignment: Qt.AlignVCenter
            visible: root.symbol !== ""
            name: root.symbol
            size: 16
            color: VLColor.tones[root.symbolTone].foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 1
            Text {
                objectName: "listRowTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: VLDesign.isolatedTitle(root.shownTitle)
                font: VLFont.rowTitle
                color: VLColor.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.subtitle !== ""
                text: root.subtitle
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: Math.max(1, root.subtitleLines)
            }
        }
        RowLayout {
            id: trailingRow
            Layout.alignment: Qt.AlignVCenter
            visible: children.length > 0
            spacing: 6
        }
    }
}
