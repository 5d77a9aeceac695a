import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vellora.Design

// An alert in the design system's look: the message, the informative text
// and the buttons, the first being the default one at the trailing end.
// Return and Escape choose the first button, as does closing the window.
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

    title: message
    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: VLColor.surfaceRaised
    width: 420
    height: column.implicitHeight + 48
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    onClosing: alert.choose(0)

    Shortcut { sequences: ["Return", "Enter", "Escape"]; onActivated: alert.choose(0) }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "alertMessage"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: alert.message
                font: VLFont.headline
                color: VLColor.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "alertInformativeText"
                Layout.fillWidth: true
                visible: text !== ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: alert.informativeText
                font: VLFont.body
                color: VLColor.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        RowLayout {
            Layout.fillWidth: true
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
            Item { Layout.fillWidth: true }
        }
    }
}
