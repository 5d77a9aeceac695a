import QtQuick
import Vellora.Design

// The words already transcribed, then the words still being transcribed in
// the secondary colour. Both are plain text: spoken words are drawn exactly
// as they were heard, never read as markup.
Column {
    id: root

    property string finalWords: ""
    property string partialWords: ""
    // True while partialWords is only the stand-in shown before anything is
    // heard: it is read as that status, not as words being transcribed.
    property bool listening: false

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: {
        if (listening) return partialWords
        const parts = []
        if (finalWords !== "") parts.push(finalWords)
        if (partialWords !== "") parts.push("Being transcribed: " + partialWords)
        return parts.join(" ")
    }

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
