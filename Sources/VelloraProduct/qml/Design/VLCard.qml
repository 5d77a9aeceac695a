import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A card: the content on the card surface with `padding` points inside.
Item {
    id: root

    property real padding: 12
    property real radius: VLRadius.lg
    default property alias content: column.data

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    VLShadow {
        anchors.fill: parent
        shadow: DesignTokens.Shadow.xs
        radius: root.radius
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: VLColor.surface
        border.width: 1
        border.color: VLColor.hairline
    }
    ColumnLayout {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 8
    }
}
