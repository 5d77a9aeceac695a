import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The plans sheet: the free plan on this computer beside Vellora Pro, the
// subscription's trouble, the credits and at most one next step for Pro.
// Everything it shows is the PlanSheetState's reading of the notes model,
// redrawn once a second; it closes through dismiss().
FocusScope {
    id: sheet
    objectName: "planSheetContent"
    // The name its dialog is heard by: the title it shows.
    readonly property string sheetTitle: "Plans"

    property NotesWindowView window: null

    signal dismiss()

    implicitWidth: 600
    // At most the window's height less a margin: in a small window the
    // plans scroll between the heading and the credits and footer, which
    // stay in view.
    implicitHeight: Math.min(column.implicitHeight + 64, Window.height > 0 ? Window.height - 2 * VLSpace.lg : Number.POSITIVE_INFINITY)
    width: 600
    focus: true

    PlanSheetState {
        id: plans
    }

    // Attached after the sheet is made, never while the window evaluates
    // whether it shows: reading the model may build its sub-models, and the
    // first refresh changes what the window watches.
    function attach() {
        if (window === null || plans.notes !== null)
            return
        plans.notes = window.notes
        plans.refreshBilling()
    }
    onWindowChanged: Qt.callLater(attach)
    Component.onCompleted: Qt.callLater(attach)

    Timer {
        interval: 1000
        repeat: true
        running: sheet.visible
        onTriggered: plans.tick()
    }

    function performAction() {
        if (!plans.actionEnabled)
            return
        switch (plans.actionKind) {
        case "signIn":
            sheet.dismiss()
            plans.signIn()
            break
        case "manage": plans.manage(); break
        case "refresh": plans.refresh(); break
        case "upgrade": plans.upgrade(); break
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && plans.actionKind !== ""
        onActivated: sheet.performAction()
    }
    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.dismiss()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 32
        spacing: 16

        Flickable {
            id: bodyScroller
            objectName: "planBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: contentHeight > height + 0.5
            interactive: clip
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: bodyScroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: body
                width: bodyScroller.width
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
                        text: "Vellora is free on this computer. Pro adds a cloud library, cloud Record and Talk."
                        font: VLFont.body
                        color: VLColor.textSecondary
                    }
                }

                VLBanner {
                    objectName: "subscriptionBanner"
                    Layout.fillWidth: true
                    visible: plans.subscriptionProblem !== ""
                    tone: VLTone.Warning
                    symbol: "exclamationmark.triangle"
                    message: plans.subscriptionProblem
                    VLButton {
                        objectName: "bannerManageButton"
                        text: "Manage Billing\u2026"
                        size: VLButtonSize.Small
                        enabled: !plans.busy
                        onClicked: plans.manage()
                    }
                }

                VLBanner {
                    objectName: "messageBanner"
                    Layout.fillWidth: true
                    visible: plans.message !== ""
                    tone: VLTone.Warning
                    symbol: "exclamationmark.triangle"
                    message: plans.message
                    VLButton {
                        objectName: "tryAgainButton"
                        text: "Try Again"
                        size: VLButtonSize.Small
                        enabled: !plans.busy
                        onClicked: plans.refresh()
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    // The cards' separators and lists line up when a heading wraps
                    // in one card only.
                    PlanCard {
                        id: freeCard
                        objectName: "freeCard"
                        headingHeight: Math.max(headingImplicitHeight, proCard.headingImplicitHeight)
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        name: "On this computer"
                        price: "Free"
                        cadence: "forever"
                        current: plans.freeCurrent
                        highlighted: false
                        features: plans.freeFeatures
                    }
                    PlanCard {
                        id: proCard
                        objectName: "proCard"
                        headingHeight: Math.max(headingImplicitHeight, freeCard.headingImplicitHeight)
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        name: plans.proName
                        price: plans.proPrice
                        cadence: plans.proCadence
                        placeholder: plans.proPlaceholder
                        note: plans.proNote
                        current: plans.proCurrent
                        highlighted: true
                        features: plans.proFeatures
                        actionTitle: plans.actionTitle
                        actionPrimary: plans.actionPrimary
                        actionEnabled: plans.actionEnabled
                        onActionClicked: sheet.performAction()
                    }
                }
            }
        }

        // Outside the plans, so that a banner above them never scrolls the
        // credits out of view.
        VLCreditsMeter {
            objectName: "creditsMeter"
            visible: plans.showsMeter
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            balance: plans.balance
            monthlyGrant: plans.monthlyGrant
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VLCaptionText {
                objectName: "footerText"
                text: plans.footer
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            Item { Layout.fillWidth: true }
            VLSpinner {
                objectName: "planSpinner"
                visible: plans.busy
                running: visible
                implicitWidth: 18
                implicitHeight: 18
            }
            VLButton {
                objectName: "doneButton"
                text: "Done"
                kind: VLButtonKind.Ghost
                onClicked: sheet.dismiss()
            }
        }
    }

    // One plan: name and badge, price line, note, rule, features and its action.
    component PlanCard: Rectangle {
        id: card

        property string name
        property string price
        property string cadence
        property string placeholder
        property string note
        property bool current
        property bool highlighted
        property var features: []
        property string actionTitle: ""
        property bool actionPrimary: false
        property bool actionEnabled: true
        // The height of the name, price and note above the separator, and
        // the height they are given (the taller card's, beside another).
        readonly property real headingImplicitHeight: nameRow.implicitHeight + cardColumn.spacing + priceRow.implicitHeight
                                                      + (noteText.visible ? cardColumn.spacing + noteText.implicitHeight : 0)
        property real headingHeight: headingImplicitHeight

        signal actionClicked()

        radius: 16
        color: highlighted ? VLColor.accentTint : Qt.rgba(VLColor.fillSecondary.r, VLColor.fillSecondary.g,
                                                          VLColor.fillSecondary.b, VLColor.fillSecondary.a * 0.6)
        implicitHeight: cardColumn.implicitHeight + 32
        Accessible.role: Accessible.Grouping
        Accessible.name: name

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            RowLayout {
                id: nameRow
                Layout.fillWidth: true
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: card.name
                    font: VLFont.headline
                    color: VLColor.text
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }
                VLBadge {
                    visible: card.current
                    text: "Current plan"
                    symbol: "checkmark"
                    tone: VLTone.Neutral
                }
            }
            RowLayout {
                id: priceRow
                Layout.fillWidth: true
                spacing: 4
                VLBodyText {
                    objectName: "priceText"
                    Layout.fillWidth: card.price === ""
                    Layout.alignment: Qt.AlignBaseline
                    wrapMode: Text.WordWrap
                    text: card.price !== "" ? card.price : card.placeholder
                    font.pixelSize: card.price !== "" ? 24 : VLFont.body.pixelSize
                    font.weight: card.price !== "" ? Font.DemiBold : Font.Normal
                    color: card.price !== "" ? VLColor.text : VLColor.textSecondary
                }
                VLCaptionText {
                    visible: card.price !== "" && card.cadence !== ""
                    Layout.alignment: Qt.AlignBaseline
                    text: card.cadence
                    font: VLFont.callout
                    color: VLColor.textSecondary
                }
                Item { Layout.fillWidth: card.price !== "" }
            }
            VLCaptionText {
                id: noteText
                visible: card.note !== ""
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: card.note
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            Rectangle {
                objectName: "planSeparator"
                Layout.fillWidth: true
                Layout.topMargin: 2 + Math.max(0, card.headingHeight - card.headingImplicitHeight)
                Layout.bottomMargin: 2
                implicitHeight: 1
                color: VLColor.separator
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: card.features
                    RowLayout {
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 6
                        VLSymbol {
                            name: "checkmark"
                            size: 10
                            color: card.highlighted ? VLColor.accentText : VLColor.textMuted
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 3
                        }
                        VLBodyText {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: modelData
                            font: VLFont.body
                            color: VLColor.text
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 8 }
            VLButton {
                objectName: card.highlighted ? "proAction" : "freeAction"
                visible: card.actionTitle !== ""
                Layout.fillWidth: true
                fullWidth: true
                text: card.actionTitle
                kind: card.actionPrimary ? VLButtonKind.Primary : VLButtonKind.Secondary
                enabled: card.actionEnabled
                onClicked: card.actionClicked()
            }
        }
    }
}
