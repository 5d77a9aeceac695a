import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// The one application window. Its view (NotesWindowView) is handed in by
// the application; the window controller sets its frame and chrome and the
// layout the content follows: the full window view, or the compact capture
// window over it while a session runs.
ApplicationWindow {
    id: root
    objectName: "mainWindow"

    property string windowTitle: "Vellora"
    property NotesWindowView window: null
    // The window controller reads this: a sheet or dialog of the window is up.
    readonly property bool presentsSheet: window !== null && window.presentsSheet
    // The menu's View › Toggle Sidebar: the workspace of the full window.
    readonly property bool canToggleSidebar: notesWindow.visible && notesWindow.canToggleSidebar

    function toggleSidebar() {
        if (canToggleSidebar) notesWindow.toggleSidebar()
    }

    title: windowTitle
    width: 1000
    height: 640
    color: window !== null && window.compact ? "transparent" : VLColor.windowGround
    visible: false

    NotesWindow {
        id: notesWindow
        anchors.fill: parent
        window: root.window
        visible: root.window !== null && !root.window.compact
        enabled: visible
    }

    // The compact capture window is its card alone: the menu bar the
    // application gives the window hides while it is compact.
    Binding {
        target: root.menuBar
        property: "visible"
        value: root.window === null || !root.window.compact
        when: root.menuBar !== null
    }

    // Made while the window is compact, with the session's capture view.
    PartLoader {
        anchors.fill: parent
        active: root.window !== null && root.window.compact
        window: root.window
        key: "window.compactChrome"
        properties: ({window: root.window})
        onLoaded: item.dragStarted.connect(() => root.startSystemMove())
    }
}
