import QtQuick
import QtQuick.Layouts
import Vellora.Design

// An inline notice: the tone's symbol, the title (when given) above the
// message, and the action buttons (the children) beside them.
Rectangle {
    id: root

    property int tone: VLTone.Neutral
    property string symbol: ""
    property string title: ""
    property string message: ""
    default property alias actions: actionRow.data

    readonly property var toneColors: VLColor.tones[tone]

    // The texts wrap, so the banner's height follows its width. Its parts are
    // placed by a positioner and by hand rather than by layouts nested in
    // the layout that holds the banner: three levels of height-for-width
    // overrun Qt Quick Layouts' two-step guard ("polish loop") when a page is
    // laid out as its parts arrive, and the aborted level keeps its texts
    // where an earlier width put them.
    readonly property real symbolSpace: icon.visible ? icon.width + 10 : 0
    readonly property real actionSpace: actionRow.visible ? actionRow.implicitWidth + 10 : 0
    readonly property real bodyHeight: Math.max(texts.height, actionRow.visible ? actionRow.implicitHeight : 0,
                                                   icon.visible ? icon.height + 1 : 0)

    implicitWidth: symbolSpace + Math.max(titleText.visible ? titleText.implicitWidth : 0, messageText.implicitWidth)
                   + actionSpace + 24
    implicitHeight: bodyHeight + 20
    radius: VLRadius.md
    color: toneColors.fill
    border.width: 1
    border.color: tone === VLTone.Neutral ? toneColors.border
                                          : Qt.rgba(toneColors.border.r, toneColors.border.g, toneColors.border.b, 0.28)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title !== "" ? title + ". " + message : message

    VLSymbol {
        id: icon
        x: 12
        y: 11
        visible: root.symbol !== ""
        name: root.symbol
        size: 16
        color: root.toneColors.foreground
    }
    Column {
        id: texts
        x: 12 + root.symbolSpace
        y: 10 + (root.bodyHeight - height) / 2
        width: Math.max(0, root.width - 24 - root.symbolSpace - root.actionSpace)
        spacing: 2
        Text {
            id: titleText
            textFormat: Text.PlainText
            width: texts.width
            visible: root.title !== ""
            text: root.title
            font: VLFont.rowTitle
            color: VLColor.text
            wrapMode: Text.Wrap
        }
        Text {
            id: messageText
            textFormat: Text.PlainText
            width: texts.width
            text: root.message
            font: VLFont.body
            color: VLColor.text
            wrapMode: Text.Wrap
        }
    }
    RowLayout {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 10 + (root.bodyHeight - height) / 2
        visible: children.length > 0
        spacing: 8
    }
}
