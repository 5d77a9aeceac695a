import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// The Record/Talk switch: two segments in a capsule; a tap writes the
// segment's mode (the selected one too), and the marks follow `mode`.
Rectangle {
    id: root

    property string mode: "record"
    property bool showsPro: false
    signal chosen(string mode)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 28
    radius: height / 2
    color: VLColor.fillSecondary
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Session mode"

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: [{mode: "record", title: "Record", symbol: "mic"}, {mode: "talk", title: "Talk", symbol: "waveform"}]
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool selected: root.mode === modelData.mode
                objectName: "segment." + modelData.mode
                implicitHeight: 24
                implicitWidth: content.implicitWidth + 24
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.mode === "talk" && root.showsPro ? "Talk, Pro" : modelData.title
                Accessible.selected: selected
                onClicked: root.chosen(modelData.mode)
                background: Rectangle {
                    radius: height / 2
                    color: segment.selected ? VLColor.surfaceRaised : "transparent"
                    border.width: segment.selected ? VLLayout.hairline : 0
                    border.color: VLColor.hairline
                }
                contentItem: Item {
                    RowLayout {
                        id: content
                        anchors.centerIn: parent
                        spacing: 6
                        VLSymbol {
                            name: segment.modelData.symbol
                            size: 11
                            color: segment.selected ? VLColor.text : VLColor.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: segment.modelData.title
                            font.family: VLFont.body.family
                            font.pixelSize: VLFont.body.pixelSize
                            font.weight: segment.selected ? Font.Medium : Font.Normal
                            color: segment.selected ? VLColor.text : VLColor.textSecondary
                        }
                        VLPlanBadge {
                            pro: true
                            visible: segment.modelData.mode === "talk" && root.showsPro
                        }
                    }
                }
            }
        }
    }
}
