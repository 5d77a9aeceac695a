import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A titled group of settings rows (the children) on one grouped surface, with
// an optional footer sentence below it.
ColumnLayout {
    id: root

    property string title: ""
    property string footer: ""
    default property alias content: rows.data

    spacing: 6

    VLHeadingText {
        Layout.fillWidth: true
        Layout.leftMargin: 2
        visible: root.title !== ""
        text: root.title
        font: VLFont.sectionHeader
        color: VLColor.textSecondary
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight
        radius: VLRadius.md
        color: VLColor.surface
        border.width: 1
        border.color: VLColor.hairline
        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 0
        }
    }
    VLCaptionText {
        Layout.fillWidth: true
        Layout.leftMargin: 2
        visible: root.footer !== ""
        text: root.footer
        font: VLFont.callout
        color: VLColor.textSecondary
        wrapMode: Text.Wrap
    }
}
