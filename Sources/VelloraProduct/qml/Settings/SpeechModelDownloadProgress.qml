import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// One model download: the bar, the bytes and percentage, and "Cancel".
ColumnLayout {
    id: root

    property real fraction: 0
    property string text: ""
    property string label: ""
    signal cancelled()

    objectName: "downloadProgress"
    spacing: 4

    ModelProgressBar {
        objectName: "downloadProgressBar"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: root.fraction
        Accessible.name: root.label
    }
    RowLayout {
        Layout.fillWidth: true
        VLCaptionText {
            objectName: "downloadProgressText"
            Layout.fillWidth: true
            text: root.text
            font: VLFont.meta
            color: VLColor.textSecondary
        }
        VLButton {
            objectName: "cancelDownload"
            text: "Cancel"
            kind: VLButtonKind.Ghost
            size: VLButtonSize.Small
            onClicked: root.cancelled()
            VLToolTip {
                text: "Stops the download. The next download continues where it stopped."
                visible: parent.hovered
            }
        }
    }
}
