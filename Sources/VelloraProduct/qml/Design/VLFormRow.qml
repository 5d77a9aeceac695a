import QtQuick
import QtQuick.Layouts
import Vellora.Design

// One settings row: the title, the optional detail sentence under it, and
// the trailing control (the children), sized to fit. Setting `value` instead
// makes the control that text in the secondary text colour.
Item {
    id: root

    property string title: ""
    property string detail: ""
    property var value: undefined
    default property alias control: controlRow.data

    readonly property bool hasValue: value !== undefined && value !== null

    Layout.fillWidth: true
    implicitWidth: layout.implicitWidth + 24
    implicitHeight: Math.max(VLLayout.formRowMinHeight, layout.implicitHeight + 16)

    // Rows draw the line above themselves, except the first of a section.
    Rectangle {
        visible: root.y > 0
        x: 12
        width: root.width - 12
        height: 1
        color: VLColor.separator
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            VLStatusText {
                Layout.fillWidth: true
                text: root.title
                font: VLFont.body
                color: VLColor.text
                wrapMode: Text.Wrap
                Accessible.ignored: root.hasValue
            }
            VLStatusText {
                Layout.fillWidth: true
                visible: root.detail !== ""
                text: root.detail
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
        }
        // A value row is read as one element: its title and value.
        VLStatusText {
            objectName: "formRowValue"
            Layout.alignment: Qt.AlignVCenter
            visible: root.hasValue
            text: root.hasValue ? String(root.value) : ""
            Accessible.name: root.title + ", " + text
            font: VLFont.body
            color: VLColor.textSecondary
        }
        RowLayout {
            id: controlRow
            Layout.alignment: Qt.AlignVCenter
            visible: children.length > 0
            spacing: 8
        }
    }
}
