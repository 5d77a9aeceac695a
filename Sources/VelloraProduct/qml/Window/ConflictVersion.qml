import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// One column of the conflict sheet: its label, the title and the body as
// plain, selectable text that scrolls inside the column.
Rectangle {
    id: column

    property string label: ""
    property string title: ""
    property string body: ""

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.preferredWidth: 1
    radius: 12
    color: VLColor.fillSecondary
    // One group per version, named by its label, holding its title and text.
    Accessible.role: Accessible.Grouping
    Accessible.name: column.label

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: column.label
            font: VLFont.sectionHeader
            color: VLColor.textMuted
        }
        VLHeadingText {
            Layout.fillWidth: true
            text: column.title
            font: VLFont.headline
            color: VLColor.text
            elide: Text.ElideRight
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            id: bodyScroll
            clip: true
            // A bar only for a body longer than the column; the text wraps,
            // so never one across.
            ScrollBar.vertical.policy: bodyScroll.contentHeight > bodyScroll.availableHeight ? ScrollBar.AlwaysOn
                                                                                               : ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            TextEdit {
                width: column.width - 32
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: column.body
                font: VLFont.body
                color: VLColor.text
                // Read-only text to a reader, as it is to the user: selectable,
                // never an edit field.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
