import QtQuick
import QtQuick.Controls
import Vellora.Design

// The one application window. The window controller fills it in; until then
// it is the frame at its launch size.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    property string windowTitle: "Vellora"

    title: windowTitle
    width: 1000
    height: 640
    minimumWidth: 640
    minimumHeight: 420
    color: VLColor.windowGround
    visible: false
}
