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

        Loader {
            anchors.fill: parent
            active: root.screen === "onboarding"
            source: root.view !== null ? root.view.componentUrl("screen.onboarding") : ""
            onLoaded: item.window = root.view
        }
        // Made only while it shows, like the first-run guide.
        Loader {
            anchors.fill: parent
            active: root.screen === "landing"
            Component.onCompleted: setSource("SignInLanding.qml", {view: root.view})
        }
        Loader {
            id: workspace
            anchors.fill: parent
            visible: root.screen === "workspace"
            active: root.workspaceMade
            // A loader is a focus scope: the sidebar's rows take the keyboard
            // as they did when the workspace was part of the window.
            focus: true
            Component.onCompleted: setSource("Workspace.qml", {view: root.view})
        }
    }

    // The window's own sheets are made when they show and gone when they
    // close: the first frame need not build them.
    Loader {
        active: root.view !== null && root.view.conflict.shown === true
        Component.onCompleted: setSource("ConflictSheet.qml", {view: root.view})
    }
    Loader {
        active: root.view !== null && root.view.editingLabel !== ""
        Component.onCompleted: setSource("LabelRenameSheet.qml", {view: root.view})
    }
    Loader {
        active: root.view !== null && root.view.deletingLabel !== ""
        Component.onCompleted: setSource("LabelRemovalDialog.qml", {view: root.view})
    }
    // Made while they show; each is gone again once dismissed.
    Loader {
        active: root.view !== null && root.view.showingPlans
        sourceComponent: Component {
            ComponentSheet {
                objectName: "plansSheet"
                properties: ({view: root.view})
                source: root.view !== null ? root.view.componentUrl("sheet.plans") : ""
                shown: root.view !== null && root.view.showingPlans
                onDismissed: root.view.showingPlans = false
            }
        }
    }
    Loader {
        active: root.view !== null && root.view.showingSignIn
        sourceComponent: Component {
            ComponentSheet {
                objectName: "signInSheet"
                properties: ({view: root.view})
                closesOnEscape: false
                source: root.view !== null ? root.view.componentUrl("sheet.signIn") : ""
                shown: root.view !== null && root.view.showingSignIn
                onDismissed: root.view.showingSignIn = false
            }
        }
    }
    Loader {
        active: root.view !== null && root.view.assistantRequest.shown
        sourceComponent: Component {
            ComponentSheet {
                objectName: "assistantSheetHost"
                readonly property var request: root.view !== null ? root.view.assistantRequest : ({})
                source: root.view !== null ? root.view.componentUrl("sheet.assistant") : ""
                shown: request.shown === true
                properties: ({notes: root.view !== null ? root.view.notes : null, noteID: request.id || "",
                              sourceBody: request.body || "", sourceGeneration: request.generation || 0})
                onDismissed: root.view.dismissAssistant()
            }
        }
    }
    Loader {
        active: root.view !== null && root.view.showingAddCredits
        sourceComponent: Component {
            ComponentSheet {
                objectName: "creditsSheet"
                properties: ({view: root.view})
                source: root.view !== null ? root.view.componentUrl("sheet.credits") : ""
                shown: root.view !== null && root.view.showingAddCredits
                onDismissed: root.view.showingAddCredits = false
            }
        }
    }
}
