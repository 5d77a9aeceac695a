import QtQuick
import Vellora.Design

// A status sentence as a screen reader meets it: static text named by its
// sentence, whose changes Qt Quick reports as name changes; while `alert`
// is set (a failure) it is an alert message, and each new sentence is
// posted as an alert.
Text {
    id: root

    property bool alert: false

    textFormat: Text.PlainText
    Accessible.role: alert ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: text

    VLStatusAlert {
        item: root
        text: root.alert && root.visible ? root.text : ""
    }
}
