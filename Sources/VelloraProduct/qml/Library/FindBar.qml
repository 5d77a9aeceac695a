import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// A text view's find bar: searches as one types, Return and Ctrl+G step to
// the next match, Shift+Ctrl+G to the previous one, Escape closes it and
// gives the keyboard back to the text. `perform` takes the find actions of
// the Edit menu: 1 shows the bar, 2 finds the next match, 3 the previous.
Rectangle {
    id: bar

    required property Item target

    visible: false
    width: 280
    height: 36
    radius: VLRadius.md
    color: VLColor.surfaceRaised
    border.color: VLColor.hairline

    function perform(action) {
        if (action === 1) open()
        else if (action === 2) find(false, target.selectionEnd)
        else if (action === 3) find(true, target.selectionStart)
    }
    function open() {
        visible = true
        field.forceActiveFocus()
        field.selectAll()
    }
    function close() {
        visible = false
        target.forceActiveFocus()
    }
    function find(backwards, from) {
        const at = textSearch.findIn(target.text, field.text, from, backwards)
        if (at >= 0) target.select(at, at + field.text.length)
    }

    TextSearch { id: textSearch }

    VLTextField {
        id: field
        objectName: "findField"
        anchors.fill: parent
        anchors.margins: 4
        placeholderText: "Find"
        // Each change searches again from the start of the current match.
        onTextEdited: bar.find(false, bar.target.selectionStart)
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Escape) bar.close()
            else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.matches(StandardKey.FindNext))
                bar.perform(2)
            else if (event.matches(StandardKey.FindPrevious)) bar.perform(3)
            else return
            event.accepted = true
        }
    }
}
