import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// The capture page's chip of the running session, in the toolbar row in
// place of the mode switch: a tap shows the session.
VLSessionChip {
    objectName: "captureChip"

    property CapturePageView page: null

    title: page !== null ? page.chip.title : ""
    timer: page !== null ? page.chip.timer : undefined
    live: page !== null && page.chip.live
    talk: page !== null && page.chip.talk
    TapHandler { onTapped: page.pressPrimary() }
    HoverHandler { id: chipHover }
    VLToolTip {
        text: "Show the running session"
        visible: chipHover.hovered
    }
}
