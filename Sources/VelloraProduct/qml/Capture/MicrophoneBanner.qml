import QtQuick
import Vellora.Product

// The capture page's and record panel's microphone banner: the microphone
// view in its banner style over the page's notes model and fixture; no
// buttons while a session runs. The host decides where it belongs.
MicrophonePermissionView {
    property CapturePageView page: null

    notes: page !== null && page.window !== null ? page.window.notes : null
    style: "banner"
    fixture: page !== null ? page.microphone.fixture : ""
    isCapturing: page !== null && !page.microphone.actions
}
