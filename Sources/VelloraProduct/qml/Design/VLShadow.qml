import QtQuick
import Vellora.Design

// The two-layer design shadow (designShadow): placed behind a surface of the
// same size and corner radius. Each layer is drawn as a few widening rounded
// rectangles, the blur the software renderer can afford.
Item {
    id: root

    property var shadow: DesignTokens.Shadow.sm
    property real radius: 0


    Repeater {
        model: root.shadow ? [root.shadow.ambient, root.shadow.key] : []

        delegate: Item {
            id: shadowLayer
            required property var modelData
            anchors.fill: parent

            // One ring per 2 points of blur keeps wide shadows free of bands.
            readonly property int steps: Math.max(2, Math.ceil(modelData.radius / 2))

            Repeater {
                model: shadowLayer.steps
                delegate: Rectangle {
                    required property int index
                    readonly property real spread: shadowLayer.modelData.radius * (index + 1) / shadowLayer.steps
                    x: -spread
                    y: -spread + shadowLayer.modelData.y
                    width: root.width + 2 * spread
                    height: root.height + 2 * spread
                    radius: root.radius + spread
                    color: Qt.rgba(shadowLayer.modelData.color.r, shadowLayer.modelData.color.g, shadowLayer.modelData.color.b,
                                   shadowLayer.modelData.color.a / shadowLayer.steps)
                }
            }
        }
    }
}
