import QtQuick
import Vellora.Design

// The plan badge: "PRO" in the accent text colour or "FREE" in the secondary
// text colour; accessibility reads "Pro" or "Free plan".
Rectangle {
    id: root

    property bool pro: false

    readonly property string text: VLDesign.planBadgeText(pro)
    readonly property color textColor: VLColor[VLDesign.planBadgeColorToken(pro)]

    implicitWidth: label.implicitWidth + 10
    implicitHeight: 16
    radius: VLRadius.xs
    color: pro ? VLColor.accentTint : VLColor.fillSecondary
    Accessible.role: Accessible.StaticText
    Accessible.name: VLDesign.planBadgeAccessibilityLabel(pro)

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.family: VLFont.meta.family
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        Accessible.ignored: true
    }
}
