import QtQuick
import QtQuick.Layouts
import Vellora.Design

// The foot of a record panel: the words as they are transcribed, the meter
// while audio is captured, and the row of the phase's buttons (the panel's
// children of this item). The three are stacked by bindings, not by a
// layout of their own: a nested layout placed them one polish after the
// panel's, so a picture taken at once showed the words where they had been.
Item {
    id: root

    property string wordsName: ""
    property string meterName: ""
    property bool showsWords: false
    property string finalWords: ""
    property string partialWords: ""
    property bool listening: false
    property bool live: false
    property list<real> levels: []
    property bool actionsShown: false
    default property alias actions: actionRow.data

    readonly property real wordsHeight: wordsBox.visible ? wordsBox.height : 0
    readonly property real meterBottom: wordsHeight + (meter.visible ? 16 + meter.height : 0)

    implicitHeight: meterBottom + (actionRow.visible ? 16 + actionRow.implicitHeight : 0)

    Item {
        id: wordsBox
        width: parent.width
        height: Math.min(words.implicitHeight, 190)
        visible: root.showsWords
        clip: true
        LiveWords {
            id: words
            objectName: root.wordsName
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            finalWords: root.finalWords
            partialWords: root.partialWords
            listening: root.listening
        }
    }
    VLLevelMeter {
        id: meter
        objectName: root.meterName
        visible: root.live
        y: root.wordsHeight + 16
        width: parent.width
        height: 28
        levels: root.levels
        count: 44
        color: VLColor.accentFill
    }
    RowLayout {
        id: actionRow
        visible: root.actionsShown
        y: root.meterBottom + 16
        width: parent.width
        height: implicitHeight
        spacing: 8
    }
}
