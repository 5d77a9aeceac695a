import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// The account's credit balance against its monthly grant: a line of text, a
// bar while there is a grant, and a sentence when no credits are left.
ColumnLayout {
    id: root

    property real balance: 0
    property real monthlyGrant: 0

    readonly property var meter: VLCreditsMeterRules.state(balance, monthlyGrant)

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        VLBodyText {
            text: "Credits"
            font: VLFont.body
            color: VLColor.text
        }
        Item { Layout.fillWidth: true }
        VLBodyText {
            objectName: "creditsAvailable"
            text: root.meter.available
            font.family: VLFont.body.family
            font.pixelSize: VLFont.body.pixelSize
            color: VLColor.text
        }
        VLCaptionText {
            objectName: "creditsMonthly"
            visible: root.meter.monthly !== ""
            text: root.meter.monthly
            font: VLFont.callout
            color: VLColor.textSecondary
        }
    }

    ProgressBar {
        id: bar
        objectName: "creditsBar"
        visible: root.meter.showsBar
        Layout.fillWidth: true
        // A share of one: with the grant as `to`, a balance that arrives
        // before its grant would be clamped to the old one and kept so.
        from: 0
        to: 1
        value: root.meter.barFraction
        Accessible.name: "Credits available"
        Accessible.description: root.meter.accessibilityValue
        background: Rectangle {
            implicitHeight: 6
            radius: 3
            color: VLColor.fillSecondary
        }
        contentItem: Item {
            implicitHeight: 6
            Rectangle {
                width: bar.visualPosition * parent.width
                height: parent.height
                radius: 3
                color: root.meter.warning ? VLColor.warning : VLColor.accentFill
            }
        }
    }

    VLCaptionText {
        objectName: "noCredits"
        visible: root.meter.showsNoCredits
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "No credits left. Cloud Record resumes when credits renew or are added."
        font: VLFont.meta
        color: VLColor.textSecondary
    }
}
