import QtQuick
import QtQuick.Layouts
import Vellora.Design

// Upload, Transcribe, Save note: done, active or pending, with a connector
// after the first two. One element for accessibility.
RowLayout {
    id: root

    // [{title, state}] in order.
    property var steps: []

    objectName: "cloudRecordSteps"
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: steps.map(step => step.title + " " + step.state).join(", ")

    // The steps are made again with each change of the recording: a
    // positioner lets go of the old ones at once, where a layout keeps them
    // until it is next polished.
    Row {
        spacing: 8
        Repeater {
            model: root.steps
            delegate: RowLayout {
                id: step
                required property var modelData
                required property int index
                spacing: 8
                RowLayout {
                    spacing: 4
                    VLSymbol {
                        name: step.modelData.state === "done" ? "checkmark.circle.fill"
                            : step.modelData.state === "active" ? "circle.dotted" : "circle"
                        size: 13
                        color: step.modelData.state === "done" ? VLColor.success
                             : step.modelData.state === "active" ? VLColor.accent : VLColor.textMuted
                    }
                    Text {
                        objectName: "step." + step.index
                        textFormat: Text.PlainText
                        text: step.modelData.title
                        font: VLFont.callout
                        color: step.modelData.state === "pending" ? VLColor.textSecondary : VLColor.text
                        Accessible.ignored: true
                    }
                }
                Rectangle {
                    visible: step.index < 2
                    implicitWidth: 14
                    implicitHeight: 1
                    color: VLColor.separator
                }
            }
        }
    }
}
