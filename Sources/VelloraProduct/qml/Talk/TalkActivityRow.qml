import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// One note change of a conversation: the state's icon, the sentence (a
// button when it opens the one note it touched), links to several notes,
// the detail, and Undo while the conversation is live.
RowLayout {
    id: root

    // A row of TalkTimelineModel's "rows": {id, working, symbol, tint,
    // headline, headlineSecondary, opens, links, detail, undo}.
    property var row: ({})
    // The links and Undo act only in a real conversation.
    property bool real: true
    signal undoRequested()
    signal openRequested(string noteID)

    readonly property color headlineColor: root.row.headlineSecondary === true ? VLColor.textSecondary : VLColor.text

    objectName: "activity." + (row.id || "")
    spacing: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: row.headline || ""

    Item {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        Layout.preferredWidth: 12
        Layout.preferredHeight: 14
        VLSpinner {
            objectName: "activityWorking"
            anchors.centerIn: parent
            visible: root.row.working === true
            running: visible
            width: 12
            height: 12
            Accessible.name: "Working"
        }
        VLSymbol {
            objectName: "activityIcon"
            anchors.centerIn: parent
            visible: root.row.working !== true
            name: root.row.symbol || "checkmark.circle"
            size: 12
            color: root.row.tint ? VLColor[root.row.tint] : VLColor.textSecondary
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1

        Text {
            objectName: "activityHeadline"
            Layout.fillWidth: true
            visible: (root.row.opens || "") === ""
            textFormat: Text.PlainText
            text: root.row.headline || ""
            font: VLFont.callout
            color: root.headlineColor
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        AbstractButton {
            id: opener
            objectName: "activityOpen"
            Layout.fillWidth: true
            visible: (root.row.opens || "") !== ""
            hoverEnabled: true
            padding: 0
            implicitHeight: openerText.implicitHeight
            contentItem: Text {
                id: openerText
                textFormat: Text.PlainText
                text: root.row.headline || ""
                font: VLFont.callout
                color: root.headlineColor
                opacity: opener.down ? 0.6 : 1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Accessible.name: text
            text: root.row.headline || ""
            VLToolTip {
                text: "Open the note"
                visible: opener.hovered
            }
            onClicked: root.openRequested(root.row.opens)
        }
        Flow {
            objectName: "activityLinks"
            Layout.fillWidth: true
            visible: (root.row.links || []).length > 0
            spacing: 8
            Repeater {
                model: root.row.links || []
                delegate: VLLinkButton {
                    id: link
                    required property var modelData
                    objectName: "activityLink." + modelData.id
                    text: modelData.title
                    font: VLFont.meta
                    VLToolTip {
                        text: link.modelData.help
                        visible: link.hovered
                    }
                    onClicked: if (root.real) root.openRequested(link.modelData.id)
                }
            }
        }
        VLCaptionText {
            objectName: "activityDetail"
            Layout.fillWidth: true
            visible: (root.row.detail || "") !== ""
            text: root.row.detail || ""
            font: VLFont.meta
            color: VLColor.textSecondary
            wrapMode: Text.Wrap
        }
    }

    VLLinkButton {
        id: undoLink
        objectName: "activityUndo"
        Layout.alignment: Qt.AlignTop
        Layout.leftMargin: 8
        visible: root.row.undo === true
        text: "Undo"
        font: VLFont.callout
        VLToolTip {
            text: "Restores the note to what it was before this change"
            visible: undoLink.hovered
        }
        onClicked: if (root.real) root.undoRequested()
    }
}
