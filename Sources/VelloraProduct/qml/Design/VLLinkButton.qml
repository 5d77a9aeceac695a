import QtQuick
import QtQuick.Controls
import Vellora.Design

// A button drawn as a text link (VLLinkButtonStyle): only its label, in the
// accent text colour when enabled and the tertiary text colour when not, at
// opacity 0.6 while pressed. It follows the enabled state of its parents.
AbstractButton {
    id: root

    hoverEnabled: true
    padding: 0
    font: VLFont.body
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: root.text
        font: root.font
        color: root.enabled ? VLColor.accentText : VLColor.textTertiary
        opacity: root.down ? 0.6 : 1
        elide: Text.ElideRight
    }
}
