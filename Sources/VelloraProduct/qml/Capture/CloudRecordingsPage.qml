import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The account's cloud recordings in the cloud library: sign-in, loading or
// empty states, else the history banner, the banners of unreadable
// recordings and the rows by day; choosing a row opens it on the capture
// page's Record surface.
Rectangle {
    id: root

    // Set by the page that loads it.
    property NotesWindowView window: null
    readonly property CloudRecordingsPageView page: pageView

    objectName: "cloudRecordingsPage"
    color: VLColor.canvas

    CloudRecordingsPageView {
        id: pageView
        window: root.window
    }
    Component.onCompleted: pageView.shown()

    VLCenteredPage {
        anchors.fill: parent
        visible: pageView.content === "signedOut"
        VLEmptyState {
            objectName: "cloudSessionsSignedOut"
            symbol: "cloud"
            title: "Sign in for cloud sessions"
            VLButton {
                objectName: "cloudSessionsSignIn"
                text: "Sign In…"
                kind: VLButtonKind.Primary
                onClicked: pageView.signIn()
            }
        }
    }
    VLCenteredPage {
        anchors.fill: parent
        visible: pageView.content === "loading"
        VLEmptyState {
            objectName: "cloudSessionsLoading"
            symbol: "arrow.triangle.2.circlepath"
            title: "Loading cloud sessions…"
        }
    }
    VLCenteredPage {
        anchors.fill: parent
        visible: pageView.content === "empty"
        VLEmptyState {
            objectName: "cloudSessionsEmpty"
            symbol: "cloud"
            title: "No cloud recordings yet"
            message: "Recordings you make with Vellora Pro appear here."
            VLButton {
                objectName: "cloudSessionsNew"
                text: "New Session"
                kind: VLButtonKind.Primary
                onClicked: pageView.newSession()
            }
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        visible: pageView.content === "list"
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 8

            Item { Layout.preferredHeight: 4 }
            VLBanner {
                objectName: "cloudHistoryBanner"
                visible: pageView.historyProblem !== ""
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(760, scroll.availableWidth - 32)
                tone: VLTone.Warning
                symbol: "exclamationmark.triangle"
                message: pageView.historyProblem
                VLButton {
                    objectName: "cloudHistoryTryAgain"
                    text: "Try Again"
                    size: VLButtonSize.Small
                    enabled: pageView.tryAgainEnabled
                    onClicked: pageView.tryAgain()
                }
            }
            VLRows {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(760, scroll.availableWidth - 32)
                spacing: 8
                model: pageView.problems
                delegate: VLBanner {
                    required property string modelData
                    required property int index
                    objectName: "cloudProblem." + index
                    tone: VLTone.Warning
                    symbol: "exclamationmark.triangle"
                    message: modelData
                }
            }
            VLRows {
                objectName: "cloudSessionList"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                enabled: pageView.listEnabled
                spacing: 4
                model: pageView.groups
                delegate: ColumnLayout {
                    id: group
                    required property cloudRecordingDayRow modelData
                    objectName: "group." + modelData.id
                    spacing: 2
                    VLSectionHeader {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        title: group.modelData.title
                    }
                    Repeater {
                        model: group.modelData.rows
                        delegate: VLListRow {
                            id: row
                            required property cloudRecordingRow modelData
                            objectName: "row." + modelData.id
                            Layout.fillWidth: true
                            symbol: "cloud"
                            title: modelData.title
                            subtitle: [modelData.time, modelData.status, modelData.ending]
                                          .filter(part => part !== "").join(" · ")
                            onClicked: pageView.open(modelData.id)
                        }
                    }
                }
            }
        }
    }
}
