import QtQuick
import QtQuick.Layouts
import Vellora.Design

// A page column `pageWidth` points wide (narrower when the space is), centred,
// holding the content top to bottom.
Item {
    id: root

    property real pageWidth: VLLayout.pageMaxWidth
    property real spacing: 16
    default property alias content: column.data

    implicitWidth: pageWidth + 48
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        width: Math.min(root.pageWidth, root.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: root.spacing
    }
}
