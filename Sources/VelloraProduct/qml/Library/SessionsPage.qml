import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The sessions section: the sessions of this computer by day, each row
// opening its detail page; the empty state; in the cloud library the cloud
// recordings page in its place.
Rectangle {
    id: page
    objectName: "sessionsPage"

    property NotesWindowView window: null
    property alias state: pageState

    color: VLColor.canvas

    SessionsPageState {
        id: pageState
        window: page.window
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar's items of this page.
        RowLayout {
            objectName: "sessionsToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.leftMargin: 16
            Layout.rightMargin: 12
            Item { Layout.fillWidth: true }
            VLToolbarButton {
                objectName: "sessionsRefresh"
                title: "Refresh"
                symbol: "arrow.clockwise"
                onClicked: pageState.refresh()
            }
        }

        SessionList {
            objectName: "sessionList"
            visible: pageState.shows === "list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            groups: pageState.list
            onOpen: rowId => pageState.open(rowId)
        }

        VLCenteredPage {
            objectName: "sessionsEmpty"
            visible: pageState.shows === "empty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            VLEmptyState {
                objectName: "sessionsEmptyState"
                symbol: "clock.arrow.circlepath"
                title: "No sessions yet"
                message: "Each Record and Talk session keeps its original transcript here. Interrupted recordings keep their audio so you can recover them."
                VLButton {
                    objectName: "sessionsNewSession"
                    kind: VLButtonKind.Primary
                    text: "New Session"
                    onClicked: pageState.newSession()
                }
            }
        }

        // The cloud recordings page, where the application provides it.
        PartLoader {
            objectName: "cloudRecordings"
            active: pageState.shows === "cloud"
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            window: page.window
            key: "page.cloudRecordings"
            properties: ({window: page.window})
        }
    }
}
