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
    readonly property bool offers: (speech.offer || "") !== "" && speech.downloading !== true
    message: offers ? speech.offer : (speech.message || "")

    VLButton {
        objectName: "downloadSpeechModel"
        visible: root.offers
        text: "Download"
        size: VLButtonSize.Small
        onClicked: root.page.downloadSpeechModel()
    }
}
