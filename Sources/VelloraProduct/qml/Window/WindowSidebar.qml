import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The sidebar: the destinations, labels and recent notes (or, on the
// settings page, the way back and the panes), and the account row pinned
// below. Arrow keys move through the rows without wrapping.
Rectangle {
    id: sidebar
    objectName: "sidebar"

    property NotesWindowView window: null
    // Which rows show selected, read once for all of them.
    readonly property var selection: window !== null ? window.sidebar.selection : null

    color: VLColor.windowGround

    Shortcut {
        sequence: "Ctrl+["
        enabled: sidebar.window !== null && sidebar.window.settingsShown
        onActivated: sidebar.window.backToApp()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            objectName: "sidebarList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            focus: true
            activeFocusOnTab: true
            Keys.onUpPressed: sidebar.move(0)
            Keys.onDownPressed: sidebar.move(1)
            Keys.onLeftPressed: sidebar.move(2)
            Keys.onRightPressed: sidebar.move(3)

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 2

                // Navigation list.
                ColumnLayout {
                    visible: sidebar.window !== null && !sidebar.window.settingsShown
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    Layout.bottomMargin: 16
                    spacing: 2

                    VLRows {
                        Layout.fillWidth: true
                        spacing: 2
                        model: sidebar.window !== null ? sidebar.window.destinations : []
                        delegate: VLSidebarRow {
                            required property destinationRow modelData
                            objectName: "destination:" + modelData.section
                            title: modelData.title
                            symbol: modelData.symbol
                            selected: sidebar.selection.destination === modelData.section
                            onClicked: sidebar.choose(() => sidebar.window.open(modelData.section))
                        }
                    }

                    SidebarHeader {
                        visible: labelRows.count > 0
                        title: "Labels"
                    }
                    VLRows {
                        id: labelRows
                        Layout.fillWidth: true
                        spacing: 2
                        model: sidebar.window !== null ? sidebar.window.sidebar.labelRows : []
                        delegate: VLSidebarRow {
                            id: labelRow
                            required property labelRow modelData
                            objectName: "label:" + modelData.name
                            title: modelData.name
                            symbol: "number"
                            selected: sidebar.selection.label === modelData.name
                            enabled: !sidebar.window.labelBusy
                            onClicked: sidebar.choose(() => sidebar.window.open("label:" + modelData.name))
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: {
                                    labelMenu.active = true
                                    labelMenu.item.popup()
                                }
                            }
                            PartLoader {
                                id: labelMenu
                                active: false
                                window: sidebar.window
                                key: "menu.label"
                                properties: ({window: sidebar.window, label: labelRow.modelData.name})
                            }
                        }
                    }
                    VLSidebarRow {
                        objectName: "showAllLabels"
                        visible: sidebar.window !== null && sidebar.window.sidebar.showAllTitle !== ""
                        Layout.fillWidth: true
                        title: sidebar.window !== null ? sidebar.window.sidebar.showAllTitle : ""
                        onClicked: sidebar.window.toggleLabels()
                    }

                    SidebarHeader {
                        visible: recentRows.count > 0
                        title: "Recent"
                    }
                    VLRows {
                        id: recentRows
                        Layout.fillWidth: true
                        spacing: 2
                        model: sidebar.window !== null ? sidebar.window.sidebar.recentRows : []
                        delegate: VLSidebarRow {
                            required property recentRow modelData
                            objectName: "recent:" + modelData.id
                            title: modelData.title
                            selected: sidebar.selection.recent === modelData.id
                            onClicked: sidebar.choose(() => sidebar.window.openRecent(modelData.id))
                        }
                    }
                }

                // Settings list, made while the settings show.
                PartLoader {
                    active: sidebar.window !== null && sidebar.window.settingsShown
                    visible: active
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    window: sidebar.window
                    key: "list.settings"
                    properties: ({window: sidebar.window, sidebar: sidebar})
                }
            }
        }

        AccountRow {
            objectName: "accountRow"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 4
            Layout.bottomMargin: 8
            account: sidebar.window !== null ? sidebar.window.account : ({})
            open: sidebar.window !== null && sidebar.window.accountMenuOpen
            handle: accountRowHandle
            onClicked: sidebar.window.accountClicked()
        }
    }

    VLViewHandle { id: accountRowHandle }

    // The account menu, above the row: 8 points in from each side, 52 up
    // from the bottom, faded and moved by 6 points as it shows and hides.
    // Made at its first opening, then kept, so that it fades out too.
    PartLoader {
        id: accountMenu
        readonly property bool shown: sidebar.window !== null && sidebar.window.accountMenuOpen
                                      && sidebar.window.account.signedIn
        property bool opened: false
        active: opened
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 52 + (shown ? 0 : -6)
        z: 10
        window: sidebar.window
        key: "menu.account"
        properties: ({shown: shown, account: sidebar.window !== null ? sidebar.window.account : ({}), rowHandle: accountRowHandle,
                      move: (key, offset) => sidebar.window.accountMove(key, offset)})
        onLoaded: {
            item.close.connect(() => sidebar.window.closeAccountMenu())
            item.perform.connect(entry => sidebar.window.perform(entry))
        }
        // The keyboard goes back to the sidebar's rows.
        onShownChanged: {
            if (shown)
                opened = true
            else
                scroller.forceActiveFocus()
        }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: VLMotion.fast } }
    }

    function choose(action) {
        action()
        scroller.forceActiveFocus()
    }

    function move(direction) {
        if (window.settingsShown)
            window.settingsArrow(direction)
        else
            window.arrow(direction)
    }
}
