import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Talk button of the note editor's toolbar: a capsule that starts Talk
// when no conversation is under way and otherwise shows or hides the Talk
// side panel; while a conversation runs it shows its time.
AbstractButton {
    id: root

    property NotesWindowView window: null
    readonly property workspaceTalkButtonFace face: state.button
    // A fixed Talk state of the window's fixture is shown.
    readonly property bool fixed: state.fixed

    objectName: "workspace-start-talk"
    hoverEnabled: true
    padding: 0
    text: face.label
    Accessible.role: Accessible.Button
    Accessible.name: face.label
    Accessible.description: face.help
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 12

    CloudTalkWorkspaceView {
        id: state
        window: root.window
    }

    onClicked: state.pressButton()

    VLToolTip {
        objectName: "toolTip"
        visible: root.hovered
        text: root.face.help
    }

    // On the accent fill every part of the label takes the accent's own text
    // colour: the plain and secondary text colours are light in dark mode.
    readonly property color labelColor: root.face.busy ? VLColor.text : VLColor.textOnAccent

    background: Rectangle {
        objectName: "talkButtonFill"
        radius: height / 2
        color: root.face.busy ? VLColor.fillSecondary : VLColor.accentFill
        opacity: root.down ? 0.8 : 1
    }

    contentItem: Item {
        RowLayout {
            id: label
            anchors.centerIn: parent
            spacing: 6
            VLSymbol {
                name: "waveform"
                size: 13
                color: root.labelColor
            }
            Text {
                objectName: "talkButtonLabel"
                textFormat: Text.PlainText
                text: root.face.label
                font: VLFont.callout
                color: root.labelColor
            }
            Text {
                objectName: "talkButtonShortcut"
                textFormat: Text.PlainText
                visible: !root.face.busy
                text: root.face.shortcut
                font: VLFont.callout
                color: root.labelColor
            }
        }
    }
}
