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

    function toggleSidebar() {
        if (canToggleSidebar) workspace.sidebarShown = !workspace.sidebarShown
    }

    Component.onCompleted: if (view !== null) view.appeared()

    Item {
        id: content
        anchors.fill: parent
        enabled: root.view !== null && !root.view.inputBlocked

        Loader {
            anchors.fill: parent
            active: root.screen === "onboarding"
            source: root.view !== null ? root.view.componentUrl("screen.onboarding") : ""
            onLoaded: if (item.hasOwnProperty("windowView")) item.windowView = root.view
        }
        SignInLanding {
            anchors.fill: parent
            visible: root.screen === "landing"
            view: root.view
        }
        Workspace {
            id: workspace
            anchors.fill: parent
            visible: root.screen === "workspace"
            view: root.view
        }
    }

    ConflictSheet {
        view: root.view
    }
    LabelRenameSheet {
        view: root.view
    }
    LabelRemovalDialog {
        view: root.view
    }
    ComponentSheet {
        objectName: "plansSheet"
        properties: ({view: root.view})
        source: root.view !== null ? root.view.componentUrl("sheet.plans") : ""
        shown: root.view !== null && root.view.showingPlans
        onDismissed: root.view.showingPlans = false
    }
    ComponentSheet {
        objectName: "signInSheet"
        properties: ({view: root.view})
        closesOnEscape: false
        source: root.view !== null ? root.view.componentUrl("sheet.signIn") : ""
        shown: root.view !== null && root.view.showingSignIn
        onDismissed: root.view.showingSignIn = false
    }
    ComponentSheet {
        objectName: "assistantSheetHost"
        readonly property var request: root.view !== null ? root.view.assistantRequest : ({})
        source: root.view !== null ? root.view.componentUrl("sheet.assistant") : ""
        shown: request.id !== undefined
        properties: ({notes: root.view !== null ? root.view.notes : null, noteID: request.id || "",
                      sourceBody: request.body || "", sourceGeneration: request.generation || 0})
        onDismissed: root.view.dismissAssistant()
    }
    ComponentSheet {
        objectName: "creditsSheet"
        properties: ({view: root.view})
        source: root.view !== null ? root.view.componentUrl("sheet.credits") : ""
        shown: root.view !== null && root.view.showingAddCredits
        onDismissed: root.view.showingAddCredits = false
    }
}
