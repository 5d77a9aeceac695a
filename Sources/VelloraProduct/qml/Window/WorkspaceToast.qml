import QtQuick
import Vellora.Design
import Vellora.Product

// The window's toast at the foot of the detail column, over which this
// part lies: it slides in while the window's toast shows, and names the
// accessibility alert of a saved recording.
Item {
    id: root

    property NotesWindowView window: null
    readonly property var toast: window !== null ? window.toast : ({})

    onWindowChanged: if (window !== null) window.announcementTarget = toastItem

    VLToast {
        id: toastItem
        objectName: "windowToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.toast.visible === true ? root.toast.margin : -height
        opacity: root.toast.visible === true ? 1 : 0
        visible: opacity > 0
        symbol: "checkmark.circle"
        tone: VLTone.Success
        text: root.toast.text || ""
        action: root.toast.action || ""
        onPerform: root.window.toastPressed()
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        Behavior on anchors.bottomMargin {
            enabled: !VLAppearance.reduceMotion
            NumberAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: [0.4, 0, 1, 1, 1, 1] }
        }
        Behavior on opacity {
            enabled: !VLAppearance.reduceMotion
            NumberAnimation { duration: 220 }
        }
        HoverHandler {
            onHoveredChanged: root.window.setToastHovering(hovered)
        }
    }
}
