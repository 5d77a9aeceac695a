import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// One local recording in the stage card: timer, status, notices, words,
// the meter while audio is captured and the buttons of the phase.
Item {
    id: root

    // Given as the panel is made.
    required property CapturePageView page
    readonly property captureRecordPanelFace panel: page.panel
    readonly property var buttons: panel.buttons
    readonly property bool active: panel.live || panel.busy

    objectName: "recordPanel"
    implicitHeight: column.implicitHeight + 16 + 28

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 16
        anchors.bottomMargin: 28
        spacing: 0

        Text {
            objectName: "recordTimer"
            textFormat: Text.PlainText
            text: VLTimer.show(root.panel.timer || "00:00")
            font: VLFont.timer
            color: root.active ? VLColor.text : VLColor.textSecondary
            Accessible.name: "Elapsed time " + (root.panel.timer || "00:00")
        }
        VLHeadingText {
            objectName: "recordHeading"
            Layout.topMargin: 8
            Layout.fillWidth: true
            visible: root.panel.title !== ""
            text: root.panel.title
            font: VLFont.rowTitle
            color: VLColor.text
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.topMargin: 8
            Layout.fillWidth: true
            spacing: 6
            VLSpinner {
                visible: root.panel.busy
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignTop
            }
            VLSymbol {
                visible: !root.panel.busy && (root.panel.tone === "warning" || root.panel.tone === "success")
                name: root.panel.tone === "success" ? "checkmark.circle" : "exclamationmark.triangle"
                size: 14
                color: root.panel.tone === "success" ? VLColor.tones[VLTone.Success].foreground
                                                    : VLColor.tones[VLTone.Warning].foreground
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }
            VLStatusText {
                objectName: "recordStatus"
                Layout.fillWidth: true
                text: root.panel.status
                alert: root.panel.tone === "warning"
                font.family: VLFont.body.family
                font.pixelSize: 14
                color: VLColor.textSecondary
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            Layout.topMargin: 12
            Layout.fillWidth: true
            spacing: 8
            MicrophoneBanner {
                Layout.fillWidth: true
                page: root.page
                visible: root.page.microphone.panelBanner && permission.shown
            }
            SpeechModelSetupBanner {
                objectName: "panelSpeechModelBanner"
                Layout.fillWidth: true
                notes: root.page.window !== null ? root.page.window.notes : null
                visible: root.page.speechModel.inPanel && banner.state !== "hidden"
            }
        }
        Item { Layout.fillHeight: true; Layout.minimumHeight: 12 }
        RecordPanelFoot {
            Layout.fillWidth: true
            wordsName: "recordWords"
            meterName: "recordMeter"
            showsWords: root.panel.showsWords
            finalWords: root.panel.finalWords
            partialWords: root.panel.partialWords
            listening: root.panel.listening
            live: root.panel.live
            levels: root.panel.levels
            actionsShown: root.buttons.length > 0
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "stopAndSave"
                visible: root.buttons.indexOf("stop") >= 0
                text: "Stop and Save"
                symbol: "stop.fill"
                kind: VLButtonKind.Destructive
                onClicked: root.page.stopAndSave()
            }
            VLButton {
                objectName: "closePanel"
                visible: root.buttons.indexOf("close") >= 0
                text: "Close"
                kind: VLButtonKind.Glass
                onClicked: root.page.closePanel()
            }
            VLButton {
                objectName: "retryRecording"
                visible: root.buttons.indexOf("retry") >= 0
                enabled: root.panel.retryEnabled
                text: "Retry Saved Recording"
                kind: VLButtonKind.Secondary
                onClicked: root.page.retry()
            }
            VLButton {
                objectName: "openNote"
                visible: root.buttons.indexOf("open") >= 0
                text: "Open Note"
                kind: VLButtonKind.Primary
                onClicked: root.page.openNote()
            }
        }
    }
    // Return stops and saves while the recording can be stopped.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && root.buttons.indexOf("stop") >= 0
        onActivated: root.page.stopAndSave()
    }
}
