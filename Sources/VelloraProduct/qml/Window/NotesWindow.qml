import QtQuick
import Vellora.Design
import Vellora.Product

// The full main window: the first-run guide, the sign-in landing or the
// workspace (sidebar, header with the running-session chip, the page of the
// section, the talk panel, the toast), and the window's sheets and dialog.
// No control responds while an account deletion or a library switch runs.
Item {
    id: root
    objectName: "notesWindow"

    property NotesWindowView window: null
    readonly property string screen: window !== null ? window.screen : "workspace"
    readonly property bool canToggleSidebar: screen === "workspace"

    // The workspace is built when it first shows (not under the first-run
    // guide or the sign-in landing) and then kept, with its page and sidebar.
    property bool workspaceMade: false

    function toggleSidebar() {
        if (canToggleSidebar && workspace.item) workspace.item.sidebarShown = !workspace.item.sidebarShown
    }

    Component.onCompleted: {
        if (screen === "workspace") workspaceMade = true
        if (window !== null) window.appeared()
    }
    // Not from the binding of `screen`: the workspace reads the view as it
    // is built, which would re-enter that binding.
    Connections {
        target: root.window
        function onScreenChanged() {
            if (root.window.screen === "workspace") root.workspaceMade = true
        }
    }

    Item {
        id: content
        anchors.fill: parent
        enabled: root.window !== null && !root.window.inputBlocked

        PartLoader {
            anchors.fill: parent
            active: root.screen === "onboarding"
            window: root.window
            key: "screen.onboarding"
            properties: ({window: root.window})
        }
        // Made only while it shows, like the first-run guide.
        PartLoader {
            anchors.fill: parent
            active: root.screen === "landing"
            window: root.window
            key: "screen.landing"
            properties: ({window: root.window})
        }
        PartLoader {
            id: workspace
            anchors.fill: parent
            visible: root.screen === "workspace"
            active: root.workspaceMade
            // A loader is a focus scope: the sidebar's rows take the keyboard
            // as they did when the workspace was part of the window.
            focus: true
            window: root.window
            key: "screen.workspace"
            properties: ({window: root.window})
        }
    }

    // The window's own sheets are made when they show and gone when they
    // close: the first frame need not build them.
    PartLoader {
        active: root.window !== null && root.window.conflict.shown
        window: root.window
        key: "sheet.conflict"
        properties: ({window: root.window})
    }
    PartLoader {
        active: root.window !== null && root.window.editingLabel !== ""
        window: root.window
        key: "sheet.labelRename"
        properties: ({window: root.window})
    }
    PartLoader {
        active: root.window !== null && root.window.deletingLabel !== ""
        window: root.window
        key: "dialog.labelRemoval"
        properties: ({window: root.window})
    }
    // Sheets whose content another part provides, in the window's frame.
    FramedSheetLoader {
        shown: root.window !== null && root.window.showingPlans
        window: root.window
        sheetName: "plansSheet"
        sheetKey: "sheet.plans"
        sheetProperties: ({window: root.window})
        onDismissed: root.window.showingPlans = false
    }
    FramedSheetLoader {
        shown: root.window !== null && root.window.showingSignIn
        window: root.window
        sheetName: "signInSheet"
        sheetKey: "sheet.signIn"
        sheetProperties: ({window: root.window})
        closesOnEscape: false
        onDismissed: root.window.showingSignIn = false
    }
    FramedSheetLoader {
        readonly property var request: root.window !== null ? root.window.assistantRequest : ({})
        shown: request.shown === true
        window: root.window
        sheetName: "assistantSheetHost"
        sheetKey: "sheet.assistant"
        sheetProperties: ({notes: root.window !== null ? root.window.notes : null, noteID: request.id || "",
                           sourceBody: request.body || "", sourceGeneration: request.generation || 0})
        onDismissed: root.window.dismissAssistant()
    }
    FramedSheetLoader {
        shown: root.window !== null && root.window.showingAddCredits
        window: root.window
        sheetName: "creditsSheet"
        sheetKey: "sheet.credits"
        sheetProperties: ({window: root.window})
        onDismissed: root.window.showingAddCredits = false
    }
}
