import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The first-run guide in place of the workspace: welcome, microphone,
// speech model and finish, with the footer's step buttons and dots.
Rectangle {
    id: root

    // Set by the window when it loads the guide.
    property NotesWindowView window: null
    readonly property OnboardingView guide: guideView

    objectName: "onboarding"
    color: VLColor.canvas

    OnboardingView {
        id: guideView
        window: root.window
    }

    function toneOf(name) {
        switch (name) {
        case "accent": return VLTone.Accent
        case "success": return VLTone.Success
        case "warning": return VLTone.Warning
        case "danger": return VLTone.Danger
        case "recording": return VLTone.Recording
        default: return VLTone.Neutral
        }
    }
    function toneColor(name) {
        switch (name) {
        case "accent": return VLColor.accent
        case "success": return VLColor.success
        case "warning": return VLColor.warning
        case "danger": return VLColor.danger
        case "recording": return VLColor.recording
        default: return VLColor.textSecondary
        }
    }
    function buttonKind(name) {
        switch (name) {
        case "primary": return VLButtonKind.Primary
        case "ghost": return VLButtonKind.Ghost
        default: return VLButtonKind.Secondary
        }
    }

    // The heading block: the app mark, a symbol tile or nothing (compact),
    // the title and the message.
    component Heading: ColumnLayout {
        id: heading
        property onboardingHeading values
        property bool compact: false
        property bool appMark: false
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 460
        spacing: 0
        VLAppMark {
            objectName: "appMark"
            visible: heading.appMark
            Layout.alignment: Qt.AlignHCenter
            size: 64
            implicitWidth: 64
            implicitHeight: 64
            Accessible.ignored: true
        }
        Rectangle {
            visible: !heading.appMark && !heading.compact
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56
            implicitHeight: 56
            radius: 14
            color: heading.values.tone === "accent" ? VLColor.accentTint
                 : Qt.rgba(tileColor.r, tileColor.g, tileColor.b, 0.12)
            readonly property color tileColor: root.toneColor(heading.values.tone)
            Accessible.ignored: true
            VLSymbol {
                anchors.centerIn: parent
                name: heading.values.symbol || "mic"
                size: 24
                color: root.toneColor(heading.values.tone)
            }
        }
        VLHeadingText {
            objectName: "headingTitle"
            Layout.fillWidth: true
            Layout.topMargin: heading.appMark || !heading.compact ? 12 : 0
            horizontalAlignment: Text.AlignHCenter
            text: heading.values.title
            font: VLFont.pageTitle
            color: VLColor.text
            wrapMode: Text.Wrap
        }
        VLBodyText {
            objectName: "headingMessage"
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: heading.values.message
            font: VLFont.body
            color: VLColor.textSecondary
            wrapMode: Text.Wrap
        }
    }

    component Feature: RowLayout {
        id: feature
        property string symbol: ""
        property string title: ""
        property string message: ""
        Layout.fillWidth: true
        spacing: 12
        Accessible.name: title + ". " + message
        Item {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 26
            implicitHeight: 18
            VLSymbol {
                y: 1
                anchors.horizontalCenter: parent.horizontalCenter
                name: feature.symbol
                size: 17
                color: VLColor.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: feature.title
                font: VLFont.headline
                color: VLColor.text
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: feature.message
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }

    component Requirement: RowLayout {
        id: requirement
        property requirementRow values
        spacing: 4
        VLSymbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            Layout.preferredWidth: 14
            name: requirement.values.symbol || "info.circle"
            size: 11
            color: requirement.values.tone === "accent" ? VLColor.accentText : root.toneColor(requirement.values.tone)
        }
        TextEdit {
            textFormat: TextEdit.PlainText
            Layout.fillWidth: true
            readOnly: true
            // Read-only text: heard as text, never an edit field.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            selectByMouse: true
            text: requirement.values.text
            font: VLFont.meta
            color: VLColor.textSecondary
            wrapMode: TextEdit.Wrap
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            Item {
                width: scroller.availableWidth
                implicitHeight: stepPage.implicitHeight + 40
                Loader {
                    id: stepPage
                    objectName: "onboardingStep"
                    y: 24
                    width: Math.min(560, parent.width - 48)
                    anchors.horizontalCenter: parent.horizontalCenter
                    sourceComponent: [welcomePage, microphonePage, modelsPage, donePage][guideView.step]
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VLColor.separator
        }

        Item {
            objectName: "onboardingFooter"
            Layout.fillWidth: true
            implicitHeight: Math.max(leading.implicitHeight, trailing.implicitHeight) + 24

            Row {
                id: leading
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                VLButton {
                    objectName: "onboarding:back"
                    visible: guideView.showsBack
                    text: "Back"
                    kind: VLButtonKind.Ghost
                    onClicked: guideView.press("back")
                }
                // Read as "Step 1 of 4" over the height of the footer's
                // buttons, so that a reader's outline of it can be seen.
                Item {
                    objectName: "stepDots"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: dots.implicitWidth + 8
                    implicitHeight: Math.max(dots.implicitHeight, trailing.height)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: guideView.dotsLabel
                    Row {
                        id: dots
                        anchors.centerIn: parent
                        spacing: 5
                        Repeater {
                            model: 4
                            Rectangle {
                                required property int index
                                width: index === guideView.step ? 16 : 6
                                height: 6
                                radius: 3
                                color: index === guideView.step ? VLColor.accentFill : VLColor.borderStrong
                            }
                        }
                    }
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: guideView.footer
                    VLButton {
                        required property onboardingButton modelData
                        objectName: "onboarding:" + modelData.key
                        text: modelData.title
                        kind: root.buttonKind(modelData.kind)
                        enabled: modelData.enabled
                        onClicked: guideView.press(modelData.key)
                    }
                }
            }
        }
    }

    // The primary button of the step answers Return.
    Keys.onReturnPressed: {
        for (const button of guideView.footer)
            if (button.kind === "primary" && button.enabled) return guideView.press(button.key)
    }

    Component {
        id: welcomePage
        ColumnLayout {
            objectName: "welcomePage"
            spacing: 24
            Heading {
                values: guideView.heading
                appMark: true
            }
            ColumnLayout {
                Layout.maximumWidth: 440
                Layout.alignment: Qt.AlignLeft
                spacing: 16
                Feature {
                    symbol: "mic"
                    title: "Record"
                    message: "Speak, and your words become a note when you stop."
                }
                Feature {
                    symbol: "lock.shield"
                    title: "Free and private on this computer"
                    message: "The speech model runs here. Your audio and notes stay on this computer, with no account."
                }
                Feature {
                    symbol: "cloud"
                    title: "Pro, when you want it"
                    message: "A cloud library, cloud Record and Talk, a conversation that files your notes. Nothing is uploaded unless you choose it."
                }
            }
        }
    }

    Component {
        id: microphonePage
        ColumnLayout {
            objectName: "microphonePage"
            spacing: 24
            Heading { values: guideView.heading }
            ColumnLayout {
                visible: guideView.microphoneBelow === "features"
                Layout.maximumWidth: 440
                Layout.alignment: Qt.AlignLeft
                spacing: 12
                Feature {
                    symbol: "dot.radiowaves.left.and.right"
                    title: "Only while a session runs"
                    message: "Nothing listens in the background. Stop ends the microphone immediately."
                }
                Feature {
                    symbol: "internaldrive"
                    title: "Audio stays on this computer"
                    message: "Local sessions are transcribed here. Writing notes never needs the microphone."
                }
            }
            VLBanner {
                objectName: "microphoneOffBanner"
                visible: guideView.microphoneBelow === "banner"
                Layout.fillWidth: true
                tone: VLTone.Warning
                symbol: guideView.microphoneBanner.symbol
                title: guideView.microphoneBanner.title
                message: guideView.microphoneBanner.message
                VLButton {
                    objectName: "openMicrophoneSettings"
                    visible: guideView.opensSettings
                    text: "Open Sound Settings"
                    size: VLButtonSize.Small
                    onClicked: guideView.openMicrophoneSettings()
                }
                VLButton {
                    objectName: "microphoneCheckAgain"
                    text: "Check Again"
                    size: VLButtonSize.Small
                    onClicked: guideView.checkAgain()
                }
            }
            VLButton {
                objectName: "restrictedCheckAgain"
                visible: guideView.microphoneBelow === "checkAgain"
                Layout.alignment: Qt.AlignHCenter
                text: "Check Again"
                onClicked: guideView.checkAgain()
            }
        }
    }

    Component {
        id: modelsPage
        ColumnLayout {
            objectName: "modelsPage"
            spacing: 12
            readonly property onboardingCardFace card: guideView.card
            Heading {
                values: guideView.heading
                compact: true
            }
            VLCard {
                objectName: "modelCard"
                visible: guideView.isLocal
                Layout.fillWidth: true
                padding: 12
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 30
                        implicitHeight: 30
                        radius: 8
                        color: VLColor.accentTint
                        Accessible.ignored: true
                        VLSymbol {
                            anchors.centerIn: parent
                            name: "waveform"
                            size: 15
                            color: VLColor.accent
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            VLBodyText {
                                objectName: "modelCardTitle"
                                text: card.title
                                font: VLFont.headline
                                color: VLColor.text
                            }
                            VLCaptionText {
                                text: card.size
                                font: VLFont.callout
                                color: VLColor.textSecondary
                            }
                            VLBadge {
                                text: "Turns Record into notes"
                                quiet: true
                            }
                        }
                        VLCaptionText {
                            Layout.fillWidth: true
                            text: "Turns your voice into text on this computer with whisper.cpp. Multilingual; Balanced is in Settings → Models."
                            font: VLFont.callout
                            color: VLColor.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                    // The one control of the state.
                    Item {
                        readonly property onboardingButton control: card.control
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: control.kind === "badge" ? installedBadge.implicitWidth
                                     : control.kind === "spinner" ? checkingRow.implicitWidth : cardButton.implicitWidth
                        implicitHeight: Math.max(cardButton.implicitHeight, installedBadge.implicitHeight)
                        VLBadge {
                            id: installedBadge
                            objectName: "modelInstalled"
                            visible: parent.control.kind === "badge"
                            text: "Installed"
                            symbol: "checkmark"
                            tone: VLTone.Success
                        }
                        Row {
                            id: checkingRow
                            objectName: "modelChecking"
                            visible: parent.control.kind === "spinner"
                            spacing: 4
                            VLSpinner {
                                running: parent.visible
                                width: 16
                                height: 16
                            }
                            VLCaptionText {
                                text: "Checking…"
                                font: VLFont.callout
                                color: VLColor.textSecondary
                            }
                        }
                        VLButton {
                            id: cardButton
                            objectName: "modelCard:" + parent.control.key
                            visible: parent.control.kind === "plain"
                            text: parent.control.title
                            size: VLButtonSize.Small
                            enabled: parent.control.enabled
                            onClicked: parent.control.key === "cancel" ? guideView.cancelDownload()
                                     : parent.control.key === "download" ? guideView.downloadModel() : undefined
                        }
                    }
                }
                ColumnLayout {
                    objectName: "modelProgress"
                    visible: card.downloading
                    Layout.fillWidth: true
                    Layout.leftMargin: 42
                    spacing: 4
                    ModelProgressBar {
                        Layout.fillWidth: true
                        value: card.progressValue || 0
                    }
                    VLCaptionText {
                        objectName: "modelProgressText"
                        text: card.progressText
                        font: VLFont.meta
                        color: VLColor.textSecondary
                    }
                }
                VLRows {
                    Layout.fillWidth: true
                    Layout.leftMargin: 42
                    spacing: 8
                    model: card.rows
                    delegate: Requirement {
                        required property requirementRow modelData
                        values: modelData
                    }
                }
            }
            VLBanner {
                objectName: "cloudModelBanner"
                visible: !guideView.isLocal
                Layout.fillWidth: true
                tone: VLTone.Neutral
                symbol: "info.circle"
                message: "This window is using a cloud library. The speech model is set up from the library on this computer, in Settings → Models."
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                VLCaptionText {
                    objectName: "modelsLater"
                    text: guideView.modelsLater
                    font: VLFont.meta
                    color: VLColor.textSecondary
                }
                VLLinkButton {
                    objectName: "modelsCheckAgain"
                    text: "Check Again"
                    font: VLFont.meta
                    onClicked: guideView.checkAgain()
                }
            }
        }
    }

    Component {
        id: donePage
        ColumnLayout {
            objectName: "donePage"
            spacing: 24
            Heading { values: guideView.heading }
            VLCard {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 460
                padding: 12
                VLRows {
                    Layout.fillWidth: true
                    spacing: 8
                    model: guideView.summary
                    delegate: ColumnLayout {
                        required property onboardingSummaryRow modelData
                        required property int index
                        spacing: 8
                        Rectangle {
                            visible: index > 0
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: VLColor.separator
                        }
                        RowLayout {
                            objectName: "summary:" + modelData.title
                            Layout.fillWidth: true
                            spacing: 8
                            Accessible.name: modelData.title + ": " + modelData.text
                            Text {
                                textFormat: Text.PlainText
                                text: modelData.title
                                font: VLFont.body
                                color: VLColor.text
                            }
                            Item {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 8
                            }
                            VLBadge {
                                visible: modelData.kind === "finished" || modelData.kind === "attention"
                                text: modelData.text
                                symbol: modelData.kind === "finished" ? "checkmark" : "exclamationmark"
                                tone: modelData.kind === "finished" ? VLTone.Success : VLTone.Warning
                            }
                            VLSpinner {
                                visible: modelData.kind === "working"
                                running: visible
                                implicitWidth: 16
                                implicitHeight: 16
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: modelData.kind === "info" || modelData.kind === "working"
                                text: modelData.text
                                font: VLFont.callout
                                color: VLColor.textSecondary
                            }
                        }
                    }
                }
            }
            VLCaptionText {
                Layout.alignment: Qt.AlignHCenter
                text: "Open this guide again from Help → Welcome to Vellora."
                font: VLFont.meta
                color: VLColor.textSecondary
            }
        }
    }
}
