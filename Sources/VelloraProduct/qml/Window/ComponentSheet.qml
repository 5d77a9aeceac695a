import QtQuick
import QtQuick.Controls
import Vellora.Design

// A modal sheet whose content another part of the application provides
// (by its component table row); without one nothing is shown. Escape
// closes it unless the content answers Escape itself. The content is made
// each time the sheet shows: it is given the window's `view` when it has
// one, and its dismiss() signal closes the sheet.
Popup {
    id: sheet

    property url source
    property bool shown: false
    property var view: null
    property bool closesOnEscape: true

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    visible: shown && source.toString() !== ""
    closePolicy: closesOnEscape ? Popup.CloseOnEscape : Popup.NoAutoClose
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
        active: sheet.shown
        source: sheet.source
        onLoaded: {
            if ("view" in item)
                item.view = sheet.view
            if (item.dismiss !== undefined)
                item.dismiss.connect(() => sheet.dismissed())
        }
    }
}
