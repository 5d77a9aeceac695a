import QtQuick
import Vellora.Design

// The words already transcribed, then the words still being transcribed in
// the secondary colour, as one selectable text.
TextEdit {
    id: root

    property string finalWords: ""
    property string partialWords: ""

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    font: VLFont.reading
    color: VLColor.text
    // Both parts are escaped: markup in spoken words reads as typed.
    text: escaped(finalWords) + (finalWords !== "" && partialWords !== "" ? " " : "")
          + (partialWords !== "" ? "<span style=\"color:" + VLColor.textSecondary + "\">" + escaped(partialWords) + "</span>" : "")
    Accessible.role: Accessible.StaticText
    Accessible.name: partialWords === "" ? finalWords : finalWords + " Being transcribed: " + partialWords

    function escaped(words) {
        return words.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br>")
    }
}
