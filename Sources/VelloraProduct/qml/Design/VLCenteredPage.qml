import QtQuick
import Vellora.Design

// Centres its one content item in the space it is given.
Item {
    id: root

    default property alias content: holder.data

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
