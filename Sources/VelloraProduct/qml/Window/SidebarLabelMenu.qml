import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// A label's menu in the sidebar, made at the first right click on its row.
VLMenu {
    id: menu
    objectName: "labelMenu"

    property NotesWindowView window: null
    property string label

    MenuItem {
        objectName: "renameLabel"
        text: "Rename Label\u2026"
        onTriggered: menu.window.beginRename(menu.label)
    }
    MenuItem {
        objectName: "removeLabel"
        text: "Remove Label\u2026"
        onTriggered: menu.window.beginRemove(menu.label)
    }
}
