import QtQuick
import Vellora.Design

// A round avatar of `size` points showing `initials` (VLDesign.avatarInitials
// makes them from a name or an e-mail address).
Rectangle {
    id: root

    property string initials: ""
    property real size: 22

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: VLColor.accentFill
    Accessible.role: Accessible.Graphic
    Accessible.name: initials

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.initials
        color: VLColor.textOnAccent
        font.family: VLFont.body.family
        font.pixelSize: Math.max(8, Math.round(root.size * 0.42))
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}
