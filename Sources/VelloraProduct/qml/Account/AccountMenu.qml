import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The account menu above the account row: a header with the account and its
// plan, then Usage, Settings, Upgrade to Pro or Manage Plan, and Sign Out.
// It takes the keyboard when shown and closes on a choice, Escape, a press
// outside it and the row (in any window), or when its window stops being
// active.
FocusScope {
    id: menu
    objectName: "accountMenu"

    // The window's account: name, plan, usage and the menu's items.
    property accountFace account
    // The row's handle, filled by the row's probe.
    property VLViewHandle rowHandle: null
    // Moves the highlight: (key, offset) → key ("" for none).
    property var move: function (key, offset) { return "" }
    // The entry under the pointer or chosen by the arrows; "" for none.
    property string highlighted: ""
    // Whether the host shows the menu; it fades in and out around it.
    property bool shown: false

    signal perform(string item)
    signal close()

    readonly property var entries: account.items

    implicitHeight: column.implicitHeight + 12
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Account menu"

    function choose(item) {
        menu.close()
        menu.perform(item)
    }

    visible: shown || opacity > 0
    opacity: shown ? 1 : 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: VLMotion.fast } }

    onShownChanged: {
        if (shown) {
            highlighted = ""
            forceActiveFocus()
        }
    }
    Component.onCompleted: if (shown) forceActiveFocus()

    Keys.onUpPressed: highlighted = move(highlighted, -1)
    Keys.onDownPressed: highlighted = move(highlighted, 1)
    Keys.onReturnPressed: if (highlighted !== "") choose(highlighted)
    Keys.onEnterPressed: if (highlighted !== "") choose(highlighted)
    Keys.onEscapePressed: close()

    VLViewHandle { id: menuHandle }

    AccountMenuMonitor {
        active: menu.shown
        menuHandle: menuHandle
        rowHandle: menu.rowHandle
        onOutsidePress: menu.close()
    }

    Connections {
        target: menu.Window.window
        function onActiveChanged() {
            if (menu.shown && menu.Window.window && !menu.Window.window.active) menu.close()
        }
    }

    VLShadow {
        anchors.fill: surface
        radius: 12
        shadow: DesignTokens.Shadow.lg
    }
    VLGlassSurface {
        id: surface
        anchors.fill: parent
        radius: 12
        level: VLGlassLevel.Menu
        VLViewProbe {
            anchors.fill: parent
            handle: menuHandle
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 6
        spacing: 0

        Rectangle {
            objectName: "accountMenuHeader"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            implicitHeight: header.implicitHeight + 16
            radius: 8
            color: VLColor.fillSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: menu.account.name + ", " + VLDesign.planBadgeAccessibilityLabel(menu.account.isPro)
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 8
                spacing: 12
                VLAvatar {
                    size: 32
                    initials: VLDesign.avatarInitials(menu.account.name)
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: menu.account.name
                        font: VLFont.headline
                        color: VLColor.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.ignored: true
                    }
                    VLPlanBadge {
                        pro: menu.account.isPro
                        Accessible.ignored: true
                    }
                }
            }
        }

        VLRows {
            Layout.fillWidth: true
            model: menu.entries.filter(entry => entry.key !== "signOut")
            delegate: entryRow
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 9
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 1
                color: VLColor.separator
            }
        }

        VLRows {
            Layout.fillWidth: true
            model: menu.entries.filter(entry => entry.key === "signOut")
            delegate: entryRow
        }

        // Why Sign Out did not go on, under the entry the user chose.
        VLCaptionText {
            objectName: "signOutRefusal"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 2
            Layout.bottomMargin: 4
            visible: text !== ""
            text: menu.account.signOutRefusal
            wrapMode: Text.Wrap
            font: VLFont.callout
            color: VLColor.textSecondary
        }
    }

    Component {
        id: entryRow
        AbstractButton {
            id: entry
            required property var modelData
            objectName: "accountItem:" + modelData.key
            implicitHeight: 30
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.MenuItem
            Accessible.name: modelData.accessibilityLabel
            onClicked: menu.choose(modelData.key)
            onHoveredChanged: {
                if (hovered)
                    menu.highlighted = modelData.key
                else if (menu.highlighted === modelData.key)
                    menu.highlighted = ""
            }
            background: Rectangle {
                radius: 6
                color: menu.highlighted === entry.modelData.key ? VLColor.fillSelected : "transparent"
            }
            contentItem: RowLayout {
                spacing: 8
                Item {
                    Layout.leftMargin: 8
                    implicitWidth: 18
                    implicitHeight: 18
                    VLSymbol {
                        anchors.centerIn: parent
                        name: entry.modelData.symbol
                        size: 13
                        color: entry.modelData.accent ? VLColor.accentText : VLColor.textSecondary
                        Accessible.ignored: true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: entry.modelData.title
                    font: VLFont.body
                    color: entry.modelData.accent ? VLColor.accentText : VLColor.text
                    Accessible.ignored: true
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                Text {
                    textFormat: Text.PlainText
                    Layout.rightMargin: 8
                    visible: text !== ""
                    text: entry.modelData.trailing
                    font: VLFont.callout
                    color: VLColor.textMuted
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }
    }
}
