import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The credit top-up sheet: credit packs or a custom amount, bought once in
// the browser. It owns its purchase model for one presentation and shows
// what the sheet state reads from it, redrawn once a second; it closes
// through dismiss().
FocusScope {
    id: sheet
    objectName: "creditTopUpSheetContent"

    property NotesWindowView window: null
    // The name its dialog is heard by: the title it shows.
    readonly property string sheetTitle: "Add Credits"

    signal dismiss()

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 64
    width: 420
    focus: true

    CreditTopUpModel {
        id: purchase
    }

    CreditTopUpSheetState {
        id: sheetState
        objectName: "creditTopUpState"
        purchase: purchase
    }

    // The appear load, then the pending purchase or the first pack.
    // Attached after the sheet is made, never while the window evaluates
    // whether it shows.
    property bool appeared: false
    function appear() {
        if (appeared || window === null)
            return
        appeared = true
        purchase.notes = window.notes
        purchase.loaded.connect(adoptOnce)
        purchase.startLoad()
        if (!purchase.busy)
            adoptOnce()
    }
    function adoptOnce() {
        purchase.loaded.disconnect(adoptOnce)
        sheetState.adoptLoaded()
    }

    onWindowChanged: Qt.callLater(appear)
    Component.onCompleted: Qt.callLater(appear)

    Timer {
        interval: 1000
        repeat: true
        running: sheet.visible
        onTriggered: sheetState.tick()
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.dismiss()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && !sheetState.showsNewPurchase && sheetState.canCheckout
        onActivated: sheetState.checkout()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 32
        spacing: 16

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            VLHeadingText {
                text: sheet.sheetTitle
                font: VLFont.pageTitle
                color: VLColor.text
            }
            VLBodyText {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "One-time purchases. They don\u2019t change or renew your Pro plan."
                font: VLFont.body
                color: VLColor.textSecondary
            }
        }

        VLSpinner {
            objectName: "catalogueProgress"
            visible: sheetState.showsProgress
            running: visible
            implicitWidth: 20
            implicitHeight: 20
        }

        ColumnLayout {
            objectName: "catalogueBlock"
            visible: sheetState.showsCatalog
            Layout.fillWidth: true
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                radius: 12
                color: Qt.rgba(VLColor.fillSecondary.r, VLColor.fillSecondary.g, VLColor.fillSecondary.b,
                               VLColor.fillSecondary.a * 0.6)
                implicitHeight: choices.implicitHeight
                enabled: !purchase.busy

                ColumnLayout {
                    id: choices
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0

                    VLRows {
                        Layout.fillWidth: true
                        model: sheetState.packRows
                        delegate: ColumnLayout {
                            required property creditPackRow modelData
                            spacing: 0
                            Choice {
                                objectName: "packRow_" + modelData.id
                                Layout.fillWidth: true
                                enabled: !purchase.hasPurchase
                                chosen: modelData.selected
                                title: modelData.title
                                price: modelData.price
                                // Named in its attached properties, made with the row: a
                                // row's own text set as it is taken down would make them
                                // again on its way out.
                                Accessible.name: modelData.title + ", " + modelData.heardPrice
                                onClicked: sheetState.selected = modelData.id
                                leftPadding: 16
                                rightPadding: 16
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                                implicitHeight: 1
                                color: VLColor.separator
                            }
                        }
                    }

                    RowLayout {
                        objectName: "customRow"
                        visible: sheetState.hasCustom
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.preferredHeight: 44
                        spacing: 8
                        enabled: !purchase.hasPurchase

                        Choice {
                            objectName: "customChoice"
                            implicitHeight: 44
                            spacing: 8
                            chosen: sheetState.selected === "custom"
                            title: text
                            text: "Custom amount"
                            onClicked: {
                                sheetState.selected = "custom"
                                amountField.forceActiveFocus()
                            }
                        }
                        VLTextField {
                            id: amountField
                            objectName: "amountField"
                            Layout.preferredWidth: 58
                            implicitHeight: 28
                            leftPadding: 6
                            rightPadding: 6
                            placeholderText: "Credits"
                            horizontalAlignment: TextInput.AlignRight
                            text: sheetState.customText
                            Accessible.name: "Custom amount in credits"
                            Accessible.description: sheetState.amountHint
                            onTextEdited: {
                                sheetState.customText = text
                                // The filter may have dropped characters.
                                if (text !== sheetState.customText)
                                    text = sheetState.customText
                            }
                            onActiveFocusChanged: if (!activeFocus) sheetState.roundCustom()
                            Keys.onUpPressed: sheetState.step(1)
                            Keys.onDownPressed: sheetState.step(-1)
                        }
                        Column {
                            objectName: "amountStepper"
                            spacing: 0
                            StepButton {
                                objectName: "stepUp"
                                up: true
                                text: "Increase custom amount"
                                onClicked: sheetState.step(1)
                            }
                            StepButton {
                                objectName: "stepDown"
                                up: false
                                text: "Decrease custom amount"
                                onClicked: sheetState.step(-1)
                            }
                        }
                        Item { Layout.fillWidth: true }
                        VLBodyText {
                            objectName: "customPrice"
                            text: sheetState.customPrice
                            Accessible.name: sheetState.heardCustomPrice
                            font: VLFont.body
                            color: enabled ? VLColor.text : VLColor.textMuted
                            wrapMode: Text.NoWrap
                        }
                    }
                }
            }

            VLCaptionText {
                objectName: "customCaption"
                visible: sheetState.hasCustom
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: sheetState.customCaption
                font: VLFont.callout
                color: sheetState.captionIsInstruction ? VLColor.danger : VLColor.textMuted
            }
            VLCaptionText {
                visible: sheetState.priceCaption !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: sheetState.priceCaption
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                VLRows {
                    Layout.fillWidth: true
                    spacing: 8
                    model: sheetState.balanceRows
                    delegate: RowLayout {
                        required property creditBalanceRow modelData
                        VLBodyText {
                            text: modelData.label
                            font: VLFont.body
                            color: VLColor.textSecondary
                        }
                        Item { Layout.fillWidth: true }
                        VLBodyText {
                            objectName: "balance_" + modelData.label
                            text: modelData.value
                            font: VLFont.body
                            color: VLColor.text
                        }
                    }
                }
            }
        }

        VLCaptionText {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Checkout opens in your browser. The credits show as Available here when the payment completes."
            font: VLFont.callout
            color: VLColor.textSecondary
        }

        ColumnLayout {
            visible: sheetState.statusText !== ""
            Layout.fillWidth: true
            spacing: 8
            VLCaptionText {
                objectName: "statusLine"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: sheetState.statusText
                font: VLFont.callout
                color: VLColor.text
            }
            VLButton {
                objectName: "checkPaymentButton"
                text: "Check Payment"
                enabled: !purchase.busy
                onClicked: purchase.startRefresh()
            }
        }

        VLCaptionText {
            objectName: "problemText"
            visible: purchase.problem !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: purchase.problem
            font: VLFont.callout
            color: VLColor.warning
        }

        VLButton {
            objectName: "refreshPricesButton"
            visible: sheetState.showsRefreshPrices
            text: "Refresh Prices"
            kind: VLButtonKind.Secondary
            onClicked: purchase.startLoad()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VLButton {
                objectName: "cancelButton"
                text: "Cancel"
                kind: VLButtonKind.Ghost
                onClicked: sheet.dismiss()
            }
            Item { Layout.fillWidth: true }
            VLButton {
                objectName: "newPurchaseButton"
                visible: sheetState.showsNewPurchase
                text: "New Purchase"
                kind: VLButtonKind.Primary
                onClicked: purchase.newPurchase()
            }
            VLButton {
                objectName: "checkoutButton"
                visible: !sheetState.showsNewPurchase
                text: sheetState.checkoutTitle
                kind: VLButtonKind.Primary
                enabled: sheetState.canCheckout
                onClicked: sheetState.checkout()
            }
        }
    }

    // One choice of the group: a radio button to a screen reader, named by
    // its text and saying whether it is chosen; drawn muted while disabled,
    // as it is reported. Qt toggles it on every click; its mark is given
    // back to `chosen` at once, so that it follows the sheet's selection
    // alone.
    // (Qt Quick 6.4's RadioButton sets its accessibility in its constructor,
    // which leaks while a reader runs: an auto-exclusive checkable button is
    // the same choice.)
    component Choice: AbstractButton {
        id: choice
        property bool chosen: false
        property string title: ""
        property string price: ""
        checkable: true
        autoExclusive: true
        checked: chosen
        onToggled: choice.checked = Qt.binding(() => choice.chosen)
        implicitHeight: 40
        topPadding: 0
        bottomPadding: 0
        leftPadding: 0
        rightPadding: 0
        spacing: 10
        background: Item {}
        contentItem: RowLayout {
            spacing: choice.spacing
            Radio { selected: choice.checked }
            Text {
                textFormat: Text.PlainText
                text: choice.title
                font: VLFont.body
                color: choice.enabled ? VLColor.text : VLColor.textMuted
            }
            Item {
                visible: choice.price !== ""
                Layout.fillWidth: true
            }
            Text {
                visible: choice.price !== ""
                textFormat: Text.PlainText
                text: choice.price
                font: VLFont.body
                color: choice.enabled ? VLColor.text : VLColor.textMuted
            }
        }
    }

    // The selection mark, hidden from accessibility.
    component Radio: VLSymbol {
        property bool selected: false
        name: selected ? "largecircle.fill.circle" : "circle"
        size: 14
        color: selected && enabled ? VLColor.accent : VLColor.textMuted
        Accessible.ignored: true
    }

    // One half of the stepper.
    component StepButton: AbstractButton {
        property bool up: true
        implicitWidth: 16
        implicitHeight: 12
        background: Rectangle {
            radius: 3
            color: parent.pressed ? VLColor.fillSelected : VLColor.fillSecondary
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: parent.up ? "\u25B4" : "\u25BE"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 9
            color: parent.enabled ? VLColor.textSecondary : VLColor.textMuted
        }
    }
}
