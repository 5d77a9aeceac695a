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

    implicitWidth: layout.implicitWidth + 24
    implicitHeight: layout.implicitHeight + 20
    radius: VLRadius.md
    color: toneColors.fill
    border.width: 1
    border.color: tone === VLTone.Neutral ? toneColors.border
                                          : Qt.rgba(toneColors.border.r, toneColors.border.g, toneColors.border.b, 0.28)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title !== "" ? title + ". " + message : message

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 10

        VLSymbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            visible: root.symbol !== ""
            name: root.symbol
            size: 16
            color: root.toneColors.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.title !== ""
                text: root.title
                font: VLFont.rowTitle
                color: VLColor.text
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.message
                font: VLFont.body
                color: VLColor.text
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
            visible: children.length > 0
            spacing: 8
        }
    }
}
