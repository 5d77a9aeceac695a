import QtQuick
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// Whether Vellora may use the microphone, and the one step that fixes it:
// the banner (only while access is off) or the settings row "Microphone".
Item {
    id: root

    // The notes model; the only property a host must give.
    property NotesModel notes: null
    property string style: "row"
    // The host's recording or conversation is busy: no buttons.
    property bool isCapturing: permission.recordingBusy
    // A forced state for fixed screens: "allowed", "notRequested", "denied".
    property string fixture: ""
    readonly property MicrophonePermission permission: permission

    objectName: "microphonePermission"
    visible: permission.shown
    Layout.fillWidth: true
    implicitWidth: style === "banner" ? banner.implicitWidth : row.implicitWidth
    implicitHeight: !permission.shown ? 0 : style === "banner" ? banner.implicitHeight : row.implicitHeight

    MicrophonePermission {
        id: permission
        notes: root.notes
        style: root.style
        capturing: root.isCapturing
        fixture: root.fixture
    }

    // The buttons exist only in the style shown, so each name is found once.
    // They come and go with the microphone, so they are placed by a
    // positioner in the host's row: a layout keeps a destroyed child until
    // it is next polished, which a window resized in between reads.
    component ActionButtons: Row {
        property bool active: false
        spacing: 8
        Repeater {
            model: parent.active ? permission.buttons : []
            delegate: Component {
                VLButton {
                    required property var modelData
                    objectName: "microphone." + modelData.key
                    text: modelData.label
                    enabled: modelData.enabled
                    size: VLButtonSize.Small
                    onClicked: permission.press(modelData.key)
                }
            }
        }
    }

    VLBanner {
        id: banner
        objectName: "microphoneBanner"
        visible: root.style === "banner"
        width: root.width
        tone: VLTone.Warning
        symbol: "mic.slash.fill"
        title: permission.title
        message: permission.detail
        ActionButtons { active: root.style === "banner" }
    }

    VLFormRow {
        id: row
        objectName: "microphoneRow"
        visible: root.style !== "banner"
        width: root.width
        title: "Microphone"
        detail: permission.detail
        VLBadge {
            objectName: "microphoneAllowed"
            visible: permission.allowedBadge
            text: "Ready"
            symbol: "checkmark"
            tone: VLTone.Success
        }
        ActionButtons { active: root.style !== "banner" }
    }
}
