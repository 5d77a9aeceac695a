import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A speech bubble: the user's on the trailing side in the accent tint, the
// agent's on the leading side in the secondary fill; the speaker label above,
// an optional note below, and the children as its footer. A placeholder text
// is muted; `compact` tightens it for narrow panels. A screen reader reads
// the line as its speaker and text, in one element.
Item {
    id: root

    property int side: VLBubbleSide.Agent
    property string speaker: ""
    property string text: ""
    property bool placeholder: false
    property string note: ""
    property bool compact: false
    default property alias footer: footerColumn.data

    readonly property bool user: side === VLBubbleSide.User
    readonly property real padding: compact ? 8 : 10

    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: layout.implicitHeight

    ColumnLayout {
        id: layout
        width: root.width
        spacing: 3

        VLCaptionText {
            Layout.alignment: root.user ? Qt.AlignRight : Qt.AlignLeft
            text: root.speaker
            font: VLFont.meta
            color: VLColor.textSecondary
        }
        Rectangle {
            id: bubble
            Layout.alignment: root.user ? Qt.AlignRight : Qt.AlignLeft
            Layout.maximumWidth: root.width * 0.85
            implicitWidth: Math.min(content.implicitWidth, root.width * 0.85 - 2 * root.padding) + 2 * root.padding
            implicitHeight: content.implicitHeight + 2 * root.padding
            radius: root.compact ? 10 : 12
            color: root.user ? VLColor.accentTint : VLColor.fillSecondary

            ColumnLayout {
                id: content
                x: root.padding
                y: root.padding
                width: bubble.width - 2 * root.padding
                spacing: 4
                // Read as one line of the conversation: who said it, then
                // what; a new line and a growing one are announced.
                VLStatusText {
                    objectName: "bubbleText"
                    Layout.fillWidth: true
                    text: root.text
                    Accessible.name: root.speaker !== "" ? root.speaker + ": " + root.text : root.text
                    font: root.compact ? VLFont.callout : VLFont.body
                    color: root.placeholder ? VLColor.textMuted : VLColor.text
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    id: footerColumn
                    Layout.fillWidth: true
                    visible: children.length > 0
                    spacing: 4
                }
            }
        }
        VLCaptionText {
            Layout.alignment: root.user ? Qt.AlignRight : Qt.AlignLeft
            Layout.maximumWidth: root.width * 0.85
            visible: root.note !== ""
            text: root.note
            font: VLFont.meta
            color: VLColor.textMuted
            wrapMode: Text.Wrap
        }
    }
}
