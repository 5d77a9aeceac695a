import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// A button in the design system's button style (VLButtonStyle): `kind`,
// `size` and `fullWidth`; `text` and an optional `symbol` make its label.
Button {
    id: root

    property int kind: VLButtonKind.Secondary
    property int size: VLButtonSize.Regular
    property bool fullWidth: false
    property string symbol: ""

    readonly property real controlHeight: size === VLButtonSize.Small ? VLLayout.controlHeightSmall
                                        : size === VLButtonSize.Large ? VLLayout.controlHeightLarge
                                        : VLLayout.controlHeightRegular
    // Disabled, a button keeps a legible label on a quiet fill rather than
    // fading as a whole (a faded green pill leaves its label unreadable).
    readonly property color labelColor: {
        if (!enabled) return VLColor.textMuted
        switch (kind) {
        case VLButtonKind.Primary: return VLColor.textOnAccent
        case VLButtonKind.Destructive: return VLColor.textOnDanger
        default: return VLColor.text
        }
    }
    readonly property color fillColor: {
        if (!enabled)
            return kind === VLButtonKind.Primary || kind === VLButtonKind.Destructive || kind === VLButtonKind.Secondary
                   ? VLColor.fillSecondary : "transparent"
        switch (kind) {
        case VLButtonKind.Primary:
            return VLDesign.interactionColor(VLColor.accentFill, VLColor.accentFill, VLColor.accentPressed, hovered, down)
        case VLButtonKind.Destructive:
            return VLDesign.interactionColor(VLColor.danger, VLColor.danger, VLColor.dangerPressed, hovered, down)
        case VLButtonKind.Secondary:
            return VLDesign.interactionColor(VLColor.fillSecondary, VLColor.rowHover, VLColor.fillSelected, hovered, down)
        case VLButtonKind.Outline:
        case VLButtonKind.Ghost:
            return VLDesign.interactionColor("transparent", VLColor.rowHover, VLColor.fillSecondary, hovered, down)
        default: return "transparent"
        }
    }

    Layout.fillWidth: fullWidth
    implicitHeight: controlHeight
    implicitWidth: Math.max(controlHeight, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: size === VLButtonSize.Small ? 8 : size === VLButtonSize.Large ? 16 : 12
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    font: size === VLButtonSize.Small ? VLFont.callout : size === VLButtonSize.Large ? VLFont.headline : VLFont.body

    contentItem: RowLayout {
        spacing: 6
        Item { Layout.fillWidth: root.fullWidth }
        VLSymbol {
            visible: root.symbol !== ""
            name: root.symbol
            color: root.labelColor
            size: root.size === VLButtonSize.Large ? 16 : 14
        }
        Text {
            textFormat: Text.PlainText
            text: root.text
            font: root.font
            color: root.labelColor
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Item { Layout.fillWidth: root.fullWidth }
    }

    background: Item {
        implicitHeight: root.controlHeight
        VLGlassSurface {
            anchors.fill: parent
            visible: root.kind === VLButtonKind.Glass
            level: VLGlassLevel.Control
            radius: VLRadius.md
        }
        Rectangle {
            anchors.fill: parent
            radius: VLRadius.md
            color: root.fillColor
            border.width: root.kind === VLButtonKind.Outline ? 1 : 0
            border.color: VLColor.borderStrong
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: VLRadius.md + 3
            color: "transparent"
            border.width: VLLayout.focusRingWidth
            border.color: VLColor.accent
            visible: root.visualFocus
        }
    }
}
