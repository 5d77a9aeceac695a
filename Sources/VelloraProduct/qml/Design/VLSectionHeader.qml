import QtQuick
import Vellora.Design

// The header line of a group of rows.
Item {
    id: root

    property string title: ""

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 16
    Accessible.role: Accessible.Heading
    Accessible.name: title

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        text: root.title
        font: VLFont.sectionHeader
        color: VLColor.textSecondary
        elide: Text.ElideRight
    }
}
