import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// A sidebar row: symbol, title and an optional count; marked while
// `selected`; it keeps its own hover state and emits clicked(). A disabled
// row (the labels while a label change runs) reads dimmed.
AbstractButton {
    id: root

    property string title: ""
    property string symbol: ""
    property var count: undefined
    property bool selected: false

    readonly property bool hasCount: count !== undefined && count !== null

    hoverEnabled: true
    implicitWidth: 200
    implicitHeight: VLLayout.sidebarRowHeight
    padding: 0
    text: title
    Accessible.name: title
    Accessible.role: Accessible.ListItem
    Accessible.selected: selected

    contentItem: Item {}

    background: Rectangle {
        radius: VLRadius.sm
        color: VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.fillSelected, root.hovered, root.selected)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8
        VLSymbol {
            visible: root.symbol !== ""
            name: root.symbol
            size: 15
            color: !root.enabled ? VLColor.textTertiary : root.selected ? VLColor.accent : VLColor.textSecondary
        }
        Text {
            objectName: "sidebarRowTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: VLDesign.isolatedTitle(root.title)
            font: VLFont.body
            color: root.enabled ? VLColor.text : VLColor.textTertiary
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            visible: root.hasCount
            text: root.hasCount ? String(root.count) : ""
            font: VLFont.meta
            color: VLColor.textSecondary
        }
    }
}
