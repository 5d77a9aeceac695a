import QtQuick
import Vellora.Design
import Vellora.Product

// Whether transcription on this computer is possible: the offer to
// download, resume or repair the model in use, or the running download.
// Hidden while the model is ready or being checked.
VLBanner {
    id: root

    property NotesModel notes: null
    readonly property SpeechModelBannerView banner: bannerView

    objectName: "speechModelSetupBanner"
    visible: bannerView.state !== "hidden"
    tone: VLTone.Neutral
    symbol: "arrow.down.circle"
    title: bannerView.title
    message: bannerView.message

    SpeechModelBannerView {
        id: bannerView
        notes: root.notes
    }

    ModelProgressBar {
        objectName: "setupBannerProgress"
        visible: bannerView.state === "downloading"
        implicitWidth: 80
        from: 0
        to: 1
        value: bannerView.progress
        Accessible.name: "Model download progress"
    }
    VLButton {
        objectName: "setupBannerCancel"
        visible: bannerView.state === "downloading"
        text: "Cancel"
        kind: VLButtonKind.Ghost
        size: VLButtonSize.Small
        onClicked: bannerView.cancel()
    }
    VLButton {
        objectName: "setupBannerDownload"
        visible: bannerView.state !== "downloading" && bannerView.state !== "hidden"
                 && bannerView.state !== "helperMissing"
        text: bannerView.button
        kind: VLButtonKind.Secondary
        size: VLButtonSize.Small
        Accessible.name: bannerView.accessibleName
        onClicked: bannerView.download()
    }
}
