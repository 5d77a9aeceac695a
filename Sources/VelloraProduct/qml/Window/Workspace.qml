import QtQuick
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The sidebar and the detail column: the header with the page title and
// the running-session chip, the page of the section (the bare canvas until
// its page is part of the application), the talk panel and the toast.
Item {
    id: workspace

    property NotesWindowView window: null
    // The sidebar column shows (View › Toggle Sidebar hides and shows it).
    property bool sidebarShown: true
    readonly property var toast: window !== null ? window.toast : ({})
    // The window has drawn the workspace once: what it does not show
    // first is made from then on.
    property bool drawn: false

    // After the frame: in the basic render loop the frame follows this
    // signal on the same turn, in the threaded one the render thread draws it.
    Connections {
        target: workspace.Window.window
        enabled: !workspace.drawn
        function onAfterAnimating() { Qt.callLater(() => workspace.drawn = true) }
    }
    // The pages opened first (a note, Settings and its list) are compiled
    // once the window has drawn, on the loader's thread, and kept compiled:
    // the first opening of each then only makes its page, as every later one
    // does.
    property var compiledAhead: []
    onDrawnChanged: {
        if (!drawn || window === null) return
        compiledAhead = ["page.editor", "page.settings", "list.settings"].map(
                    key => Qt.createComponent(window.componentUrl(key), Component.Asynchronous))
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        WindowSidebar {
            visible: workspace.sidebarShown
            Layout.preferredWidth: 232
            Layout.minimumWidth: 200
            Layout.maximumWidth: 300
            Layout.fillHeight: true
            window: workspace.window
        }
        Rectangle {
            visible: workspace.sidebarShown
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: VLColor.separator
        }
        Rectangle {
            id: detail
            objectName: "detailColumn"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: VLColor.canvas
            onWidthChanged: if (workspace.window !== null && width > 0) workspace.window.detailWidth = width

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                // The header: what the toolbar shows in the full window.
                Item {
                    objectName: "header"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: workspace.window !== null ? VLDesign.isolatedTitle(workspace.window.pageTitle) : ""
                        font: VLFont.headline
                        color: VLColor.text
                        Accessible.role: Accessible.Heading
                        Accessible.name: workspace.window !== null ? workspace.window.pageTitle : ""
                    }
                    // Made while a session runs, which most launches do not.
                    PartLoader {
                        anchors.centerIn: parent
                        active: workspace.window !== null && workspace.window.chip.face.visible === true
                        window: workspace.window
                        key: "chip.running"
                        properties: ({window: workspace.window})
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: VLColor.separator
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0
                    // The section's page, or the library's.
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        // While the library's page shows, the Capture page
                        // or the editor stays, hidden: going between the
                        // list and either, as most users do, makes and
                        // destroys no page, and the kept editor is handed
                        // the next note opened. Hidden, neither takes a key
                        // (no focus) nor a command (the editor's need a
                        // note, and the list shows only without one). Any
                        // other page goes.
                        PartLoader {
                            id: detailPage
                            objectName: "detailPage"
                            anchors.fill: parent
                            visible: !libraryPage.shown
                            window: workspace.window
                            readonly property string routed: workspace.window !== null ? workspace.window.detailPage : ""
                            function follow() {
                                if (routed !== "page.library")
                                    key = routed
                                else if (key !== "page.capture" && key !== "page.editor")
                                    key = ""
                            }
                            onRoutedChanged: follow()
                            Component.onCompleted: follow()
                            // A hidden item keeps the keyboard it had: a kept
                            // page hands it back to the window, as a page that
                            // goes does, so that keys and the menu's commands
                            // reach what shows.
                            onVisibleChanged: {
                                if (visible) return
                                // Each step gives the keyboard to the focus
                                // scope around the item that held it.
                                for (let step = 0; step < 32; ++step) {
                                    const held = Window.activeFocusItem
                                    let inside = false
                                    for (let item = held; item && !inside; item = item.parent)
                                        inside = item === detailPage
                                    if (!inside) return
                                    held.focus = false
                                }
                            }
                            // Pages read the model through the window's view.
                            properties: ({window: workspace.window})
                        }
                        // The library's page is made ahead of the first
                        // opening of Notes, at the page's size and with its
                        // rows, in slices between frames once the window has
                        // drawn the workspace, and then kept. After that
                        // opening it reads the window only while it shows, so
                        // that each later opening starts as a new page would,
                        // and a hidden page follows nothing (an edited note's
                        // row).
                        PartLoader {
                            id: libraryPage
                            objectName: "libraryPagePart"
                            readonly property bool shown: workspace.window !== null
                                                          && workspace.window.detailPage === "page.library"
                            property bool opened: false
                            onShownChanged: if (shown) opened = true
                            anchors.fill: parent
                            active: shown || workspace.drawn
                            // Finished at once when it is needed before it is made.
                            asynchronous: !shown
                            visible: shown
                            window: workspace.window
                            key: "page.library"
                            properties: ({window: shown || !opened ? workspace.window : null})
                        }
                    }
                    // The divider between the page and the Talk side panel.
                    PartLoader {
                        objectName: "talkDivider"
                        z: 1
                        active: workspace.window !== null && workspace.window.talkPanelShown
                        visible: active && status === Loader.Ready
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        window: workspace.window
                        key: "panel.talkDivider"
                        properties: ({window: workspace.window})
                    }
                    PartLoader {
                        objectName: "talkPanel"
                        active: workspace.window !== null && workspace.window.talkPanelShown
                        visible: active && status === Loader.Ready
                        Layout.preferredWidth: workspace.window !== null ? workspace.window.talkPanelWidth : 264
                        Layout.fillHeight: true
                        window: workspace.window
                        key: "panel.talk"
                        properties: ({window: workspace.window})
                    }
                }
            }

            // Made in a slice after the workspace's first frame (or at
            // once, should a toast show before), and then kept: the alert of
            // a saved recording is named by it.
            PartLoader {
                readonly property bool shown: workspace.toast.visible === true
                anchors.fill: parent
                active: shown || workspace.drawn
                asynchronous: !shown
                window: workspace.window
                key: "toast.workspace"
                properties: ({window: workspace.window})
            }
        }
    }
}
