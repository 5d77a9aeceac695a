import QtQuick
import Vellora.Design
import Vellora.Product

// Microphone access is off: the warning banner with the one step that
// fixes it, and Check Again; no buttons while a recording runs.
VLBanner {
    id: root

    property CapturePageView page: null
    readonly property var microphone: page !== null ? page.microphone : ({})

    objectName: "microphoneBanner"
    tone: VLTone.Warning
    symbol: "mic.slash.fill"
    title: "Microphone access is off"
    message: microphone.detail || ""

    VLButton {
        objectName: "checkMicrophone"
        visible: root.microphone.actions === true
        text: "Check Again"
        size: VLButtonSize.Small
        onClicked: root.page.checkMicrophone()
    }
}
