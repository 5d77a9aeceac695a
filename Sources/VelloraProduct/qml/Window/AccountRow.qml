import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// The account row at the foot of the sidebar: the avatar, the name and a
// detail line. Its menu and sheets are the account views'.
AbstractButton {
    id: row

    property var account: ({})
    property bool open: false

    hoverEnabled: true
    implicitHeight: 44
    Accessible.name: account.name || ""

    background: Rectangle {
        radius: VLRadius.sm
        color: VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.fillSelected, row.hovered, row.open)
    }
    contentItem: RowLayout {
        spacing: 8
        VLAvatar {
            Layout.leftMargin: 8
            initials: (row.account.name || "?").charAt(0).toUpperCase()
            size: 26
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.account.name || ""
                font: VLFont.rowTitle
                color: VLColor.text
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: text !== ""
                text: row.account.detail || ""
                font: VLFont.meta
                color: VLColor.textSecondary
                elide: Text.ElideRight
            }
        }
    }
}
