import QtQuick
import Vellora.Design
import Vellora.Product

// The speech model needs attention: its state sentence, and the download
// it offers when there is one.
VLBanner {
    id: root

    property CapturePageView page: null
    readonly property var speech: page !== null ? page.speechModel : ({})

    objectName: "speechModelBanner"
    tone: VLTone.Neutral
    symbol: "waveform"
    message: speech.message || ""

    VLButton {
        visible: (root.speech.offer || "") !== "" && root.speech.downloading !== true
        text: root.speech.offer || ""
        size: VLButtonSize.Small
        onClicked: root.page.downloadSpeechModel()
    }
}
