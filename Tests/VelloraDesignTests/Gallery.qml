import QtQuick
import QtQuick.Layouts
import Vellora.Design

// Every control of the design system on one page, for a person to look at.
Window {
    id: window
    width: 1480
    height: 1180
    visible: false
    color: VLColor.windowGround

    readonly property var tones: [VLTone.Neutral, VLTone.Accent, VLTone.Success, VLTone.Warning, VLTone.Danger,
                                  VLTone.Recording]
    readonly property var toneNames: ["Neutral", "Accent", "Success", "Warning", "Danger", "Recording"]
    readonly property var kinds: [VLButtonKind.Primary, VLButtonKind.Secondary, VLButtonKind.Outline,
                                  VLButtonKind.Ghost, VLButtonKind.Destructive, VLButtonKind.Glass]
    readonly property var kindNames: ["Primary", "Secondary", "Outline", "Ghost", "Destructive", "Glass"]
    readonly property var symbols: VLDesign.symbolNames()
    readonly property int symbolCount: symbolGrid.count
    property var invalidSymbols: []

    component Heading: Text {
        font: VLFont.sectionTitle
        color: VLColor.text
        Layout.topMargin: 8
    }

    Rectangle {
        objectName: "galleryCanvas"
        anchors.fill: parent
        anchors.margins: 12
        radius: VLRadius.lg
        color: VLColor.canvas
        border.width: 1
        border.color: VLColor.hairline

        RowLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 28

            // Buttons, badges, avatars.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 380
                spacing: 10

                Text { text: "Design system"; font: VLFont.pageTitle; color: VLColor.text }
                Text { text: "Appearance: " + (VLAppearance.dark ? "dark" : "light") + (VLAppearance.highContrast ? ", high contrast" : ""); font: VLFont.callout; color: VLColor.textSecondary }

                Heading { text: "Buttons" }
                Repeater {
                    model: window.kinds.length
                    delegate: RowLayout {
                        required property int index
                        spacing: 8
                        VLButton { kind: window.kinds[index]; size: VLButtonSize.Small; text: window.kindNames[index] }
                        VLButton { kind: window.kinds[index]; text: window.kindNames[index]; symbol: index === 0 ? "mic" : "" }
                        VLButton { kind: window.kinds[index]; size: VLButtonSize.Large; text: window.kindNames[index] }
                    }
                }
                VLButton { kind: VLButtonKind.Primary; fullWidth: true; text: "Full width"; size: VLButtonSize.Large }
                RowLayout {
                    spacing: 12
                    VLButton { text: "Disabled"; enabled: false }
                    VLLinkButton { text: "Save Now" }
                    VLLinkButton { text: "Disabled link"; enabled: false }
                }
                RowLayout {
                    spacing: 6
                    VLIconButton { symbol: "plus"; help: "New Note" }
                    VLIconButton { symbol: "arrow.up.left.and.arrow.down.right"; help: "Show Library" }
                    VLToolbarButton { title: "Pin Note"; symbol: "pin" }
                    VLToolbarButton { title: "Move to Trash"; symbol: "trash" }
                    VLToolbarButton { title: "Disabled"; symbol: "square.and.pencil"; enabled: false }
                    Item { width: 8 }
                    Rectangle {
                        width: 40; height: 28; radius: 6; color: VLColor.accentFill
                        VLGoogleLogo { anchors.centerIn: parent; width: 16; height: 16 }
                    }
                    VLGoogleLogo { width: 28; height: 28 }
                }

                Heading { text: "Badges" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: window.tones.length
                        delegate: VLBadge {
                            required property int index
                            text: window.toneNames[index]
                            tone: window.tones[index]
                            symbol: index === 2 ? "checkmark" : index === 3 ? "exclamationmark" : ""
                        }
                    }
                    Repeater {
                        model: window.tones.length
                        delegate: VLBadge {
                            required property int index
                            text: window.toneNames[index]
                            tone: window.tones[index]
                            quiet: true
                        }
                    }
                }
                RowLayout {
                    spacing: 10
                    VLPlanBadge { objectName: "proBadge"; pro: true }
                    VLPlanBadge { objectName: "freeBadge"; pro: false }
                    VLAvatar { id: avatarName; initials: VLDesign.avatarInitials("Ada Lovelace"); size: 22 }
                    VLAvatar { initials: VLDesign.avatarInitials("jane.doe@example.com"); size: 32 }
                    Text { objectName: "avatarName"; text: avatarName.initials; visible: false }
                    Text { objectName: "avatarEmail"; text: VLDesign.avatarInitials("jane.doe@example.com"); visible: false }
                }

                Heading { text: "Level meter" }
                VLLevelMeter {
                    levels: [0, 0.02, 0.1, 0.3, 0.5, 0.8, 1.0, 0.6, 0.4, 0.2, 0.05, 0.03, 0.7, 0.9, 0.35, 0.15]
                    color: VLColor.accentFill
                    count: 44
                    height: 28
                }
                VLLevelMeter { levels: [0.2, 0.5, 0.9, 0.4]; color: VLColor.accentFill; count: 14; height: 16 }
            }

            // Notices and pages.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 360
                spacing: 10

                Heading { text: "Banners" }
                VLBanner {
                    Layout.fillWidth: true
                    tone: VLTone.Warning
                    symbol: "exclamationmark.triangle"
                    message: "The service could not confirm your account."
                    VLButton { text: "Try Again"; size: VLButtonSize.Small }
                }
                VLBanner {
                    Layout.fillWidth: true
                    tone: VLTone.Neutral
                    symbol: "waveform"
                    title: "Finishing a recording"
                    message: "Transcribing on this computer…"
                }
                VLBanner { Layout.fillWidth: true; tone: VLTone.Accent; symbol: "info.circle"; message: "Talk is ready." }
                VLBanner { Layout.fillWidth: true; tone: VLTone.Success; symbol: "checkmark.circle.fill"; title: "Microphone Allowed"; message: "The microphone turns on only while you Record." }
                VLBanner { Layout.fillWidth: true; tone: VLTone.Danger; symbol: "xmark.octagon.fill"; message: "Local speech is not supported here." }
                VLBanner { Layout.fillWidth: true; tone: VLTone.Recording; symbol: "record.circle"; message: "Recording · 3:07" }

                Heading { text: "Toast" }
                VLToast { symbol: "checkmark.circle"; tone: VLTone.Success; text: "Note saved"; action: "Open" }

                Heading { text: "Card and empty state" }
                VLCard {
                    Layout.fillWidth: true
                    padding: 12
                    VLEmptyState {
                        Layout.alignment: Qt.AlignHCenter
                        symbol: "doc.questionmark"
                        title: "Notices missing"
                        message: "This copy of Vellora is missing its notices file."
                        VLButton { text: "Show All Notes"; size: VLButtonSize.Small }
                    }
                }
                Heading { text: "Glass" }
                RowLayout {
                    spacing: 8
                    Repeater {
                        model: ["Panel", "Menu", "Control", "Toast"]
                        delegate: VLGlassSurface {
                            required property int index
                            required property string modelData
                            width: 80; height: 40; radius: 12
                            level: index
                            Text { anchors.centerIn: parent; text: modelData; font: VLFont.callout; color: VLColor.text }
                        }
                    }
                }
                Heading { text: "Pages" }
                RowLayout {
                    spacing: 8
                    Rectangle {
                        width: 166; height: 90; radius: 8; color: VLColor.surfaceSunken
                        VLCenteredPage {
                            anchors.fill: parent
                            Text { text: "Centred page"; font: VLFont.callout; color: VLColor.textSecondary }
                        }
                    }
                    Rectangle {
                        width: 166; height: 90; radius: 8; color: VLColor.surfaceSunken
                        VLPage {
                            anchors.fill: parent
                            pageWidth: 110
                            spacing: 4
                            Text { text: "Page column"; font: VLFont.headline; color: VLColor.text }
                            Text { Layout.fillWidth: true; text: "110 points wide"; font: VLFont.meta; color: VLColor.textMuted }
                        }
                    }
                }
                Item {
                    Layout.preferredWidth: 340
                    Layout.preferredHeight: 70
                    VLShadow { anchors.fill: glassWindow; shadow: DesignTokens.Shadow.lg; radius: 22 }
                    VLWindowGlass {
                        id: glassWindow
                        anchors.fill: parent
                        anchors.margins: 8
                        cornerRadius: 22
                        Text { anchors.centerIn: parent; text: "Window glass, large shadow"; font: VLFont.body; color: VLColor.text }
                    }
                }
            }

            // Lists and forms.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 300
                spacing: 6

                Heading { text: "Sidebar" }
                VLSidebarRow { Layout.fillWidth: true; title: "New Session"; symbol: "waveform"; selected: true }
                VLSidebarRow { Layout.fillWidth: true; title: "Notes"; symbol: "doc.text"; count: 42 }
                VLSidebarRow { Layout.fillWidth: true; title: "Trash"; symbol: "trash"; count: 0 }
                VLSectionHeader { Layout.fillWidth: true; title: "Labels" }
                VLSidebarRow { Layout.fillWidth: true; title: "work"; symbol: "number" }

                Heading { text: "List rows" }
                VLListRow { Layout.fillWidth: true; symbol: "doc.text"; title: "Groceries"; subtitle: "Milk, eggs, and the good bread from the corner shop" }
                VLRowSeparator { Layout.fillWidth: true; inset: 36 }
                VLListRow {
                    objectName: "untitledRow"
                    Layout.fillWidth: true
                    symbol: "pin"
                    symbolTone: VLTone.Accent
                    title: ""
                    subtitle: "A note without a title shows Untitled on one line, and its first lines here."
                    subtitleLines: 2
                    VLBadge { text: "Saved"; tone: VLTone.Success; symbol: "checkmark" }
                }
                VLRowSeparator { Layout.fillWidth: true; inset: 36 }
                VLListRow { Layout.fillWidth: true; symbol: "mic.slash"; symbolTone: VLTone.Warning; title: "Needs attention" }

                Heading { text: "Form" }
                VLFormSection {
                    Layout.fillWidth: true
                    title: "Speech"
                    footer: "The speech model runs on this computer."
                    VLFormRow { title: "Plan"; detail: "No account, subscription or note limit."; VLPlanBadge { pro: false } }
                    VLFormRow { title: "Language"; value: "English" }
                    VLFormRow { title: "Model"; VLButton { text: "Download"; size: VLButtonSize.Small; kind: VLButtonKind.Primary } }
                }
            }

            // Transcripts, type and symbols.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 8

                Heading { text: "Transcript" }
                VLTranscriptBlock { Layout.fillWidth: true; speaker: "You"; text: "Add oat milk to the shopping list, and remind me about the dentist."; trailing: "0:42" }
                VLTranscriptBlock { Layout.fillWidth: true; speaker: "Vellora"; text: "Done. I added oat milk to Groceries."; emphasized: true }
                VLTranscriptBlock { Layout.fillWidth: true; speaker: "You"; text: "…"; placeholder: true }

                Heading { text: "Bubbles" }
                VLBubble { Layout.fillWidth: true; side: VLBubbleSide.User; speaker: "You"; text: "What did I note about the trip?" }
                VLBubble { Layout.fillWidth: true; side: VLBubbleSide.Agent; speaker: "Vellora"; text: "Two notes mention the trip: the packing list and the train times."; note: "Searched 12 notes" }
                VLBubble { Layout.fillWidth: true; side: VLBubbleSide.Agent; speaker: "Vellora"; text: "…"; placeholder: true; compact: true }

                Heading { text: "Type" }
                Text { text: "Display 32"; font: VLFont.display; color: VLColor.text }
                Text { text: "12:34"; font: VLFont.timer; color: VLColor.text }
                Text { text: "Page title 20"; font: VLFont.pageTitle; color: VLColor.text }
                Text { text: "Headline 15 · Reading 15"; font: VLFont.headline; color: VLColor.text }
                Text { text: "Body 13 · Row title"; font: VLFont.body; color: VLColor.text }
                Text { text: "Callout 12, secondary"; font: VLFont.callout; color: VLColor.textSecondary }
                Text { text: "Meta 11, muted"; font: VLFont.meta; color: VLColor.textMuted }

                Heading { text: "Symbols" }
                Grid {
                    columns: 15
                    spacing: 8
                    Repeater {
                        id: symbolGrid
                        model: window.symbols
                        delegate: VLSymbol {
                            required property string modelData
                            name: modelData
                            size: 18
                            color: VLColor.textSecondary
                            Component.onCompleted: if (!valid) window.invalidSymbols = window.invalidSymbols.concat([modelData])
                        }
                    }
                }
            }
        }
    }
}
