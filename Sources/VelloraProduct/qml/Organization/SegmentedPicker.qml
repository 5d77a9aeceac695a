import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// A segmented picker: one segment per option ({value, title}), the selected
// one raised; choosing a segment writes its value. Its label names it for
// assistive technology only.
Rectangle {
    id: root

    property string label: ""
    property var options: []
    property string value: ""
    signal chosen(string value)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 26
    radius: VLRadius.sm
    color: VLColor.fillSecondary
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.PageTabList
    Accessible.name: label

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            model: root.options
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool selected: root.value === modelData.value
                objectName: "segment:" + modelData.value
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: title.implicitWidth + 20
                checkable: false
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selected: selected
                onClicked: root.chosen(modelData.value)
                background: Rectangle {
                    radius: VLRadius.sm - 1
                    color: segment.selected ? VLColor.surfaceRaised : "transparent"
                    border.width: segment.selected ? VLLayout.hairline : 0
                    border.color: VLColor.hairline
                }
                contentItem: Text {
                    id: title
                    textFormat: Text.PlainText
                    text: segment.modelData.title
                    font: VLFont.callout
                    color: VLColor.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
