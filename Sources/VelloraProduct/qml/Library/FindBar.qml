import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// A text view's find bar: searches as one types and says where the match
// stands ("2 of 5") or that there is none. Return, F3 and Ctrl+G step to the
// next match, with Shift to the previous one; Escape closes it, lets go of
// the match and gives the keyboard back to the text. `perform` takes the
// find actions of the Edit menu: 1 shows the bar, 2 finds the next match, 3
// the previous.
Rectangle {
    id: bar

    required property Item target
    // The controller of a target that may show a window of its text: the
    // search then goes over the whole text.
    property MarkdownTextController controller: null
    // The FindStatus of the last search: {text, noMatch}.
    property var status: ({ text: "", noMatch: false })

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
        // The match was the search's selection, not the user's: the caret
        // stays at its end.
        target.deselect()
        target.forceActiveFocus()
    }
    // Closed as the text changes hands: the keyboard stays where it is.
    function dismiss() {
        visible = false
        field.text = ""
        status = { text: "", noMatch: false }
    }
    function find(backwards, from) {
        const whole = controller !== null && controller.windowed
        const text = whole ? controller.plainText() : target.text
        const at = textSearch.findIn(text, field.text, whole ? controller.windowFrom + from : from, backwards)
        if (at >= 0 && whole) controller.selectInText(at, at + field.text.length)
        else if (at >= 0) target.select(at, at + field.text.length)
        else target.cursorPosition = target.selectionStart
        status = textSearch.status(text, field.text, at)
    }

    TextSearch { id: textSearch }

    VLTextField {
        id: field
        objectName: "findField"
        anchors.fill: parent
        anchors.margins: 4
        rightPadding: 12 + (count.visible ? count.implicitWidth + 8 : 0)
        placeholderText: "Find"
        invalid: bar.status.noMatch
        // Each change searches again from the start of the current match.
        onTextEdited: bar.find(false, bar.target.selectionStart)
        Keys.onPressed: function(event) {
            const previous = (event.modifiers & Qt.ShiftModifier) !== 0
            if (event.key === Qt.Key_Escape) bar.close()
            else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_F3)
                bar.perform(previous ? 3 : 2)
            else if (event.matches(StandardKey.FindNext)) bar.perform(2)
            else if (event.matches(StandardKey.FindPrevious)) bar.perform(3)
            else return
            event.accepted = true
        }

        VLStatusText {
            id: count
            objectName: "findStatus"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: bar.status.text
            font: VLFont.callout
            color: bar.status.noMatch ? VLColor.danger : VLColor.textSecondary
        }
    }
}
