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

    property NotesWindowView view: null

    color: VLColor.windowGround

    Shortcut {
        sequence: "Ctrl+["
        enabled: sidebar.view !== null && sidebar.view.settingsShown
        onActivated: sidebar.view.backToApp()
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
                    visible: sidebar.view !== null && !sidebar.view.settingsShown
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    Layout.bottomMargin: 16
                    spacing: 2

                    Repeater {
                        model: sidebar.view !== null ? sidebar.view.destinations : []
                        delegate: VLSidebarRow {
                            required property var modelData
                            objectName: "destination:" + modelData.section
                            Layout.fillWidth: true
                            title: modelData.title
                            symbol: modelData.symbol
                            selected: modelData.selected
                            onClicked: sidebar.choose(() => sidebar.view.open(modelData.section))
                        }
                    }

                    SidebarHeader {
                        visible: labelRepeater.count > 0
                        title: "Labels"
                    }
                    Repeater {
                        id: labelRepeater
                        model: sidebar.view !== null ? sidebar.view.labelRows : []
                        delegate: VLSidebarRow {
                            id: labelRow
                            required property var modelData
                            objectName: "label:" + modelData.name
                            Layout.fillWidth: true
                            title: modelData.name
                            symbol: "number"
                            selected: modelData.selected
                            enabled: !sidebar.view.labelBusy
                            onClicked: sidebar.choose(() => sidebar.view.open("label:" + modelData.name))
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: labelMenu.popup()
                            }
                            Menu {
                                id: labelMenu
                                objectName: "labelMenu"
                                MenuItem {
                                    objectName: "renameLabel"
                                    text: "Rename Label\u2026"
                                    onTriggered: sidebar.view.beginRename(labelRow.modelData.name)
                                }
                                MenuItem {
                                    objectName: "removeLabel"
                                    text: "Remove Label\u2026"
                                    onTriggered: sidebar.view.beginRemove(labelRow.modelData.name)
                                }
                            }
                        }
                    }
                    VLSidebarRow {
                        objectName: "showAllLabels"
                        visible: sidebar.view !== null && sidebar.view.showAllTitle !== ""
                        Layout.fillWidth: true
                        title: sidebar.view !== null ? sidebar.view.showAllTitle : ""
                        onClicked: sidebar.view.toggleLabels()
                    }

                    SidebarHeader {
                        visible: recentRepeater.count > 0
                        title: "Recent"
                    }
                    Repeater {
                        id: recentRepeater
                        model: sidebar.view !== null ? sidebar.view.recentRows : []
                        delegate: VLSidebarRow {
                            required property var modelData
                            objectName: "recent:" + modelData.id
                            Layout.fillWidth: true
                            title: modelData.title
                            selected: modelData.selected
                            onClicked: sidebar.choose(() => sidebar.view.openRecent(modelData.id))
                        }
                    }
                }

                // Settings list, made while the settings show.
                Loader {
                    active: sidebar.view !== null && sidebar.view.settingsShown
                    visible: active
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Layout.topMargin: 4
                    sourceComponent: ColumnLayout {
                        spacing: 2

                        VLSidebarRow {
                            objectName: "backToApp"
                            Layout.fillWidth: true
                            title: "Back to App"
                            symbol: "chevron.left"
                            onClicked: sidebar.view.backToApp()
                            VLToolTip {
                                text: "Back to App"
                                visible: parent.hovered
                            }
                        }
                        SidebarHeader {
                            title: "Settings"
                        }
                        Repeater {
                            model: sidebar.view.settingsRows
                            delegate: VLSidebarRow {
                                required property var modelData
                                objectName: "pane:" + modelData.key
                                Layout.fillWidth: true
                                title: modelData.title
                                symbol: modelData.symbol
                                selected: modelData.selected
                                onClicked: sidebar.choose(() => sidebar.view.choosePane(modelData.key))
                            }
                        }
                    }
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
            account: sidebar.view !== null ? sidebar.view.account : ({})
            open: sidebar.view !== null && sidebar.view.accountMenuOpen
            handle: accountRowHandle
            onClicked: sidebar.view.accountClicked()
        }
    }

    VLViewHandle { id: accountRowHandle }

    // The account menu, above the row: 8 points in from each side, 52 up
    // from the bottom, faded and moved by 6 points as it shows and hides.
    // Made at its first opening, then kept, so that it fades out too.
    PartLoader {
        id: accountMenu
        readonly property bool shown: sidebar.view !== null && sidebar.view.accountMenuOpen
                                      && sidebar.view.account.signedIn === true
        property bool opened: false
        active: opened
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 52 + (shown ? 0 : -6)
        z: 10
        window: sidebar.view
        key: "menu.account"
        properties: ({shown: shown, account: sidebar.view !== null ? sidebar.view.account : ({}), rowHandle: accountRowHandle,
                      move: (key, offset) => sidebar.view.accountMove(key, offset)})
        onLoaded: {
            item.close.connect(() => sidebar.view.closeAccountMenu())
            item.perform.connect(entry => sidebar.view.perform(entry))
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
        if (view.settingsShown)
            view.settingsArrow(direction)
        else
            view.arrow(direction)
    }
}
