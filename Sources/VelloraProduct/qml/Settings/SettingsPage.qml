import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The settings page: the notice banner and the pane chosen in the sidebar,
// by library. It is created when Settings is entered and kept while panes
// change; the page's own settings are written the moment they change.
Rectangle {
    id: root

    // Set by the window when it loads the page.
    property NotesWindowView window: null
    readonly property SettingsPageView page: pageView
    readonly property NotesModel notes: window !== null ? window.notes : null

    objectName: "settingsPage"
    color: VLColor.canvas

    SettingsPageView {
        id: pageView
        window: root.window
    }

    // Another part of the application's pane by its table key, or nothing.
    component SlotPane: PartLoader {
        Layout.fillWidth: true
        window: root.window
        properties: ({notes: root.notes})
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        VLPage {
            width: scroller.availableWidth
            pageWidth: 560

            VLBanner {
                objectName: "settingsBanner"
                Layout.fillWidth: true
                visible: pageView.banner.visible
                tone: pageView.banner.success ? VLTone.Success : VLTone.Warning
                symbol: pageView.banner.symbol
                message: pageView.banner.message
                VLButton {
                    objectName: "settingsShowExport"
                    visible: pageView.banner.showsFolder
                    text: "Show in Folder"
                    size: VLButtonSize.Small
                    onClicked: pageView.showExportedFile()
                }
                VLButton {
                    objectName: "settingsTryAgain"
                    visible: pageView.offersTryAgain
                    text: "Try Again"
                    size: VLButtonSize.Small
                    enabled: !pageView.busy
                    onClicked: pageView.tryAgain()
                }
            }

            Loader {
                objectName: "settingsPane"
                Layout.fillWidth: true
                sourceComponent: {
                    const pane = pageView.pane
                    if (pane === "general") return generalPane
                    if (pageView.isLocal) {
                        if (pane === "audio") return audioPane
                        if (pane === "models") return modelsPane
                        if (pane === "instructions") return instructionsPane
                        if (pane === "account") return localAccountPane
                        return null
                    }
                    if (pane === "talk") return talkPane
                    if (pane === "usage") return usagePane
                    return cloudAccountPane
                }
            }
        }
    }

    Component {
        id: generalPane
        ColumnLayout {
            objectName: "generalPane"
            spacing: 20
            VLFormSection {
                Layout.fillWidth: true
                title: "Library"
                footer: pageView.libraryFooter
                // The local library's rows.
                VLFormRow {
                    visible: pageView.isLocal
                    title: "Location"
                    value: "On this computer"
                }
                VLFormRow {
                    visible: pageView.isLocal
                    title: "Plan"
                    detail: "No account, subscription or note limit."
                    VLPlanBadge { pro: false }
                }
                VLFormRow {
                    visible: pageView.isLocal
                    title: "Library folder"
                    VLButton {
                        objectName: "showInFolder"
                        text: "Show in Folder"
                        size: VLButtonSize.Small
                        onClicked: pageView.showLibraryFolder()
                    }
                }
                VLFormRow {
                    title: "Export"
                    detail: pageView.isLocal ? "All notes with metadata, including Trash." : ""
                    VLButton {
                        objectName: "exportNotes"
                        text: "Export Notes…"
                        size: VLButtonSize.Small
                        enabled: !pageView.accountBusy
                        onClicked: pageView.exportNotes()
                    }
                }
                // The cloud library's second row.
                VLFormRow {
                    visible: !pageView.isLocal
                    title: "Free local notes"
                    detail: "Switch to the library on this computer. Nothing is uploaded or merged."
                    VLButton {
                        objectName: "switchLocal"
                        text: "Switch"
                        size: VLButtonSize.Small
                        onClicked: pageView.useLocalLibrary()
                    }
                }
            }
            VLFormSection {
                Layout.fillWidth: true
                title: "Appearance"
                VLFormRow {
                    title: "Theme"
                    objectName: "themeRow"
                    detail: pageView.appearanceDetail
                    Row {
                        objectName: "themePicker"
                        spacing: 0
                        Accessible.name: "Theme"
                        Repeater {
                            model: ["System", "Light", "Dark"]
                            VLButton {
                                required property string modelData
                                required property int index
                                objectName: "theme" + modelData
                                text: modelData
                                size: VLButtonSize.Small
                                kind: pageView.appearance === index ? VLButtonKind.Primary : VLButtonKind.Secondary
                                checkable: true
                                checked: pageView.appearance === index
                                onClicked: pageView.appearance = index
                            }
                        }
                    }
                }
            }
            VLFormSection {
                Layout.fillWidth: true
                title: "Editor"
                footer: pageView.editorFooter
                VLFormRow {
                    title: "Text size"
                    detail: "Standard is 15 points."
                    ComboBox {
                        id: sizePicker
                        objectName: "textSizePicker"
                        model: pageView.textSizeLabels
                        currentIndex: pageView.editorTextSizeIndex
                        displayText: currentIndex >= 0 ? currentText : ""
                        implicitWidth: 150
                        font: VLFont.body
                        Accessible.name: "Text size"
                        // The size it shows, said with its name.
                        Accessible.description: displayText
                        onActivated: index => pageView.editorTextSizeIndex = index
                        contentItem: Text {
                            textFormat: Text.PlainText
                            leftPadding: 8
                            text: sizePicker.displayText
                            font: VLFont.body
                            color: VLColor.text
                            verticalAlignment: Text.AlignVCenter
                        }
                        indicator: VLSymbol {
                            x: sizePicker.width - width - 6
                            y: (sizePicker.height - height) / 2
                            name: "chevron.up.chevron.down"
                            size: 10
                            color: VLColor.textSecondary
                        }
                        background: Rectangle {
                            radius: VLRadius.sm
                            color: VLColor.surfaceRaised
                            border.width: 1
                            border.color: VLColor.hairline
                        }
                        popup.background: Rectangle {
                            radius: VLRadius.sm
                            color: VLColor.surfaceRaised
                            border.width: 1
                            border.color: VLColor.hairline
                        }
                        delegate: ItemDelegate {
                            required property string modelData
                            required property int index
                            objectName: "textSize:" + index
                            text: modelData
                            Accessible.name: modelData
                            width: sizePicker.width
                            highlighted: sizePicker.highlightedIndex === index
                            background: Rectangle {
                                color: parent.highlighted ? VLColor.fillSelected : "transparent"
                            }
                            contentItem: Text {
                                textFormat: Text.PlainText
                                text: modelData
                                font: VLFont.body
                                color: VLColor.text
                            }
                        }
                    }
                }
            }
            VLFormSection {
                Layout.fillWidth: true
                title: "System tray"
                footer: pageView.menuBarFooter
                VLFormRow {
                    title: "Show Vellora in the system tray"
                    Switch {
                        id: menuBarSwitch
                        objectName: "menuBarSwitch"
                        checked: pageView.menuBarItem
                        indicator: Rectangle {
                            implicitWidth: 34
                            implicitHeight: 20
                            x: menuBarSwitch.leftPadding
                            y: (menuBarSwitch.height - height) / 2
                            radius: 10
                            color: menuBarSwitch.checked ? VLColor.accentFill : VLColor.fillSecondary
                            border.width: 1
                            border.color: VLColor.hairline
                            Rectangle {
                                x: menuBarSwitch.checked ? parent.width - width - 2 : 2
                                y: 2
                                width: 16
                                height: 16
                                radius: 8
                                color: VLColor.surfaceRaised
                            }
                        }
                        Accessible.name: "Show Vellora in the system tray"
                        onToggled: pageView.menuBarItem = checked
                    }
                }
            }
        }
    }

    Component {
        id: audioPane
        ColumnLayout {
            objectName: "audioPane"
            Loader {
                objectName: "audioSettings"
                Layout.fillWidth: true
                source: pageView.audioSettings
                onLoaded: item.notes = Qt.binding(() => root.notes)
            }
        }
    }

    Component {
        id: modelsPane
        ColumnLayout {
            objectName: "modelsPane"
            spacing: 20
            SpeechModelSettings {
                Layout.fillWidth: true
                notes: root.notes
            }
            VLFormSection {
                Layout.fillWidth: true
                title: "Writing assistant"
                footer: pageView.assistantFooter
                VLFormRow {
                    title: "On-device model"
                    detail: pageView.assistantStatus
                    VLBadge {
                        objectName: "assistantBadge"
                        visible: !pageView.assistantSupported
                        text: "Not available"
                    }
                    VLButton {
                        objectName: "assistantCheckAgain"
                        visible: pageView.assistantSupported
                        text: "Check Again"
                        size: VLButtonSize.Small
                        onClicked: pageView.checkAssistant()
                    }
                }
            }
        }
    }

    Component {
        id: instructionsPane
        ColumnLayout {
            objectName: "instructionsPane"
            SlotPane { key: "pane.instructions" }
        }
    }

    Component {
        id: talkPane
        ColumnLayout {
            objectName: "talkPane"
            SlotPane { key: "pane.talk" }
        }
    }

    Component {
        id: usagePane
        ColumnLayout {
            objectName: "usagePane"
            SlotPane { key: "pane.usage" }
        }
    }

    Component {
        id: localAccountPane
        ColumnLayout {
            objectName: "localAccountPane"
            VLFormSection {
                Layout.fillWidth: true
                title: "Cloud account"
                footer: pageView.cloudAccountFooter
                VLFormRow {
                    title: "Vellora Pro"
                    detail: "Optional. Sign-in opens in your browser."
                    VLButton {
                        objectName: "openSavedAccount"
                        text: "Open Saved Account"
                        size: VLButtonSize.Small
                        enabled: !pageView.busy
                        onClicked: pageView.openSavedAccount()
                    }
                    VLButton {
                        objectName: "settingsSignIn"
                        text: "Sign In…"
                        size: VLButtonSize.Small
                        enabled: !pageView.busy
                        onClicked: pageView.signIn()
                    }
                }
                VLFormRow {
                    title: "Plans"
                    detail: "Compare Free and Pro."
                    VLButton {
                        objectName: "viewPlans"
                        text: "View Plans…"
                        size: VLButtonSize.Small
                        onClicked: pageView.viewPlans()
                    }
                }
            }
        }
    }

    Component {
        id: cloudAccountPane
        ColumnLayout {
            objectName: "cloudAccountPane"
            spacing: 20
            readonly property settingsAccountFace account: pageView.account
            VLFormSection {
                Layout.fillWidth: true
                title: "Account"
                VLFormRow {
                    objectName: "accountEmail"
                    visible: account.hasEmail
                    title: "Email"
                    value: account.email
                }
                VLFormRow {
                    title: "Plan"
                    VLPlanBadge {
                        objectName: "accountPlan"
                        pro: account.planPro
                    }
                }
                VLCreditsMeter {
                    objectName: "creditsMeter"
                    Layout.fillWidth: true
                    Layout.margins: 12
                    visible: account.billingKnown
                    balance: account.balance || 0
                    monthlyGrant: account.monthlyGrant || 0
                }
                VLFormRow {
                    objectName: "accountSubscription"
                    visible: account.hasSubscription
                    title: "Subscription"
                    value: account.subscription
                }
                VLFormRow {
                    title: "Plans"
                    detail: "Compare Free and Pro."
                    VLButton {
                        objectName: "viewPlans"
                        text: "View Plans…"
                        size: VLButtonSize.Small
                        onClicked: pageView.viewPlans()
                    }
                }
                VLFormRow {
                    title: "Billing"
                    detail: "Opens in your browser."
                    VLSpinner {
                        visible: pageView.accountBusy
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    VLButton {
                        objectName: "refreshBilling"
                        text: "Refresh"
                        size: VLButtonSize.Small
                        enabled: !pageView.accountBusy
                        onClicked: pageView.refreshBilling()
                    }
                    VLButton {
                        objectName: "billingButton"
                        text: account.billingButton
                        size: VLButtonSize.Small
                        enabled: !pageView.accountBusy
                        onClicked: pageView.openBilling()
                    }
                }
            }
            VLFormSection {
                Layout.fillWidth: true
                title: "Session"
                VLFormRow {
                    title: "Signed in on this computer"
                    VLButton {
                        objectName: "signOut"
                        text: "Sign Out"
                        size: VLButtonSize.Small
                        onClicked: pageView.signOut()
                    }
                }
            }
            VLFormSection {
                Layout.fillWidth: true
                title: "Delete account"
                footer: "Export anything you need first. Requesting deletion disables access immediately and schedules data removal."
                VLFormRow {
                    visible: !pageView.showAccountDeletion
                    title: "Delete this account and its notes"
                    VLButton {
                        objectName: "deleteAccount"
                        text: "Delete Account…"
                        kind: VLButtonKind.Destructive
                        size: VLButtonSize.Small
                        onClicked: pageView.openDeletion()
                    }
                }
                ColumnLayout {
                    visible: pageView.showAccountDeletion
                    Layout.fillWidth: true
                    Layout.margins: 12
                    spacing: 8
                    VLTextField {
                        objectName: "deletionConfirmation"
                        Layout.fillWidth: true
                        placeholderText: "Enter your account email to confirm"
                        text: pageView.deletionConfirmation
                        onTextEdited: pageView.deletionConfirmation = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        VLButton {
                            objectName: "cancelDeletion"
                            text: "Cancel"
                            size: VLButtonSize.Small
                            onClicked: pageView.cancelDeletion()
                        }
                        Item { Layout.fillWidth: true }
                        VLButton {
                            objectName: "requestDeletion"
                            text: "Request Account Deletion"
                            kind: VLButtonKind.Destructive
                            size: VLButtonSize.Small
                            enabled: pageView.deletionAllowed
                            onClicked: pageView.requestDeletion()
                        }
                    }
                }
            }
        }
    }
}
