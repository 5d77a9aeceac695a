import QtQuick
import QtQuick.Controls
import Vellora.Design

// A modal sheet of the window: centred over it on the scrim, on the raised
// surface with the large shadow. Escape and Return are the caller's keys.
// A dialog to a screen reader, named by its `title`, which the sheet itself
// shows as its heading (the frame draws no title bar of its own).
Dialog {
    id: sheet

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 24
    header: null
    footer: null

    Overlay.modal: Rectangle {
        color: VLColor.scrim
    }
    background: Item {
        VLShadow {
            anchors.fill: parent
            shadow: DesignTokens.Shadow.lg
            radius: VLRadius.lg
        }
        Rectangle {
            anchors.fill: parent
            radius: VLRadius.lg
            color: VLColor.surfaceRaised
            border.width: VLLayout.hairline
            border.color: VLColor.hairline
        }
    }
}
