import QtQuick
import QtQuick.Controls
import Vellora.Design

// The styled single-line text field: a placeholder, the text, a border
// that turns to the danger colour while `invalid`, and submitted() on
// Return.
TextField {
    id: root

    property bool invalid: false
    property string contentType: ""

    signal submitted()

    implicitHeight: VLLayout.controlHeightRegular
    leftPadding: 10
    rightPadding: 10
    font: VLFont.body
    color: VLColor.text
    placeholderTextColor: VLColor.textTertiary
    selectByMouse: true
    Accessible.name: placeholderText
    onAccepted: root.submitted()

    background: Rectangle {
        radius: VLRadius.sm
        color: VLColor.surfaceRaised
        border.width: root.activeFocus ? 2 : 1
        border.color: root.invalid ? VLColor.danger : (root.activeFocus ? VLColor.accent : VLColor.hairline)
    }
}
