import QtQuick
import Vellora.Design

// The words already transcribed, then the words still being transcribed in
// the secondary colour. Both are plain text: spoken words are drawn exactly
// as they were heard, never read as markup.
Column {
    id: root

    property string finalWords: ""
    property string partialWords: ""

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: partialWords === "" ? finalWords : finalWords + " Being transcribed: " + partialWords

    TextEdit {
        width: root.width
        visible: root.finalWords !== ""
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font: VLFont.reading
        color: VLColor.text
        text: root.finalWords
    }
    Text {
        width: root.width
        visible: root.partialWords !== ""
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: VLFont.reading
        color: VLColor.textSecondary
        text: root.partialWords
    }
}
