import QtQuick
import QtQuick.Controls
import Vellora.Design

// A plain multi-line field that grows from one to `maxLines` lines and
// then scrolls. Return submits; Shift+Return starts a new line.
ScrollView {
    id: root

    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property int maxLines: 5
    property alias textArea: area
    signal submitted()

    readonly property real lineHeight: area.font.pixelSize * 1.4
    implicitHeight: Math.min(area.implicitHeight, lineHeight * maxLines + area.topPadding + area.bottomPadding)
    clip: true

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
            if (event.modifiers & Qt.ShiftModifier) event.accepted = false
            else root.submitted()
        }
        Keys.onEnterPressed: root.submitted()
    }
}
