import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The speech models: one row per catalog model with the controls its file
// allows, the running download, the models' origin and the retired model's
// notice. Every action is the recording model's.
ColumnLayout {
    id: root

    property NotesModel notes: null
    readonly property SpeechModelPaneView pane: paneView

    objectName: "speechModelSettings"
    spacing: 16

    SpeechModelPaneView {
        id: paneView
        notes: root.notes
    }

    VLFormSection {
        Layout.fillWidth: true
        title: "Speech"
        footer: paneView.footer

        VLRows {
            Layout.fillWidth: true
            model: paneView.rows
            delegate: VLFormRow {
                id: modelRow
                required property speechModelRow modelData
                objectName: "modelRow:" + modelData.id
                title: modelData.title
                detail: modelData.detail
                Row {
                    id: controlItems
                    spacing: 8
                    Repeater {
                        model: modelData.controls
                        Item {
                            id: control
                            required property speechModelControlRow modelData
                            readonly property string key: modelData.key
                            anchors.verticalCenter: controlItems.verticalCenter
                            readonly property bool badged: key === "selected" || key === "helperMissing"
                            implicitWidth: key === "indicator" ? indicator.implicitWidth
                                         : badged ? badge.implicitWidth : button.implicitWidth
                            implicitHeight: Math.max(indicator.visible ? indicator.implicitHeight : 0,
                                                     badge.visible ? badge.implicitHeight : 0,
                                                     button.visible ? button.implicitHeight : 0)
                            VLSpinner {
                                id: indicator
                                visible: control.key === "indicator"
                                running: visible
                                implicitWidth: 18
                                implicitHeight: 18
                                Accessible.name: control.modelData.accessibleName
                            }
                            VLBadge {
                                id: badge
                                objectName: "modelBadge:" + modelRow.modelData.id
                                visible: control.badged
                                text: control.modelData.title
                                symbol: control.key === "selected" ? "checkmark" : "exclamationmark.triangle"
                                tone: control.key === "selected" ? VLTone.Success : VLTone.Warning
                                Accessible.name: control.modelData.accessibleName !== "" ? control.modelData.accessibleName
                                                                                          : text
                                // The label it shows is heard too where the name says more.
                                Accessible.description: control.modelData.accessibleName !== "" ? text : ""
                            }
                            VLButton {
                                id: button
                                objectName: "model:" + modelRow.modelData.id + ":" + control.key
                                visible: control.key !== "indicator" && !control.badged
                                text: control.modelData.title
                                size: VLButtonSize.Small
                                enabled: control.modelData.enabled
                                Accessible.name: control.modelData.accessibleName !== "" ? control.modelData.accessibleName
                                                                                          : text
                                // The label it shows is heard too where the name says more.
                                Accessible.description: control.modelData.accessibleName !== "" ? text : ""
                                onClicked: paneView.act(modelRow.modelData.id, control.key)
                            }
                        }
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
            visible: paneView.progress.shown
            implicitHeight: visible ? progressBlock.implicitHeight + 16 : 0
            SpeechModelDownloadProgress {
                id: progressBlock
                x: 12
                y: 8
                width: parent.width - 24
                fraction: paneView.progress.fraction || 0
                text: paneView.progress.text
                label: paneView.progress.label
                onCancelled: paneView.cancelDownload()
            }
        }
        VLFormRow {
            title: "Whisper by OpenAI"
            detail: "whisper.cpp models, pinned to a verified revision."
            VLLinkButton {
                objectName: "modelSource"
                text: "Model source"
                font: VLFont.callout
                onClicked: paneView.openSource()
            }
            VLLinkButton {
                objectName: "modelLicense"
                text: "MIT license"
                font: VLFont.callout
                onClicked: paneView.openLicense()
            }
        }
    }
    VLBanner {
        objectName: "downloadFailure"
        Layout.fillWidth: true
        visible: paneView.downloadFailure !== ""
        tone: VLTone.Warning
        symbol: "exclamationmark.triangle.fill"
        message: paneView.downloadFailure
    }
    VLBanner {
        objectName: "legacyRemoval"
        Layout.fillWidth: true
        visible: paneView.legacyRemoval !== ""
        tone: VLTone.Success
        symbol: "checkmark.circle"
        message: paneView.legacyRemoval
    }
}
