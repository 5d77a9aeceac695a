import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// The header's chip for the running session that can be stopped: a click
// shows the session (the talk panel for a conversation in the cloud
// library, otherwise the compact capture window).
AbstractButton {
    id: button
    objectName: "runningSessionChip"

    property NotesWindowView window: null
    readonly property var chip: window !== null ? window.chip.face : ({})

    visible: chip.visible === true
    hoverEnabled: true
    implicitWidth: sessionChip.implicitWidth
    implicitHeight: sessionChip.implicitHeight
    Accessible.name: sessionChip.label
    onClicked: window.chipClicked()

    contentItem: VLSessionChip {
        id: sessionChip
        title: button.chip.title || ""
        timer: button.chip.timer
        live: button.chip.live === true
        talk: button.chip.talk === true
        onGlass: false
    }
    VLToolTip {
        text: "Show the running session"
        visible: button.hovered
    }
}
