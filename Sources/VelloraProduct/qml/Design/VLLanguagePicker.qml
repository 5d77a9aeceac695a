import QtQuick
import QtQuick.Controls
import Vellora.Design

// The spoken-language picker over the fixed list of languages: a pop-up
// box, or (borderless) the chosen name as muted text opening the list.
// A code not in the list shows the code itself and no chosen row.
ComboBox {
    id: root

    property string selection: ""
    property bool borderless: false
    property var languages: []
    signal chosen(string code)

    readonly property int chosenIndex: {
        for (let i = 0; i < languages.length; ++i)
            if (languages[i].code === selection) return i
        return -1
    }

    // As an array: the style's rows read the name only from an array's
    // elements, not from a list of typed rows.
    model: Array.from(languages)
    textRole: "name"
    valueRole: "code"
    currentIndex: chosenIndex
    displayText: chosenIndex >= 0 ? languages[chosenIndex].name : selection
    font: VLFont.body
    flat: borderless
    implicitWidth: borderless ? contentItem.implicitWidth + 28 : 150
    Accessible.name: "Spoken language"
    // The language it shows, said with its name.
    Accessible.description: displayText
    VLToolTip {
        text: "Spoken language"
        visible: parent.hovered && text !== ""
    }
    onActivated: index => root.chosen(languages[index].code)

    indicator: VLSymbol {
        x: root.width - width - 6
        y: (root.height - height) / 2
        name: "chevron.up.chevron.down"
        size: 10
        color: VLColor.textSecondary
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: root.borderless ? 2 : 8
        text: root.displayText
        font: VLFont.body
        color: root.borderless ? VLColor.textSecondary : VLColor.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        visible: !root.borderless
        radius: VLRadius.sm
        color: VLColor.surfaceRaised
        border.width: 1
        border.color: VLColor.hairline
    }
}
