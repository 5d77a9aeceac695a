import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// A cloud recording in the stage card: the introduction while signed out,
// else timer, status, steps, banners, change history, words, the meter and
// the actions of the phase, laid out as the local record panel.
Item {
    id: root

    property NotesWindowView window: null
    readonly property CloudRecordPanelView view: panelView
    readonly property cloudRecordPanelFace panel: panelView.panel
    readonly property var buttons: panel.buttons
    readonly property bool active: panel.live || panel.busy

    objectName: "cloudRecordPanel"
    implicitHeight: panel.intro ? intro.implicitHeight + 44 : column.implicitHeight + 16 + 28

    CloudRecordPanelView {
        id: panelView
        window: root.window
    }

    // The stage's task: options and history, each time it comes on screen.
    readonly property bool stageOnScreen: visible && !panel.intro
    onStageOnScreenChanged: if (stageOnScreen) panelView.stageShown()
    Component.onCompleted: if (stageOnScreen) panelView.stageShown()

    ColumnLayout {
        id: intro
        objectName: "cloudRecordIntro"
        visible: root.panel.intro
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 16
        anchors.bottomMargin: 28
        spacing: 12
        VLHeadingText {
            text: "Sign in for cloud Record."
            font: VLFont.display
            color: VLColor.text
        }
        VLBodyText {
            Layout.fillWidth: true
            text: "Vellora Pro transcribes as you speak and saves the note to your cloud library."
            font.family: VLFont.body.family
            font.pixelSize: 14
            color: VLColor.textSecondary
            wrapMode: Text.Wrap
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "introRecordLocally"
                text: "Record on this computer"
                kind: VLButtonKind.Glass
                onClicked: panelView.recordOnThisComputer()
            }
            VLButton {
                objectName: "introSignIn"
                text: "Sign In…"
                kind: VLButtonKind.Primary
                onClicked: panelView.signIn()
            }
        }
    }

    ColumnLayout {
        id: column
        visible: !root.panel.intro
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 16
        anchors.bottomMargin: 28
        spacing: 0

        Text {
            objectName: "cloudRecordTimer"
            textFormat: Text.PlainText
            text: VLTimer.show(root.panel.timer || "00:00")
            font: VLFont.timer
            color: root.active ? VLColor.text : VLColor.textSecondary
            Accessible.name: "Elapsed time " + (root.panel.timer || "00:00")
        }
        // The status line: spinner or symbol, then the sentence beside it.
        Item {
            Layout.topMargin: 8
            Layout.fillWidth: true
            implicitHeight: Math.max(statusText.implicitHeight, 16)
            VLSpinner {
                id: spinner
                objectName: "cloudRecordSpinner"
                visible: root.panel.busy
                running: visible
                width: 16
                height: 16
                Accessible.name: "In progress"
            }
            VLSymbol {
                id: statusSymbol
                visible: !root.panel.busy && (root.panel.tone === "warning" || root.panel.tone === "success")
                y: 3
                width: 14
                height: 14
                name: root.panel.tone === "success" ? "checkmark.circle" : "exclamationmark.triangle"
                size: 14
                color: root.panel.tone === "success" ? VLColor.tones[VLTone.Success].foreground
                                                    : VLColor.tones[VLTone.Warning].foreground
            }
            VLBodyText {
                id: statusText
                objectName: "cloudRecordStatus"
                x: spinner.visible ? 22 : statusSymbol.visible ? 20 : 0
                width: parent.width - x
                text: root.panel.status
                font.family: VLFont.body.family
                font.pixelSize: 14
                color: root.panel.tone === "warning" ? VLColor.tones[VLTone.Warning].foreground : VLColor.textSecondary
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            objectName: "cloudRecordNotices"
            Layout.topMargin: 12
            Layout.fillWidth: true
            spacing: 8
            CloudRecordSteps {
                visible: root.panel.showsSteps
                steps: root.panel.steps
            }
            VLRows {
                Layout.fillWidth: true
                spacing: 8
                model: root.panel.banners
                delegate: VLBanner {
                    id: banner
                    required property cloudRecordBannerRow modelData
                    objectName: "cloudBanner." + modelData.key
                    tone: modelData.tone === "warning" ? VLTone.Warning : VLTone.Neutral
                    symbol: modelData.symbol
                    message: modelData.message
                    VLButton {
                        objectName: "cloudBannerAction." + banner.modelData.key
                        visible: banner.modelData.action !== ""
                        text: banner.modelData.action
                        size: VLButtonSize.Small
                        onClicked: panelView.bannerAction(banner.modelData.key)
                    }
                }
            }
            MicrophonePermissionView {
                Layout.fillWidth: true
                notes: root.window !== null ? root.window.notes : null
                style: "banner"
                fixture: panelView.microphoneFixture
                isCapturing: panelView.microphoneCapturing
                // A fixed stage shows no banners at all.
                visible: panelView.bannersShown && permission.shown
            }
            CloudRecordChanges {
                Layout.fillWidth: true
                visible: root.panel.showsChanges
                view: panelView
            }
        }
        Item { Layout.fillHeight: true; Layout.minimumHeight: 12 }
        RecordPanelFoot {
            Layout.fillWidth: true
            wordsName: "cloudRecordWords"
            meterName: "cloudRecordMeter"
            showsWords: root.panel.showsWords
            finalWords: root.panel.finalWords
            partialWords: root.panel.partialWords
            listening: root.panel.listening
            live: root.panel.live
            levels: root.panel.levels
            actionsShown: root.buttons.length > 0 || root.panel.actionRow
            VLButton {
                id: moreButton
                objectName: "moreActions"
                visible: root.panel.actionRow
                enabled: root.panel.menuVisible
                opacity: root.panel.menuVisible ? 1 : 0
                text: "More Actions"
                kind: VLButtonKind.Ghost
                onClicked: moreMenu.open()
                VLMenu {
                    id: moreMenu
                    y: moreButton.height
                    Repeater {
                        model: root.panel.menu
                        delegate: MenuItem {
                            required property cloudRecordMenuRow modelData
                            objectName: "menu." + modelData.key
                            text: modelData.label
                            enabled: modelData.enabled
                            onTriggered: panelView.menuAction(modelData.key)
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            // A positioner, not the layout, holds the buttons: each phase
            // replaces them, and the layout kept the destroyed ones.
            Row {
                spacing: 8
                Repeater {
                    model: root.buttons
                    delegate: VLButton {
                        required property var modelData
                        objectName: "cloudAction." + modelData.key
                        text: modelData.label
                        symbol: modelData.key === "stop" ? "stop.fill" : ""
                        enabled: modelData.enabled
                        kind: modelData.kind === "destructive" ? VLButtonKind.Destructive
                            : modelData.kind === "primary" ? VLButtonKind.Primary : VLButtonKind.Glass
                        onClicked: panelView.press(modelData.key)
                    }
                }
            }
        }
    }
    // Return stops and saves while the recording can be stopped.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && root.buttons.length > 0 && root.buttons[0].key === "stop"
        onActivated: panelView.press("stop")
    }
}
