import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The bill of a conversation that ended: "Conversation ended", the receipt
// text with the "Settling" indicator while it is pending or the final bill
// is awaited, and "Check Again" while the service has not settled it.
Rectangle {
    id: root

    // The panel's receipt or its introduction's.
    property talkReceiptFace receipt
    signal checkAgain()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(VLColor.glassControlOpaque.r, VLColor.glassControlOpaque.g, VLColor.glassControlOpaque.b, 0.6)

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 4
        VLStatusText {
            objectName: "receiptTitle"
            text: "Conversation ended"
            font: VLFont.headline
            color: VLColor.text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            VLSpinner {
                objectName: "receiptSettling"
                Layout.alignment: Qt.AlignTop
                visible: root.receipt.settling
                running: visible
                implicitWidth: 14
                implicitHeight: 14
                Accessible.name: "Settling"
            }
            TextEdit {
                objectName: "receiptText"
                Layout.fillWidth: true
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                text: root.receipt.text
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: TextEdit.Wrap
                // Selectable so that the bill can be copied, and read as the
                // status it is: its changes (settled, checked again) are
                // announced as a VLStatusText's are.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        VLButton {
            objectName: "receiptCheckAgain"
            visible: root.receipt.checkAgain && !root.receipt.pending
            text: "Check Again"
            kind: VLButtonKind.Glass
            size: VLButtonSize.Small
            onClicked: root.checkAgain()
        }
    }
}
