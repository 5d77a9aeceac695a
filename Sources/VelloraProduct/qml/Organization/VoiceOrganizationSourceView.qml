import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The source sheet of one batch: the instruction revision in force and the
// original conversation, page by page, with the batch's source turns
// emphasized. Done or Escape closes it.
Item {
    id: sheet
    objectName: "sourceSheet"

    property VoiceOrganizationSourceModel source: null
    // The name its sheet is heard by: the title it shows.
    readonly property string sheetTitle: "Original Conversation"
    signal dismiss()

    implicitWidth: 680
    implicitHeight: 530
    width: 680
    height: 530

    Component.onCompleted: if (source !== null) source.load()

    Shortcut {
        sequence: "Escape"
        onActivated: sheet.dismiss()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            VLHeadingText {
                text: sheet.sheetTitle
                font: VLFont.pageTitle
                color: VLColor.text
            }
            VLBodyText {
                text: "Highlighted turns are the source of these changes."
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }

        ColumnLayout {
            id: instructionsGroup
            objectName: "instructionsGroup"
            Layout.fillWidth: true
            visible: sheet.source !== null && sheet.source.hasInstructions
            spacing: 0
            property bool open: false
            AbstractButton {
                objectName: "instructionsDisclosure"
                Layout.fillWidth: true
                implicitHeight: instructionsLabel.implicitHeight + 4
                Accessible.role: Accessible.Button
                Accessible.name: instructionsLabel.text
                onClicked: instructionsGroup.open = !instructionsGroup.open
                background: null
                contentItem: RowLayout {
                    spacing: 6
                    VLSymbol {
                        name: instructionsGroup.open ? "chevron.down" : "chevron.right"
                        size: 10
                        color: VLColor.textSecondary
                    }
                    Text {
                        id: instructionsLabel
                        objectName: "instructionsTitle"
                        textFormat: Text.PlainText
                        text: sheet.source !== null ? sheet.source.instructionsTitle : ""
                        font: VLFont.body
                        color: VLColor.text
                    }
                    Item { Layout.fillWidth: true }
                }
            }
            TextEdit {
                objectName: "instructionsBody"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: instructionsGroup.open
                readOnly: true
                // Read-only text: heard as text, never an edit field.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: sheet.source !== null ? sheet.source.instructionsBody : ""
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }

        ListView {
            id: transcript
            objectName: "transcript"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            model: sheet.source !== null ? sheet.source.items : []
            // Shown while the turns scroll.
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: VLTranscriptBlock {
                required property var modelData
                objectName: "turn:" + modelData.id
                width: transcript.width - 16
                speaker: modelData.speaker
                text: modelData.text
                emphasized: modelData.emphasized
            }
            footer: Item {
                width: transcript.width
                height: loadMore.visible ? loadMore.implicitHeight + 12 : 0
                VLLinkButton {
                    id: loadMore
                    objectName: "loadMore"
                    y: 12
                    visible: sheet.source !== null && sheet.source.more
                    text: "Load More"
                    onClicked: sheet.source.loadMore()
                }
            }
        }

        VLBanner {
            objectName: "sourceStatus"
            Layout.fillWidth: true
            visible: sheet.source !== null && sheet.source.status !== ""
            tone: VLTone.Warning
            symbol: "exclamationmark.triangle"
            message: sheet.source !== null ? sheet.source.status : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "done"
                text: "Done"
                kind: VLButtonKind.Primary
                onClicked: sheet.dismiss()
            }
        }
    }
}
