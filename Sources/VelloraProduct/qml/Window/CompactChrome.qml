import QtQuick
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The compact capture window's frame: a glass panel without toolbar that
// moves the window when its background is dragged, with the running
// session's chip. The capture view of the session is placed on it.
Item {
    id: root

    property NotesWindowView window: null
    readonly property var chip: window !== null ? window.chip.face : ({})
    readonly property bool hasCaptureView: captureView.partUrl.toString() !== ""

    signal dragStarted()

    VLWindowGlass {
        anchors.fill: parent
    }
    MouseArea {
        anchors.fill: parent
        onPressed: root.dragStarted()
    }
    VLSessionChip {
        objectName: "compactChip"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 14
        visible: !root.hasCaptureView && root.chip.visible === true
        title: root.chip.title || ""
        timer: root.chip.timer
        live: root.chip.live === true
        talk: root.chip.talk === true
        onGlass: true
    }
    PartLoader {
        id: captureView
        anchors.fill: parent
        active: root.hasCaptureView
        window: root.window
        key: "view.compactCapture"
        properties: ({window: root.window})
    }
}
