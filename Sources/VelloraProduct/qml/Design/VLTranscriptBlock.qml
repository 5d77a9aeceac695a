import QtQuick
import QtQuick.Layouts
import Vellora.Design

// One speaker's block of a transcript: the speaker and the optional trailing
// text above the text in the reading font; a placeholder text is muted, an
// emphasized block is marked with the accent. The children form its footer.
Item {
    id: root

    property string speaker: ""
    property string text: ""
    property bool placeholder: false
    property bool emphasized: false
    property string trailing: ""
    default property alias footer: footerColumn.data

    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: layout.implicitHeight + (emphasized ? 16 : 0)

    Rectangle {
        anchors.fill: parent
        visible: root.emphasized
        radius: VLRadius.md
        color: VLColor.accentTint
        Rectangle {
            width: 3
            height: parent.height - 12
            anchors.verticalCenter: parent.verticalCenter
            x: 0
            radius: 1.5
            color: VLColor.accent
        }
    }

    ColumnLayout {
        id: layout
        x: root.emphasized ? 12 : 0
        y: root.emphasized ? 8 : 0
        width: root.width - (root.emphasized ? 24 : 0)
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VLBodyText {
                Layout.fillWidth: true
                text: root.speaker
                font: VLFont.sectionHeader
                color: VLColor.textSecondary
                elide: Text.ElideRight
            }
            VLCaptionText {
                visible: root.trailing !== ""
                text: root.trailing
                font: VLFont.meta
                color: VLColor.textMuted
            }
        }
        VLBodyText {
            id: body
            objectName: "transcriptText"
            Layout.fillWidth: true
            text: root.text
            font: VLFont.reading
            color: root.placeholder ? VLColor.textMuted : VLColor.text
            wrapMode: Text.Wrap
            // The font's own line height (Qt lays lines out on whole
            // pixels) plus the reading line spacing.
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(readingMetrics.height) + VLFont.readingLineSpacing
            FontMetrics {
                id: readingMetrics
                font: body.font
            }
        }
        ColumnLayout {
            id: footerColumn
            Layout.fillWidth: true
            visible: children.length > 0
            spacing: 4
        }
    }
}
