import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// The main menu bar over the AppMenu model: the menus and their items come
// from `appMenu.menus`; each item asks the model whether it is enabled and
// what it is called, and triggers through it. The shortcuts are window
// shortcuts of their own, so they work while every menu is closed.
MenuBar {
    id: bar
    objectName: "appMenuBar"

    required property var appMenu

    // The bar's titles in the colours of its menus, which follow the
    // appearance like the window.
    palette: menuColours.palette
    readonly property VLMenu menuColours: VLMenu {}
    background: Rectangle {
        implicitHeight: 28
        color: VLColor.surfaceRaised
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: VLColor.separator
        }
    }
    // Bumped whenever the model revalidates: the bindings below read it.
    property int revision: 0

    Connections {
        target: bar.appMenu
        function onMenusChanged() { bar.revision++ }
    }

    Component {
        id: menuComponent
        VLMenu {
            id: menu
            property int menuIndex
            onAboutToShow: bar.appMenu.revalidate()
            // A chosen item acts once its menu is off the screen, so that a
            // panel or an alert it opens never has the menu drawn under it.
            property var chosen: null
            onClosed: {
                if (!chosen) return
                const item = chosen
                chosen = null
                Qt.callLater(function() { bar.appMenu.trigger(item.menuIndex, item.itemIndex) })
            }
            // The bar keeps a menu that closes under its hovered title (Escape
            // with the pointer on the title) as still open, and swallows the
            // next click on that title as "close". Disabled for this moment,
            // the title lets the bar forget the menu; this handler runs
            // before the bar's own.
            onAboutToHide: {
                const title = bar.itemAt(menu.menuIndex)
                if (!title || !title.hovered) return
                title.enabled = false
                Qt.callLater(function() { title.enabled = true })
            }
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {}
    }
    Component {
        id: itemComponent
        MenuItem {
            id: entry
            property int menuIndex
            property int itemIndex
            property string shortcutText
            readonly property var state: (bar.revision, bar.appMenu.itemState(menuIndex, itemIndex))
            text: state.title
            enabled: state.enabled
            Accessible.name: state.title
            contentItem: RowLayout {
                spacing: 24
                Label {
                    text: entry.text
                    textFormat: Text.PlainText
                    color: entry.highlighted ? VLColor.textOnAccent : entry.enabled ? VLColor.text : VLColor.textTertiary
                    Layout.fillWidth: true
                }
                Label {
                    visible: entry.shortcutText.length > 0
                    text: entry.shortcutText
                    textFormat: Text.PlainText
                    color: entry.highlighted ? VLColor.textOnAccent : VLColor.textSecondary
                }
            }
            onTriggered: {
                const menu = bar.menuAt(menuIndex)
                if (menu && menu.visible) menu.chosen = {menuIndex: menuIndex, itemIndex: itemIndex}
                else bar.appMenu.trigger(menuIndex, itemIndex)
            }
        }
    }
    Component {
        id: shortcutComponent
        Shortcut {
            property int menuIndex
            property int itemIndex
            context: Qt.WindowShortcut
            enabled: (bar.revision, bar.appMenu.itemState(menuIndex, itemIndex).enabled)
            onActivated: bar.appMenu.trigger(menuIndex, itemIndex)
        }
    }

    property var shortcuts: []

    function rebuild() {
        while (bar.count > 0) bar.removeMenu(bar.menuAt(0))
        for (const shortcut of shortcuts) shortcut.destroy()
        const made = []
        const menus = appMenu.menus
        for (let m = 0; m < menus.length; ++m) {
            const menu = menuComponent.createObject(bar, {title: menus[m].title, menuIndex: m, objectName: "menu-" + menus[m].title})
            const items = menus[m].items
            for (let i = 0; i < items.length; ++i) {
                if (items[i].separator) {
                    menu.addItem(separatorComponent.createObject(bar))
                    continue
                }
                menu.addItem(itemComponent.createObject(bar, {menuIndex: m, itemIndex: i, shortcutText: items[i].shortcut}))
                if (items[i].shortcut.length > 0)
                    made.push(shortcutComponent.createObject(bar, {menuIndex: m, itemIndex: i, sequence: items[i].shortcut}))
            }
            bar.addMenu(menu)
        }
        shortcuts = made
    }

    Component.onCompleted: rebuild()
}
