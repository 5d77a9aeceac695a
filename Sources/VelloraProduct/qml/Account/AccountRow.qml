import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// The account row at the foot of the sidebar: signed in, the avatar, the
// name and a chevron (it opens the account menu); signed out, "Sign In"
// with a plus (it opens the sign-in sheet).
AbstractButton {
    id: row

    // NotesWindowView.account: signedIn, name, accessibilityLabel, …
    property var account: ({})
    property bool open: false
    // Filled with the row's item, for the menu's outside-click test.
    property VLViewHandle handle: null

    readonly property bool signedIn: account.signedIn === true

    hoverEnabled: true
    implicitHeight: 36
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: account.accessibilityLabel || ""
    Accessible.description: account.accessibilityHint || ""

    // Not while the menu is open: it would lie over the menu's Sign Out.
    VLToolTip {
        objectName: "accountRowHelp"
        text: row.account.help || ""
        visible: row.hovered && !row.open && text !== ""
    }

    background: Rectangle {
        radius: 8
        color: row.open ? VLColor.fillSelected : (row.hovered ? VLColor.rowHover : "transparent")
        VLViewProbe {
            anchors.fill: parent
            handle: row.handle
        }
    }
    contentItem: RowLayout {
        spacing: 8
        Item {
            Layout.leftMargin: 10
            implicitWidth: 22
            implicitHeight: 22
            VLAvatar {
                objectName: "accountAvatar"
                visible: row.signedIn
                anchors.fill: parent
                size: 22
                initials: VLDesign.avatarInitials(row.account.name || "")
            }
            Rectangle {
                visible: !row.signedIn
                anchors.fill: parent
                radius: 11
                color: VLColor.fillSecondary
                VLSymbol {
                    anchors.centerIn: parent
                    name: "plus"
                    size: 11
                    color: VLColor.textSecondary
                    Accessible.ignored: true
                }
            }
        }
        Text {
            objectName: "accountName"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: row.account.name || ""
            font: VLFont.rowTitle
            color: VLColor.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        VLSymbol {
            objectName: "accountChevron"
            visible: row.signedIn
            Layout.leftMargin: 4
            Layout.rightMargin: 10
            name: "chevron.up.chevron.down"
            size: 11
            color: VLColor.textMuted
            Accessible.ignored: true
        }
        Item {
            visible: !row.signedIn
            Layout.rightMargin: 10
            implicitWidth: 4
        }
    }
}
