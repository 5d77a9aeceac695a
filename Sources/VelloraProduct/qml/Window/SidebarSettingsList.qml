import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The sidebar while the settings show: the way back and the panes.
ColumnLayout {
    id: list

    property NotesWindowView window: null
    // The sidebar, which gives the keyboard back to its rows after a choice.
    property WindowSidebar sidebar: null

    spacing: 2

    VLSidebarRow {
        objectName: "backToApp"
        Layout.fillWidth: true
        title: "Back to App"
        symbol: "chevron.left"
        onClicked: list.window.backToApp()
        VLToolTip {
            text: "Back to App"
            visible: parent.hovered
        }
    }
    SidebarHeader {
        title: "Settings"
    }
    VLRows {
        Layout.fillWidth: true
        spacing: 2
        model: list.window !== null ? list.window.sidebar.settingsRows : []
        delegate: VLSidebarRow {
            required property settingsRow modelData
            objectName: "pane:" + modelData.key
            title: modelData.title
            symbol: modelData.symbol
            selected: list.window.sidebar.selectedPane === modelData.key
            onClicked: list.sidebar.choose(() => list.window.choosePane(modelData.key))
        }
    }
}
