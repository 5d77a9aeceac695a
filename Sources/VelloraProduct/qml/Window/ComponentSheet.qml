import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// A modal sheet whose content another part of the application provides
// (by its component table key); without a row nothing is shown. The content
// is made each time the sheet shows, given `properties`, and gone when it
// closes. Escape (unless the content answers Escape itself), or the
// content's own `dismiss` signal, closes it. A dialog to a screen reader,
// named by the content's `sheetTitle` (its heading).
Dialog {
    id: sheet

    property NotesWindowView window: null
    property string key
    property bool shown: false
    property var properties: ({})
    property bool closesOnEscape: true

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    visible: shown && loader.partUrl.toString() !== ""
    closePolicy: closesOnEscape ? Popup.CloseOnEscape : Popup.NoAutoClose
    padding: 0
    header: null
    footer: null
    title: loader.item && loader.item.sheetTitle !== undefined ? loader.item.sheetTitle : ""
    onClosed: if (shown) sheet.dismissed()

    Overlay.modal: Rectangle {
        color: VLColor.scrim
    }
    background: Rectangle {
        radius: VLRadius.lg
        color: VLColor.surfaceRaised
    }
    contentItem: PartLoader {
        id: loader
        active: sheet.shown
        window: sheet.window
        key: sheet.key
        properties: sheet.properties
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onDismiss() { sheet.close() }
    }
}
