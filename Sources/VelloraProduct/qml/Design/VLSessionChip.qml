import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A capsule naming a running recording or conversation with its elapsed
// time: the waveform for a conversation, otherwise a dot that is red while
// live. On glass it sits on the control glass; otherwise on a tinted fill.
Item {
    id: root

    property string title: ""
    property var timer: undefined
    property bool live: false
    property bool talk: false
    property bool onGlass: false

    readonly property bool hasTimer: timer !== undefined && timer !== null
    readonly property string label: hasTimer ? title + " \u00B7 " + VLTimer.show(timer) : title

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 26
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    VLGlassSurface {
        anchors.fill: parent
        visible: root.onGlass
        level: VLGlassLevel.Control
        radius: height / 2
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.onGlass
        radius: height / 2
        color: root.talk ? VLColor.fillSecondary : VLColor.recordingTint
    }
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        VLSymbol {
            objectName: "chipWaveform"
            visible: root.talk
            name: "waveform"
            size: 11
            color: VLColor.textSecondary
        }
        Rectangle {
            objectName: "chipDot"
            visible: !root.talk
            width: 7
            height: 7
            radius: 3.5
            color: root.live ? VLColor.recording : VLColor.textMuted
        }
        Text {
            objectName: "chipText"
            textFormat: Text.PlainText
            text: root.label
            font: VLFont.rowTitle
            color: VLColor.text
        }
    }
}
