import QtQuick
import QtQuick.Layouts
import Vellora.Design

// The empty state of a page: the symbol, the title, the message when there
// is one, then the actions (the children), centred.
ColumnLayout {
    id: root

    property string symbol: ""
    property string title: ""
    property string message: ""
    default property alias actions: actionRow.data

    spacing: 8

    VLSymbol {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 4
        visible: root.symbol !== ""
        name: root.symbol
        size: 40
        color: VLColor.textMuted
    }
    VLHeadingText {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 380
        text: root.title
        font: VLFont.headline
        color: VLColor.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    // A failure's sentence is announced when it changes, as a status is.
    VLStatusText {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 380
        visible: root.message !== ""
        text: root.message
        font: VLFont.body
        color: VLColor.textSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    RowLayout {
        id: actionRow
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        visible: children.length > 0
        spacing: 8
    }
}
