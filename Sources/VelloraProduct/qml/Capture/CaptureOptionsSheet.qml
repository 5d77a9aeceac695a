import QtQuick
import Vellora.Product

// The capture page's options sheet for its current mode.
SheetFrame {
    id: optionsSheet

    property CapturePageView page: null

    width: 440
    visible: page !== null && page.optionsShown
    onClosed: page.optionsShown = false
    title: options.options.title
    contentItem: CaptureOptions {
        id: options
        notes: optionsSheet.page !== null && optionsSheet.page.window !== null ? optionsSheet.page.window.notes : null
        talk: optionsSheet.page !== null && optionsSheet.page.mode === "talk"
        onDone: optionsSheet.page.optionsShown = false
    }
}
