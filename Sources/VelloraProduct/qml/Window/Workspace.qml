import QtQuick
import QtQuick.Controls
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
                    }
                    RunningSessionChip {
                        anchors.centerIn: parent
                        window: workspace.window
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
                    PartLoader {
                        objectName: "detailPage"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        window: workspace.window
                        key: workspace.window !== null ? workspace.window.detailPage : ""
                        // Pages read the model through the window's view.
                        properties: ({window: workspace.window})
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

            VLToast {
                id: toastItem
                objectName: "windowToast"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: workspace.toast.visible === true ? workspace.toast.margin : -height
                opacity: workspace.toast.visible === true ? 1 : 0
                visible: opacity > 0
                symbol: "checkmark.circle"
                tone: VLTone.Success
                text: workspace.toast.text || ""
                action: workspace.toast.action || ""
                onPerform: workspace.window.toastPressed()
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                Component.onCompleted: if (workspace.window !== null) workspace.window.announcementTarget = toastItem
                Behavior on anchors.bottomMargin {
                    enabled: !VLAppearance.reduceMotion
                    NumberAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: [0.4, 0, 1, 1, 1, 1] }
                }
                Behavior on opacity {
                    enabled: !VLAppearance.reduceMotion
                    NumberAnimation { duration: 220 }
                }
                HoverHandler {
                    onHoveredChanged: workspace.window.setToastHovering(hovered)
                }
            }
        }
    }
}
