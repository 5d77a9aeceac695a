import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A group header of the sidebar.
VLHeadingText {
    property string title: ""

    Layout.fillWidth: true
    Layout.leftMargin: 10
    Layout.rightMargin: 10
    Layout.topMargin: 20
    Layout.bottomMargin: 4
    text: title
    font: VLFont.sectionHeader
    color: VLColor.textMuted
}
