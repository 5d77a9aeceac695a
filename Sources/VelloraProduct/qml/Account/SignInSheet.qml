import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The sign-in sheet over one sign-in flow: the start step (Google, the
// e-mail address), the code step and the browser step. It calls the flow's
// operations and closes itself through dismiss() when the flow has signed
// in, when the user leaves it, or after "Use Notes on this computer".
FocusScope {
    id: sheet
    objectName: "signInSheetContent"
    // The name its dialog is heard by: the title of the step it shows.
    readonly property string sheetTitle: current.step === "code" ? "Check your email" : "Sign in to Vellora"

    // The window's view: its notes model does the account work.
    property NotesWindowView window: null
    // A flow given by the host; without one the sheet uses its own.
    property SignInFlow flow: null
    property bool offerLocalLibrary: false

    signal dismiss()

    readonly property SignInFlow current: flow !== null ? flow : ownFlow
    readonly property NotesModel notes: window !== null ? window.notes : null

    implicitWidth: 420
    implicitHeight: content.implicitHeight + 64
    width: 420
    enabled: true

    SignInFlow {
        id: ownFlow
    }

    Connections {
        target: sheet.current
        function onSignedIn() { sheet.dismiss() }
        function onLeftForLocalLibrary() { sheet.dismiss() }
    }

    // Once the host has given the view: the remembered Google place, then
    // the sign-in methods (read at most once per flow).
    property bool begun: false
    function begin() {
        if (begun || window === null)
            return
        begun = true
        if (flow === null)
            ownFlow.expectGoogle(window.signInGoogleHint())
        current.readMethods(window.notes)
    }
    Component.onCompleted: begin()
    onWindowChanged: begin()

    // Stops a waiting code request or check without a message, then closes.
    function close() {
        current.stopPending()
        dismiss()
    }

    Shortcut {
        // "Not Now" and "Cancel" answer Escape; "Use Notes on this computer"
        // binds no key.
        sequence: "Escape"
        enabled: sheet.visible && (sheet.current.step === "code" || !sheet.offerLocalLibrary)
        onActivated: {
            if (sheet.current.step === "browser")
                sheet.current.cancelBrowser(sheet.notes)
            else
                sheet.close()
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 32
        spacing: 0

        // ---- Start --------------------------------------------------------
        ColumnLayout {
            objectName: "signInStart"
            visible: sheet.current.step === "start"
            Layout.fillWidth: true
            spacing: 0

            VLAppMark {
                Layout.alignment: Qt.AlignHCenter
                size: 56
                implicitWidth: 56
                implicitHeight: 56
                Accessible.ignored: true
            }
            VLHeadingText {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: "Sign in to Vellora"
            }
            VLStatusText {
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.1
                text: "Sync your notes and use Pro voice. Notes on this computer stay here either way."
                font: VLFont.body
                color: VLColor.textSecondary
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 24
                spacing: 0

                // The Google block: shown while offered, kept as an empty
                // place while only expected.
                ColumnLayout {
                    id: googleBlock
                    objectName: "googleBlock"
                    readonly property bool present: sheet.current.offersGoogle || sheet.current.keepsGooglePlace
                    Layout.fillWidth: true
                    Layout.preferredHeight: present ? implicitHeight : 0
                    visible: Layout.preferredHeight > 0.5
                    clip: true
                    spacing: 0
                    opacity: sheet.current.offersGoogle ? 1 : 0
                    enabled: sheet.current.offersGoogle
                    Accessible.ignored: !sheet.current.offersGoogle
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    Behavior on Layout.preferredHeight { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

                    VLButton {
                        id: googleButton
                        objectName: "continueWithGoogle"
                        Layout.fillWidth: true
                        kind: VLButtonKind.Outline
                        fullWidth: true
                        text: "Continue with Google"
                        enabled: !sheet.current.busy && sheet.current.offersGoogle
                        contentItem: RowLayout {
                            spacing: 8
                            Item { Layout.fillWidth: true }
                            VLGoogleLogo {
                                implicitWidth: 16
                                implicitHeight: 16
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: googleButton.text
                                font: VLFont.body
                                color: VLColor.text
                            }
                            Item { Layout.fillWidth: true }
                        }
                        onClicked: sheet.current.signInWithGoogle(sheet.notes)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        Layout.bottomMargin: 16
                        spacing: 12
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VLColor.separator }
                        VLCaptionText {
                            text: "or"
                            font: VLFont.callout
                            color: VLColor.textMuted
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VLColor.separator }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    VLBodyText {
                        text: "Email"
                        font: VLFont.sectionHeader
                        color: VLColor.textSecondary
                    }
                    VLTextField {
                        id: emailField
                        objectName: "emailField"
                        Layout.fillWidth: true
                        placeholderText: "you@example.com"
                        text: sheet.current.email
                        invalid: sheet.current.error !== ""
                        takesFocusOnShow: true
                        onTextEdited: sheet.current.email = text
                        onSubmitted: sheet.current.submitEmail(sheet.notes)
                    }
                    VLFieldError {
                        objectName: "emailError"
                        Layout.fillWidth: true
                        visible: sheet.current.error !== ""
                        text: sheet.current.error
                    }
                }

                VLButton {
                    id: emailButton
                    objectName: "continueWithEmail"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    kind: VLButtonKind.Primary
                    fullWidth: true
                    text: "Continue with Email"
                    enabled: sheet.current.canContinueWithEmail
                    contentItem: RowLayout {
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        VLSpinner {
                            visible: sheet.current.busy
                            running: visible
                            implicitWidth: 16
                            implicitHeight: 16
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: emailButton.text
                            font: VLFont.body
                            color: VLColor.textOnAccent
                        }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: sheet.current.submitEmail(sheet.notes)
                }
            }

            // The terms sentence, its two links opening the website's pages.
            Row {
                objectName: "terms"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                spacing: 0
                VLCaptionText {
                    text: "By continuing you agree to the "
                    font: VLFont.meta
                    color: VLColor.textMuted
                }
                VLLinkButton {
                    objectName: "termsLink"
                    text: "Terms"
                    font: VLFont.meta
                    onClicked: sheet.current.openPolicy(sheet.notes, "terms")
                }
                VLCaptionText {
                    text: " and "
                    font: VLFont.meta
                    color: VLColor.textMuted
                }
                VLLinkButton {
                    objectName: "privacyLink"
                    text: "Privacy Policy"
                    font: VLFont.meta
                    onClicked: sheet.current.openPolicy(sheet.notes, "privacy")
                }
                VLCaptionText {
                    text: "."
                    font: VLFont.meta
                    color: VLColor.textMuted
                }
            }

            VLButton {
                objectName: sheet.offerLocalLibrary ? "useLocalLibrary" : "notNow"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                kind: VLButtonKind.Ghost
                text: sheet.offerLocalLibrary ? "Use Notes on this computer" : "Not Now"
                enabled: sheet.offerLocalLibrary ? !sheet.current.busy : true
                onClicked: {
                    if (sheet.offerLocalLibrary)
                        sheet.current.useLocalLibrary(sheet.notes)
                    else
                        sheet.close()
                }
            }
        }

        // ---- Code ---------------------------------------------------------
        ColumnLayout {
            objectName: "signInCode"
            visible: sheet.current.step === "code"
            Layout.fillWidth: true
            spacing: 0

            VLHeadingText {
                Layout.alignment: Qt.AlignHCenter
                text: "Check your email"
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 2
                // Read as one sentence with the address under it.
                VLStatusText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Enter the 6-digit code we sent to"
                    Accessible.name: text + " " + codeAddress.text
                    font: VLFont.body
                    color: VLColor.textSecondary
                }
                Text {
                    id: codeAddress
                    objectName: "codeAddress"
                    // Said in the sentence above.
                    Accessible.ignored: true
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    text: sheet.current.codeAddress + "."
                    font.family: VLFont.body.family
                    font.pixelSize: VLFont.body.pixelSize
                    font.weight: Font.DemiBold
                    color: VLColor.textSecondary
                }
            }
            VLCodeField {
                id: codeField
                objectName: "codeField"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                visible: sheet.current.step === "code"
                code: sheet.current.code
                invalid: sheet.current.error !== ""
                sanitize: text => sheet.current.sanitizedCode(text)
                onEdited: code => sheet.current.code = code
                onSubmitted: sheet.current.submitCode(sheet.notes)
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 4
                VLFieldError {
                    objectName: "codeError"
                    Layout.fillWidth: true
                    visible: sheet.current.error !== ""
                    text: sheet.current.error
                }
                VLStatusText {
                    objectName: "codeNote"
                    Layout.fillWidth: true
                    visible: sheet.current.error === "" && sheet.current.note !== ""
                    wrapMode: Text.Wrap
                    text: sheet.current.note
                    font: VLFont.callout
                    color: VLColor.textSecondary
                }
                VLBodyText {
                    objectName: "developmentCode"
                    visible: sheet.current.developmentCode !== ""
                    text: "Development code: " + sheet.current.developmentCode
                    font.family: VLFont.meta.family
                    font.pixelSize: VLFont.meta.pixelSize
                    color: VLColor.textMuted
                }
            }
            VLButton {
                id: verifyButton
                objectName: "verify"
                Layout.fillWidth: true
                Layout.topMargin: 16
                kind: VLButtonKind.Primary
                fullWidth: true
                text: "Verify"
                enabled: sheet.current.canVerify
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    VLSpinner {
                        visible: sheet.current.busy
                        running: visible
                        implicitWidth: 16
                        implicitHeight: 16
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: verifyButton.text
                        font: VLFont.body
                        color: VLColor.textOnAccent
                    }
                    Item { Layout.fillWidth: true }
                }
                onClicked: sheet.current.submitCode(sheet.notes)
            }
            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                spacing: 4
                VLLinkButton {
                    objectName: "sendNewCode"
                    text: "Send a new code"
                    font: VLFont.callout
                    enabled: !sheet.current.busy
                    // The new code is typed next: the keyboard goes back to the boxes.
                    onClicked: {
                        sheet.current.sendNewCode(sheet.notes)
                        codeField.takeFocus()
                    }
                }
                Text {
                    Accessible.ignored: true
                    textFormat: Text.PlainText
                    text: "\u00B7"
                    font: VLFont.callout
                    color: VLColor.textMuted
                }
                VLLinkButton {
                    objectName: "useDifferentEmail"
                    text: "Use a different email"
                    font: VLFont.callout
                    enabled: !sheet.current.busy
                    onClicked: sheet.current.useDifferentEmail()
                }
            }
            VLButton {
                objectName: "cancelCode"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                kind: VLButtonKind.Ghost
                text: "Cancel"
                onClicked: sheet.close()
            }
        }

        // ---- Browser ------------------------------------------------------
        ColumnLayout {
            objectName: "signInBrowser"
            visible: sheet.current.step === "browser"
            Layout.fillWidth: true
            spacing: 0

            VLAppMark {
                Layout.alignment: Qt.AlignHCenter
                size: 56
                implicitWidth: 56
                implicitHeight: 56
                Accessible.ignored: true
            }
            VLStatusText {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: "Waiting for your browser\u2026"
                font: VLFont.pageTitle
                color: VLColor.text
                Accessible.role: Accessible.Heading
            }
            VLStatusText {
                Layout.fillWidth: true
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Finish signing in with Google in the browser window. Vellora opens your account when you\u2019re back."
                font: VLFont.body
                color: VLColor.textSecondary
            }
            VLSpinner {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                running: sheet.current.step === "browser"
                implicitWidth: 20
                implicitHeight: 20
            }
            VLButton {
                objectName: "cancelBrowser"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                kind: VLButtonKind.Ghost
                text: "Cancel"
                onClicked: sheet.current.cancelBrowser(sheet.notes)
            }
        }
    }
}
