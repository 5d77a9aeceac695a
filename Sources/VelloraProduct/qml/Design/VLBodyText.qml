import QtQuick
import Vellora.Design

// A sentence of a view in the body type, as a screen reader meets it:
// static text named by what it says; Qt Quick reports each change of the
// name. A text that a control around it says (a button's label) is a plain
// Text instead, so that it is heard once.
Text {
    textFormat: Text.PlainText
    font: VLFont.body
    color: VLColor.text
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
