import QtQuick
import QtQuick.Controls
import Vellora.Design

// The styled single-line text field: a placeholder, the text, a border in
// the danger colour while `invalid` (else the accent while focused), and
// submitted() on Return. With `takesFocusOnShow` it takes the keyboard each
// time it comes on screen.
TextField {
    id: root

    property bool invalid: false
    property string contentType: ""
    property bool takesFocusOnShow: false

    signal submitted()

    implicitHeight: 36
    leftPadding: 12
    rightPadding: 12
    font: VLFont.body
    color: VLColor.text
    placeholderTextColor: VLColor.textMuted
    selectByMouse: true
    Accessible.name: placeholderText
    onAccepted: root.submitted()
    onVisibleChanged: if (visible && takesFocusOnShow) forceActiveFocus()
    Component.onCompleted: if (visible && takesFocusOnShow) forceActiveFocus()

    background: Rectangle {
        radius: 8
        color: VLColor.field
        border.width: root.invalid || root.activeFocus ? 1.5 : 1
        border.color: root.invalid ? VLColor.danger : (root.activeFocus ? VLColor.accent : VLColor.borderStrong)
    }
}
