import QtQuick
import QtQuick.Controls
import Vellora.Design

// A modal sheet whose content another part of the application provides
// (by its component table row); without one nothing is shown. The content
// is made each time the sheet shows, given `properties`, and gone when it
// closes. Escape (unless the content answers Escape itself), or the
// content's own `dismiss` signal, closes it.
Popup {
    id: sheet

    property url source
    property bool shown: false
    property var properties: ({})
    property bool closesOnEscape: true

    signal dismissed()

    function applyProperties() {
        if (loader.item === null) return
        for (const key in sheet.properties)
            if (key in loader.item) loader.item[key] = sheet.properties[key]
    }
    onPropertiesChanged: applyProperties()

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
        id: loader
        active: sheet.shown
        source: sheet.source
        onLoaded: sheet.applyProperties()
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDismiss() { sheet.close() }
    }
}
