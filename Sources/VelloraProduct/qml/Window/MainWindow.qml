import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// The one application window. Its view (NotesWindowView) is handed in by
// the application; the window controller sets its frame and chrome and the
// layout the content follows: the full window view, or the compact capture
// window over it while a session runs.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    property string windowTitle: "Vellora"
    property NotesWindowView view: null
    // The window controller reads this: a sheet or dialog of the window is up.
    readonly property bool presentsSheet: view !== null && view.presentsSheet
    // The menu's View › Toggle Sidebar: the workspace of the full window.
    readonly property bool canToggleSidebar: notesWindow.visible && notesWindow.canToggleSidebar

    function toggleSidebar() {
        if (canToggleSidebar) notesWindow.toggleSidebar()
    }

    title: windowTitle
    width: 1000
    height: 640
    color: view !== null && view.compact ? "transparent" : VLColor.windowGround
    visible: false

    NotesWindow {
        id: notesWindow
        anchors.fill: parent
        view: window.view
        visible: window.view !== null && !window.view.compact
        enabled: visible
    }

    // The compact capture window is its card alone: the menu bar the
    // application gives the window hides while it is compact.
    Binding {
        target: window.menuBar
        property: "visible"
        value: window.view === null || !window.view.compact
        when: window.menuBar !== null
    }

    // Made while the window is compact, with the session's capture view.
    PartLoader {
        anchors.fill: parent
        active: window.view !== null && window.view.compact
        window: window.view
        key: "window.compactChrome"
        properties: ({view: window.view})
        onLoaded: item.dragStarted.connect(() => window.startSystemMove())
    }
}
