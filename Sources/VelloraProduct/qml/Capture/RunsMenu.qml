import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// The capture page's runs menu: where sessions run, and the options entry
// of the current mode.
VLMenu {
    property CapturePageView page: null

    VLChoiceMenuItem {
        objectName: "runsLocal"
        text: "On this computer · Free"
        chosen: page !== null && page.runsLocal
        onTriggered: page.chooseRuns(true)
    }
    VLChoiceMenuItem {
        objectName: "runsCloud"
        text: "Cloud · Vellora Pro"
        chosen: page !== null && !page.runsLocal
        onTriggered: page.chooseRuns(false)
    }
    MenuSeparator {
        visible: page !== null && page.optionsEntry !== ""
        height: visible ? implicitHeight : 0
    }
    VLCommandMenuItem {
        objectName: "optionsEntry"
        visible: page !== null && page.optionsEntry !== ""
        height: visible ? implicitHeight : 0
        text: page !== null ? page.optionsEntry : ""
        onTriggered: page.optionsShown = true
    }
}
