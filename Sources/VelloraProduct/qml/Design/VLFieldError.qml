import QtQuick
import QtQuick.Layouts
import Vellora.Design

// The error line under a field: a symbol and the sentence, wrapping onto as
// many lines as it needs, read as one element: an alert, each new sentence
// spoken where the user is.
RowLayout {
    id: root

    property string text: ""

    spacing: 6
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    VLStatusAlert {
        item: root
        text: root.visible ? root.text : ""
    }

    VLSymbol {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        name: "exclamationmark.circle"
        size: 13
        color: VLColor.danger
        Accessible.ignored: true
    }
    Text {
        objectName: "fieldErrorText"
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: root.text
        wrapMode: Text.Wrap
        font: VLFont.callout
        color: VLColor.danger
        Accessible.ignored: true
    }
}
