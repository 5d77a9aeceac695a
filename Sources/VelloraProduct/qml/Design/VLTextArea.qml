import QtQuick
import QtQuick.Controls
import Vellora.Design

// A plain multi-line field that grows from one to `maxLines` lines and
// then scrolls; Return submits, Shift+Return starts a new line. `framed`
// makes it the form's editor instead: `fixedHeight` high on a rounded
// control surface, padded 8, where Return starts a new line.
ScrollView {
    id: root

    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property int maxLines: 5
    property bool framed: false
    property real fixedHeight: 96
    property alias textArea: area
    signal submitted()

    readonly property real lineHeight: area.font.pixelSize * 1.4
    implicitHeight: framed ? fixedHeight
                           : Math.min(area.implicitHeight, lineHeight * maxLines + area.topPadding + area.bottomPadding)
    padding: framed ? 8 : 0
    clip: true

    background: Rectangle {
        visible: root.framed
        radius: 8
        color: Qt.rgba(VLColor.glassControlOpaque.r, VLColor.glassControlOpaque.g, VLColor.glassControlOpaque.b, 0.7)
        border.width: VLLayout.hairline
        border.color: VLColor.hairline
    }

    TextArea {
        id: area
        font: VLFont.body
        color: VLColor.text
        placeholderTextColor: VLColor.textMuted
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        selectByMouse: true
        padding: 2
        background: null
        Accessible.name: root.Accessible.name
        Keys.onReturnPressed: event => {
            if (root.framed || (event.modifiers & Qt.ShiftModifier)) event.accepted = false
            else root.submitted()
        }
        Keys.onEnterPressed: event => {
            if (root.framed) event.accepted = false
            else root.submitted()
        }
    }
}
