import QtQuick
import QtQuick.Controls
import Vellora.Design

// A modal sheet whose content another part of the application provides
// (by its component table row); without one nothing is shown. Escape
// closes it.
Popup {
    id: sheet

    property url source
    property bool shown: false

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    visible: shown && source.toString() !== ""
    closePolicy: Popup.CloseOnEscape
    padding: 0
    onClosed: if (shown) sheet.dismissed()

    Overlay.modal: Rectangle {
        color: VLColor.scrim
    }
    background: Rectangle {
        radius: VLRadius.lg
        color: VLColor.surfaceRaised
    }
    contentItem: Loader {
        source: sheet.source
    }
}
