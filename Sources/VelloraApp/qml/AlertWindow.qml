import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vellora.Design

// An alert in the design system's look: the message, the informative text
// and the buttons, the first being the default one at the trailing end.
// Return and Escape choose the first button, as does closing the window.
// The window is as large as its texts: they wrap at its width, at least
// enough for the buttons, and it takes their height.
Window {
    id: alert
    objectName: "alertWindow"

    property string message: ""
    property string informativeText: ""
    property var buttons: []

    // The first choice counts; closing the window afterwards changes nothing.
    property int choice: -1
    signal chosen(int index)
    function choose(index) {
        if (choice < 0) choice = index
        chosen(choice)
    }

    readonly property int margin: 24
    readonly property int textWidth: Math.max(372, Math.ceil(buttonRow.implicitWidth))
    // Read from the texts as laid out at their width, not from a layout: a
    // layout's size arrives with its first polish, after the window has
    // been sized and placed.
    readonly property int contentHeight: Math.ceil(messageText.implicitHeight
                                                   + (informativeTextItem.visible ? 6 + informativeTextItem.implicitHeight : 0)
                                                   + 16 + buttonRow.implicitHeight)

    // The bounds open before the size changes and close on it, in that
    // order: a size set beyond the old bounds would be cut to them.
    function fit() {
        minimumWidth = 0
        minimumHeight = 0
        maximumWidth = 16777215
        maximumHeight = 16777215
        width = textWidth + 2 * margin
        height = contentHeight + 2 * margin
        minimumWidth = width
        maximumWidth = width
        minimumHeight = height
        maximumHeight = height
    }
    onTextWidthChanged: fit()
    onContentHeightChanged: fit()
    Component.onCompleted: fit()

    title: message
    // A dialog of its window: a title and a close button, never the window
    // manager's minimise or maximise (its size is fixed by fit()).
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.WindowModal
    color: VLColor.surfaceRaised

    onClosing: alert.choose(0)

    Shortcut { sequences: ["Return", "Enter", "Escape"]; onActivated: alert.choose(0) }

    Text {
        id: messageText
        objectName: "alertMessage"
        x: alert.margin
        y: alert.margin
        width: alert.textWidth
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: alert.message
        font: VLFont.headline
        color: VLColor.text
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        id: informativeTextItem
        objectName: "alertInformativeText"
        x: alert.margin
        y: messageText.y + messageText.implicitHeight + 6
        width: alert.textWidth
        visible: text !== ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: alert.informativeText
        font: VLFont.body
        color: VLColor.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Row {
        id: buttonRow
        objectName: "alertButtons"
        anchors.right: parent.right
        anchors.rightMargin: alert.margin
        y: alert.margin + alert.contentHeight - implicitHeight
        layoutDirection: Qt.RightToLeft
        spacing: 8
        Repeater {
            model: alert.buttons
            VLButton {
                required property int index
                required property string modelData
                objectName: "alertButton" + index
                text: modelData
                kind: index === 0 ? VLButtonKind.Primary : VLButtonKind.Secondary
                Accessible.name: modelData
                onClicked: alert.choose(index)
            }
        }
    }
}
