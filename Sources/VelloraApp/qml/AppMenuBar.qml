import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main menu bar over the AppMenu model: the menus and their items come
// from `appMenu.menus`; each item asks the model whether it is enabled and
// what it is called, and triggers through it. The shortcuts are window
// shortcuts of their own, so they work while every menu is closed.
MenuBar {
    id: bar
    objectName: "appMenuBar"

    required property var appMenu
    // Bumped whenever the model revalidates: the bindings below read it.
    property int revision: 0

    Connections {
        target: bar.appMenu
        function onMenusChanged() { bar.revision++ }
    }

    Component {
        id: menuComponent
        Menu {
            property int menuIndex
            onAboutToShow: bar.appMenu.revalidate()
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
                    opacity: entry.enabled ? 1 : 0.45
                    Layout.fillWidth: true
                }
                Label {
                    visible: entry.shortcutText.length > 0
                    text: entry.shortcutText
                    opacity: 0.6
                }
            }
            onTriggered: bar.appMenu.trigger(menuIndex, itemIndex)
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
            const menu = menuComponent.createObject(bar, {title: menus[m].title, menuIndex: m})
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
