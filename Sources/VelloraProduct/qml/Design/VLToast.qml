import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A toast panel: the symbol tinted by the tone, the text, and, when `action`
// is not empty, a button titled `action` that emits perform().
Item {
    id: root

    property string symbol: ""
    property int tone: VLTone.Neutral
    property string text: ""
    property string action: ""

    signal perform()

    implicitWidth: Math.min(layout.implicitWidth + 28, 480)
    implicitHeight: layout.implicitHeight + 20

    VLShadow {
        anchors.fill: parent
        shadow: DesignTokens.Shadow.md
        radius: VLRadius.lg
    }
    VLGlassSurface {
        anchors.fill: parent
        level: VLGlassLevel.Toast
        radius: VLRadius.lg
    }
    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10
        VLSymbol {
            visible: root.symbol !== ""
            name: root.symbol
            size: 16
            color: VLColor.tones[root.tone].foreground
        }
        VLBodyText {
            Layout.fillWidth: true
            text: root.text
            font: VLFont.body
            color: VLColor.text
            elide: Text.ElideRight
        }
        VLButton {
            objectName: "toastAction"
            visible: root.action !== ""
            text: root.action
            kind: VLButtonKind.Secondary
            size: VLButtonSize.Small
            onClicked: root.perform()
        }
    }
}
