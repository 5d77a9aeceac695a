import QtQuick
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Talk panel's notices in their order (start blocker, time limit,
// interrupted connection, credit hold, credits running low) and the
// microphone permission banner, which decides by itself whether it shows.
// A positioner, not a layout: the notices come and go while the window may
// be resized, and a layout keeps a destroyed child until it is next polished.
Column {
    id: root

    property TalkPanelView view: null
    property NotesModel notes: null

    Layout.fillWidth: true
    Layout.fillHeight: false
    Layout.topMargin: 8
    spacing: 8

    Repeater {
        model: root.view !== null ? root.view.panel.notices : []
        delegate: VLBanner {
            id: notice
            required property talkNoticeRow modelData
            objectName: "talkNotice." + modelData.key
            width: root.width
            tone: modelData.warning ? VLTone.Warning : VLTone.Neutral
            symbol: modelData.symbol
            message: modelData.message
            VLButton {
                objectName: "manageCredits"
                visible: notice.modelData.key === "credits"
                text: "Manage Credits…"
                size: VLButtonSize.Small
                onClicked: root.view.press("manageCredits")
            }
        }
    }
    MicrophonePermissionView {
        width: root.width
        notes: root.notes
        style: "banner"
        fixture: root.view !== null ? root.view.microphoneFixture : ""
        isCapturing: root.view !== null && root.view.microphoneCapturing
    }
}
