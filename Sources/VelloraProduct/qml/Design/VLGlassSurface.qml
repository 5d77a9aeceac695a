import QtQuick
import Vellora.Design

// The glass material of a level (panel, menu, control, toast) in a rounded
// shape. It draws the level's opaque approximation when the surroundings ask
// for it (VLEnvironment.glassApproximation, or content under glass), when the
// desktop reduces transparency, or when nothing can blur behind the window.
Rectangle {
    id: root

    property int level: VLGlassLevel.Panel

    readonly property bool opaque: VLDesign.glassDrawsOpaque(
        VLEnvironment.glassApproximation || VLEnvironment.contentLayer,
        VLAppearance.reduceTransparency, VLAppearance.blurAvailable)

    color: opaque ? VLColor.glassLevels[level].opaque : VLColor.glassLevels[level].translucent
    border.width: VLLayout.hairline
    border.color: opaque ? VLColor.hairline : VLColor.glassEdge
}
