import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A small label styled by its tone: tinted when `quiet` is false, outlined
// when it is true.
Rectangle {
    id: root

    property string text: ""
    property string symbol: ""
    property int tone: VLTone.Neutral
    property bool quiet: false

    readonly property var toneColors: VLColor.tones[tone]

    implicitWidth: row.implicitWidth + 12
    implicitHeight: 18
    radius: VLRadius.xs
    color: quiet ? "transparent" : toneColors.fill
    border.width: quiet ? 1 : 0
    border.color: VLColor.hairline
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        VLSymbol {
            visible: root.symbol !== ""
            name: root.symbol
            size: 11
            color: root.toneColors.foreground
        }
        Text {
            textFormat: Text.PlainText
            text: root.text
            font: VLFont.meta
            color: root.toneColors.foreground
        }
    }
}
