import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The capture home page, "New Session": the toolbar row with the running
// session's chip or the mode switch and the runs menu, the stage card or
// the empty state, the notices, and the composer with the primary action.
Rectangle {
    id: root

    // Set by the window when it loads the page.
    property NotesWindowView window: null
    readonly property CapturePageView page: pageView

    objectName: "capturePage"
    color: VLColor.canvas

    CapturePageView {
        id: pageView
        window: root.window
        backgroundTasks: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Toolbar: centre the chip or the mode switch, trailing the runs menu.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            // Made while a session runs, which most launches do not.
            PartLoader {
                anchors.centerIn: parent
                active: pageView.chip.visible
                window: root.window
                key: "chip.capture"
                properties: ({page: pageView})
            }
            VLModeSwitch {
                objectName: "modeSwitch"
                anchors.centerIn: parent
                visible: !pageView.sessionShown
                mode: pageView.mode
                showsPro: pageView.talkGated
                onChosen: mode => pageView.mode = mode
            }
            VLButton {
                id: runsButton
                objectName: "runsMenu"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                kind: VLButtonKind.Ghost
                size: VLButtonSize.Small
                symbol: pageView.runsLocal ? "laptopcomputer" : "cloud"
                text: pageView.runsLocal ? "On this computer" : "Cloud"
                enabled: pageView.runsEnabled
                VLToolTip {
                    text: "Choose where sessions run"
                    visible: parent.hovered && text !== ""
                }
                onClicked: {
                    runsMenu.active = true
                    runsMenu.item.open()
                }
                // Made at its first opening, then kept.
                PartLoader {
                    id: runsMenu
                    active: false
                    window: root.window
                    key: "menu.runs"
                    properties: ({page: pageView, y: runsButton.height})
                }
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                height: Math.max(implicitHeight, scroll.availableHeight)
                spacing: 16

                Item { Layout.fillHeight: true }

                // The stage card: the failed recording's panel.
                Rectangle {
                    objectName: "stageCard"
                    visible: pageView.stage === "record"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Layout.preferredWidth: Math.min(560, scroll.availableWidth - 48)
                    Layout.preferredHeight: Math.max(300, recordLoader.item ? recordLoader.item.implicitHeight : 0)
                    radius: 12
                    color: VLColor.surface
                    border.width: VLLayout.hairline
                    border.color: VLColor.hairline
                    // Made while its stage shows, like the Talk panel, so that
                    // the page does not compile it until then.
                    PartLoader {
                        id: recordLoader
                        anchors.fill: parent
                        active: parent.visible
                        window: root.window
                        key: "panel.record"
                        properties: ({page: pageView})
                    }
                }

                // The stage card: the cloud recording's panel.
                Rectangle {
                    objectName: "cloudStageCard"
                    visible: pageView.stage === "cloudRecord"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Layout.preferredWidth: Math.min(560, scroll.availableWidth - 48)
                    Layout.preferredHeight: Math.max(300, cloudLoader.item ? cloudLoader.item.implicitHeight : 0)
                    radius: 12
                    color: VLColor.surface
                    border.width: VLLayout.hairline
                    border.color: VLColor.hairline
                    PartLoader {
                        id: cloudLoader
                        anchors.fill: parent
                        active: parent.visible
                        window: root.window
                        key: "panel.cloudRecord"
                        properties: ({window: root.window})
                    }
                }

                // The stage card: the Talk panel, 16 points below its top.
                Rectangle {
                    objectName: "talkStageCard"
                    visible: pageView.stage === "talk"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Layout.preferredWidth: Math.min(560, scroll.availableWidth - 48)
                    // Within the visible area, so that the panel's footer stays on
                    // screen, yet never shorter than the panel (its content, 16 above
                    // and its own 28 below): then the page scrolls.
                    Layout.preferredHeight: Math.max(300, Math.min(640, scroll.availableHeight - 48),
                                                     talkLoader.item ? talkLoader.item.implicitHeight + 44 : 0)
                    radius: 12
                    color: VLColor.surface
                    border.width: VLLayout.hairline
                    border.color: VLColor.hairline
                    PartLoader {
                        id: talkLoader
                        anchors.fill: parent
                        anchors.topMargin: 16
                        active: parent.visible
                        window: root.window
                        key: "panel.talkStage"
                        properties: ({window: root.window})
                    }
                }

                VLEmptyState {
                    objectName: "captureEmpty"
                    // A nested layout fills by default; the page centres its stack.
                    Layout.fillHeight: false
                    visible: pageView.stage === "" && pageView.mode === "record"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 480
                    symbol: "waveform"
                    title: "What’s on your mind?"
                    message: pageView.emptyMessage
                    VLButton {
                        objectName: "emptySignIn"
                        visible: pageView.cloudSignedOut
                        text: "Sign In…"
                        kind: VLButtonKind.Primary
                        onClicked: pageView.signIn()
                    }
                    VLButton {
                        objectName: "emptyRecordLocally"
                        visible: pageView.cloudSignedOut
                        text: "Record on this computer"
                        kind: VLButtonKind.Ghost
                        onClicked: pageView.recordOnThisComputer()
                    }
                }
                // Made while Talk is the mode; the page opens in Record.
                Loader {
                    active: pageView.stage === "" && pageView.mode === "talk"
                    visible: active
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 480
                    sourceComponent: VLEmptyState {
                        objectName: "talkIntro"
                        symbol: "waveform"
                        title: "Talk with your notes"
                        message: "Ask about your notes, or think out loud."
                    }
                }

                // A positioner, not a layout: its banners come and go with
                // the recording, and a layout keeps a destroyed child until it
                // is next polished, which a window resized in between reads.
                Column {
                    objectName: "notices"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(560, scroll.availableWidth - 48)
                    Layout.maximumWidth: 560
                    spacing: 8
                    Repeater {
                        model: pageView.notices
                        delegate: VLBanner {
                            id: notice
                            required property captureNoticeRow modelData
                            objectName: "notice." + modelData.key
                            width: parent.width
                            tone: modelData.tone === "warning" ? VLTone.Warning : modelData.tone === "success" ? VLTone.Success : VLTone.Neutral
                            symbol: modelData.symbol
                            title: modelData.title
                            message: modelData.message
                            VLButton {
                                visible: notice.modelData.tryAgain
                                enabled: notice.modelData.tryAgainEnabled
                                text: "Try Again"
                                size: VLButtonSize.Small
                                onClicked: root.window.tryAgain()
                            }
                            VLButton {
                                objectName: "noticeRecordLocally"
                                visible: notice.modelData.key === "recordLocally"
                                text: "Record on this computer"
                                kind: VLButtonKind.Secondary
                                size: VLButtonSize.Small
                                onClicked: pageView.recordLocallyInstead()
                            }
                            // Made for the notice that shows it, which few launches do.
                            PartLoader {
                                active: notice.modelData.key === "finishing"
                                visible: active
                                window: root.window
                                key: "spinner.notice"
                            }
                        }
                    }
                    // The banners are made while the page may show them.
                    PartLoader {
                        width: parent.width
                        active: pageView.speechModel.visible
                        visible: active && item !== null && item.banner.state !== "hidden"
                        window: root.window
                        key: "banner.speechModel"
                        properties: ({notes: root.window !== null ? root.window.notes : null})
                    }
                    PartLoader {
                        width: parent.width
                        active: pageView.microphone.banner
                        visible: active && item !== null && item.permission.shown
                        window: root.window
                        key: "banner.microphone"
                        properties: ({page: pageView})
                    }
                }

                Item { Layout.fillHeight: true }
            }
        }

        // The composer: type a note instead, and the primary action.
        Rectangle {
            objectName: "composer"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(640, root.width - 48)
            Layout.preferredHeight: composerColumn.implicitHeight + 22
            Layout.bottomMargin: 24
            radius: 16
            color: VLColor.surfaceRaised
            border.width: VLLayout.hairline
            border.color: VLColor.hairline

            ColumnLayout {
                id: composerColumn
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                anchors.topMargin: 12
                anchors.bottomMargin: 10
                spacing: 8

                VLTextArea {
                    id: field
                    objectName: "composerField"
                    Layout.fillWidth: true
                    placeholderText: "Or type a note…"
                    Accessible.name: "Type a note"
                    text: pageView.draft
                    onTextChanged: if (text !== pageView.draft) pageView.draft = text
                    onSubmitted: pageView.saveDraft()
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    VLIconButton {
                        objectName: "newNote"
                        symbol: "plus"
                        help: "New Note"
                        Accessible.name: "New Note"
                        enabled: pageView.newNoteEnabled
                        onClicked: pageView.newNote()
                    }
                    VLLanguagePicker {
                        objectName: "languagePicker"
                        visible: pageView.languageShown
                        enabled: pageView.languageEnabled
                        borderless: true
                        languages: pageView.languages
                        selection: pageView.language
                        onChosen: code => pageView.language = code
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                    Text {
                        objectName: "composerHint"
                        textFormat: Text.PlainText
                        text: pageView.hint
                        font: VLFont.meta
                        color: VLColor.textMuted
                        Accessible.ignored: true
                    }
                    VLButton {
                        id: primaryButton
                        objectName: "primaryAction"
                        text: pageView.primary.label
                        symbol: pageView.primary.symbol
                        kind: pageView.primary.kind === "secondary" ? VLButtonKind.Secondary : VLButtonKind.Primary
                        enabled: pageView.primary.enabled
                        // Its shortcut, drawn beside it, is heard with it.
                        Accessible.name: text
                        Accessible.description: pageView.hint
                        VLToolTip {
                            text: pageView.primary.help
                            visible: parent.hovered && text !== ""
                        }
                        onClicked: pageView.pressPrimary()
                    }
                }
            }
        }
    }

    // The options sheet of the current mode, made while it shows.
    PartLoader {
        active: pageView.optionsShown
        window: root.window
        key: "sheet.captureOptions"
        properties: ({page: pageView})
    }

    // The primary action's shortcut; the compact window's Stop has its own,
    // and only one of them is enabled at a time. Not while the page is kept
    // hidden behind the notes list.
    Shortcut {
        sequence: "Ctrl+Shift+R"
        enabled: root.visible && root.window !== null && !root.window.compact && primaryButton.enabled
        onActivated: pageView.pressPrimary()
    }
}
