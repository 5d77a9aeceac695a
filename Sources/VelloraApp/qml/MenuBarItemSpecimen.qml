import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.App

// Both looks of the menu-bar item side by side, for previews: idle without
// a title, recording with its timer.
Row {
    id: specimen
    objectName: "menuBarItemSpecimen"
    spacing: 24

    component Sample: Column {
        id: sample
        property bool recording: false
        property string title: ""
        property string caption: ""
        spacing: 4

        Rectangle {
            objectName: sample.recording ? "recordingSample" : "idleSample"
            width: row.implicitWidth + 16
            height: 24
            radius: 5
            color: VLColor.surface
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 5
                MenuBarGlyph {
                    objectName: sample.recording ? "recordingGlyph" : "idleGlyph"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    recording: sample.recording
                    color: sample.recording ? VLColor.recording : VLColor.text
                    Accessible.role: Accessible.Graphic
                    Accessible.name: accessibleDescription
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sample.title.length > 0
                    text: sample.title
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: VLColor.text
                }
            }
        }
        Label {
            text: sample.caption
            textFormat: Text.PlainText
            font: VLFont.meta
            color: VLColor.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Sample {
        caption: "Idle"
    }
    Sample {
        recording: true
        title: "00:42"
        caption: "Recording"
    }
}
