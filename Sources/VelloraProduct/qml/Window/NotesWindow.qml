import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The full main window: the first-run guide, the sign-in landing or the
// workspace (sidebar, header with the running-session chip, the page of the
// section, the talk panel, the toast), and the window's sheets and dialog.
// No control responds while an account deletion or a library switch runs.
Item {
    id: root
    objectName: "notesWindow"

    property NotesWindowView view: null
    readonly property string screen: view !== null ? view.screen : "workspace"
    readonly property bool canToggleSidebar: screen === "workspace"

    // The workspace is built when it first shows (not under the first-run
    // guide or the sign-in landing) and then kept, with its page and sidebar.
    property bool workspaceMade: false

    function toggleSidebar() {
        if (canToggleSidebar && workspace.item) workspace.item.sidebarShown = !workspace.item.sidebarShown
    }

    Component.onCompleted: {
        if (screen === "workspace") workspaceMade = true
        if (view !== null) view.appeared()
    }
    // Not from the binding of `screen`: the workspace reads the view as it
    // is built, which would re-enter that binding.
    Connections {
        target: root.view
        function onScreenChanged() {
            if (root.view.screen === "workspace") root.workspaceMade = true
        }
    }

    Item {
        id: content
        anchors.fill: parent
        enabled: root.view !== null && !root.view.inputBlocked

        PartLoader {
            anchors.fill: parent
            active: root.screen === "onboarding"
            window: root.view
            key: "screen.onboarding"
            properties: ({window: root.view})
        }
        // Made only while it shows, like the first-run guide.
        PartLoader {
            anchors.fill: parent
            active: root.screen === "landing"
            window: root.view
            key: "screen.landing"
            properties: ({view: root.view})
        }
        PartLoader {
            id: workspace
            anchors.fill: parent
            visible: root.screen === "workspace"
            active: root.workspaceMade
            // A loader is a focus scope: the sidebar's rows take the keyboard
            // as they did when the workspace was part of the window.
            focus: true
            window: root.view
            key: "screen.workspace"
            properties: ({view: root.view})
        }
    }

    // The window's own sheets are made when they show and gone when they
    // close: the first frame need not build them.
    PartLoader {
        active: root.view !== null && root.view.conflict.shown
        window: root.view
        key: "sheet.conflict"
        properties: ({view: root.view})
    }
    PartLoader {
        active: root.view !== null && root.view.editingLabel !== ""
        window: root.view
        key: "sheet.labelRename"
        properties: ({view: root.view})
    }
    PartLoader {
        active: root.view !== null && root.view.deletingLabel !== ""
        window: root.view
        key: "dialog.labelRemoval"
        properties: ({view: root.view})
    }
    // Sheets whose content another part provides, in the window's frame.
    PartLoader {
        active: root.view !== null && root.view.showingPlans
        window: root.view
        key: "sheet.frame"
        properties: ({objectName: "plansSheet", window: root.view, key: "sheet.plans", properties: {view: root.view},
                      shown: root.view !== null && root.view.showingPlans})
        onLoaded: item.dismissed.connect(() => root.view.showingPlans = false)
    }
    PartLoader {
        active: root.view !== null && root.view.showingSignIn
        window: root.view
        key: "sheet.frame"
        properties: ({objectName: "signInSheet", window: root.view, key: "sheet.signIn", properties: {view: root.view},
                      closesOnEscape: false, shown: root.view !== null && root.view.showingSignIn})
        onLoaded: item.dismissed.connect(() => root.view.showingSignIn = false)
    }
    PartLoader {
        active: root.view !== null && root.view.assistantRequest.shown
        readonly property var request: root.view !== null ? root.view.assistantRequest : ({})
        window: root.view
        key: "sheet.frame"
        properties: ({objectName: "assistantSheetHost", window: root.view, key: "sheet.assistant",
                      properties: {notes: root.view !== null ? root.view.notes : null, noteID: request.id || "",
                                   sourceBody: request.body || "", sourceGeneration: request.generation || 0},
                      shown: request.shown === true})
        onLoaded: item.dismissed.connect(() => root.view.dismissAssistant())
    }
    PartLoader {
        active: root.view !== null && root.view.showingAddCredits
        window: root.view
        key: "sheet.frame"
        properties: ({objectName: "creditsSheet", window: root.view, key: "sheet.credits", properties: {view: root.view},
                      shown: root.view !== null && root.view.showingAddCredits})
        onLoaded: item.dismissed.connect(() => root.view.showingAddCredits = false)
    }
}
