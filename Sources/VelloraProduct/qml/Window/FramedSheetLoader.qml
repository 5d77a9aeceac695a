import QtQuick
import Vellora.Product

// A sheet in the window's frame (ComponentSheet) around the part `sheetKey`,
// made while `shown` and gone when it is not. `dismissed` is the frame's: the
// sheet closed by Escape or by its content.
PartLoader {
    id: frame

    property bool shown: false
    property string sheetName
    property string sheetKey
    property var sheetProperties: ({})
    property bool closesOnEscape: true

    signal dismissed()

    active: shown
    key: "sheet.frame"
    properties: ({objectName: sheetName, window: window, key: sheetKey, properties: sheetProperties,
                  closesOnEscape: closesOnEscape, shown: shown})
    onLoaded: item.dismissed.connect(frame.dismissed)
}
