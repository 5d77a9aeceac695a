import QtQuick
import Vellora.Design

// A secondary sentence (an explanation under a choice, a row's detail) in
// the callout type, heard as static text named by what it says.
Text {
    textFormat: Text.PlainText
    font: VLFont.callout
    color: VLColor.textSecondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
