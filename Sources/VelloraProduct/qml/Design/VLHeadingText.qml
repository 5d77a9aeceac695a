import QtQuick
import Vellora.Design

// The title of a page, sheet, window or group, heard as a heading named by
// what it says, so that a reader can move from title to title.
Text {
    textFormat: Text.PlainText
    font: VLFont.pageTitle
    color: VLColor.text
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
