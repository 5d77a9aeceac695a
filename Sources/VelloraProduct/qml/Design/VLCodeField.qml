import QtQuick
import QtQuick.Controls
import Vellora.Design

// The six-digit code: six boxes over one nearly invisible text field that
// takes the typing and pasting. Only what `sanitize` keeps of a change is
// reported through edited() (the ASCII digits, at most six). Return runs
// submitted(); the sixth digit does not.
//
// `code` is only read here, never assigned: the caller binds it to its
// model and writes the model in edited(), so a code the model empties (a new
// code was sent) empties the boxes and the typing again.
Item {
    id: root

    property string code: ""
    property bool invalid: false
    // (text) → the code's digits; given by the caller.
    property var sanitize: function (text) { return text }

    signal edited(string code)
    signal submitted()

    readonly property bool focused: input.activeFocus
    readonly property int activeBox: Math.min(code.length, 5)

    implicitWidth: 6 * 44 + 5 * 8
    implicitHeight: 52
    Component.onCompleted: {
        input.text = code
        if (visible)
            input.forceActiveFocus()
    }
    onVisibleChanged: if (visible) input.forceActiveFocus()

    // Gives the typing back to the boxes, from the first empty one.
    function takeFocus() {
        input.forceActiveFocus()
        input.cursorPosition = input.text.length
    }
    onCodeChanged: if (input.text !== code) input.text = code

    Row {
        anchors.centerIn: parent
        spacing: 8
        Repeater {
            model: 6
            delegate: Rectangle {
                required property int index
                readonly property bool active: root.focused && index === root.activeBox
                objectName: "codeBox" + index
                width: 44
                height: 52
                radius: 8
                color: VLColor.field
                border.width: root.invalid || active ? 1.5 : 1
                border.color: root.invalid ? VLColor.danger : (active ? VLColor.accent : VLColor.borderStrong)
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: index < root.code.length ? root.code.charAt(index) : ""
                    font.family: VLFont.body.family
                    font.pixelSize: 22
                    color: VLColor.text
                    Accessible.ignored: true
                }
            }
        }
    }

    TextField {
        id: input
        objectName: "codeInput"
        anchors.centerIn: parent
        width: root.implicitWidth
        height: 52
        opacity: 0.02
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorVisible: false
        background: null
        inputMethodHints: Qt.ImhDigitsOnly
        Accessible.name: "Six-digit code"
        onTextEdited: {
            const kept = root.sanitize(text)
            if (kept !== text) text = kept
            if (kept !== root.code) root.edited(kept)
        }
        onAccepted: root.submitted()
    }

    MouseArea {
        anchors.fill: parent
        onPressed: mouse => {
            input.forceActiveFocus()
            mouse.accepted = false
        }
    }
}
