import QtQuick
import QtQuick.Controls
import Vellora.Design
import Vellora.Product

// The Markdown body: a plain-text TextEdit in a scrolled reading column,
// styled as it is typed, with its own per-note undo history and a find bar.
// Text goes to `edited` only when it differs from `text`, and comes back
// only when it differs and no input method is composing. Given a `page`, the
// view shows that page's note instead, and the text goes between the two in
// C++ (see MarkdownTextController.page).
Item {
    id: view

    property string text: ""
    property string noteID: ""
    property bool editable: true
    property real fontSize: 15
    property real column: 680
    property real margin: 32
    property string accessibleName: "Note text"
    property alias textEdit: edit
    property alias controller: controller
    property alias flickable: flick
    property alias page: controller.page

    signal edited(string text)

    // The TextEdit takes text only once it is complete.
    property alias ready: controller.ready

    function sync() {
        if (controller.page !== null) return
        controller.source = view.text
        if (!ready || edit.inputMethodComposing || controller.showsSource()) return
        controller.replace(view.text, edit.cursorPosition)
    }

    onTextChanged: sync()
    onNoteIDChanged: {
        if (controller.page !== null) return
        controller.noteID = noteID
        toTop()
        sync()
    }
    // Another note opens at its top, its caret there too.
    function toTop() {
        if (controller.windowed) controller.showAround(0)
        edit.cursorPosition = 0
        flick.contentY = 0
    }
    // A long text shows a window of itself (see MarkdownTextController):
    // scrolled near an edge of the window with more text beyond, the window
    // moves there, and the character at the top of the view keeps its place
    // on the screen.
    property bool moving: false
    property real caretOffset: 0
    function followScroll() {
        if (!controller.windowed || edit.inputMethodComposing || moving) return
        const top = flick.contentY - edit.y
        const nearStart = controller.windowFrom > 0 && top < flick.height
        const nearEnd = controller.windowAfter > 0 && top + 2 * flick.height > edit.contentHeight
        if (!nearStart && !nearEnd) return
        const inside = top >= 0 && top < edit.contentHeight
        const at = inside ? controller.windowFrom + edit.positionAt(0, top)
                          : controller.positionAtHeight(flick.contentY, edit.contentHeight)
        const offset = inside ? edit.positionToRectangle(at - controller.windowFrom).y - top : 0
        moving = true
        const shown = controller.showAround(at)
        flick.contentY = Math.max(0, Math.min(edit.y + edit.positionToRectangle(shown).y - offset,
                                              flick.contentHeight - flick.height))
        moving = false
    }
    Component.onCompleted: {
        if (controller.page === null) controller.noteID = noteID
        ready = true
        sync()
    }

    // Told of real edits only, never of styling: reading the text out per
    // change would cost the whole text for every styled block. It emits
    // `edited` itself, when an edit leaves other text than `text`.
    MarkdownTextController {
        id: controller
        announcer: view
        document: edit.textDocument
        bodySize: view.fontSize
        composing: edit.inputMethodComposing
        textColor: VLColor.text
        secondaryColor: VLColor.textSecondary
        markerColor: VLColor.textTertiary
        codeBackground: VLColor.fillSecondary
        onNoteOpened: {
            // The view outlives its note: the next one opens without the
            // last one's search.
            findBar.dismiss()
            view.toTop()
        }
        onWindowMoving: if (!view.moving) view.caretOffset = edit.y + edit.cursorRectangle.y - flick.contentY
        onWindowMoved: {
            if (view.moving) return
            flick.contentY = Math.max(0, Math.min(edit.y + edit.cursorRectangle.y - view.caretOffset,
                                                  flick.contentHeight - flick.height))
        }
    }

    Flickable {
        id: flick
        objectName: "noteScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: controller.heightBefore + edit.height + controller.heightAfter
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: NoteScrollBar {}
        onContentYChanged: if (controller.windowed && !view.moving) Qt.callLater(view.followScroll)

        TextEdit {
            id: edit
            objectName: "noteBody"
            // The reading column: at most `column` wide with `margin` kept
            // on each side, centred, on whole device pixels.
            readonly property real columnWidth: Math.max(0, Math.min(view.column, flick.width - 2 * view.margin))
            x: Math.round((flick.width - columnWidth) / 2 * Screen.devicePixelRatio) / Screen.devicePixelRatio
            y: controller.heightBefore
            width: columnWidth
            height: Math.max(implicitHeight, flick.height)
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: !view.editable
            selectByMouse: true
            persistentSelection: true
            font.pixelSize: Math.round(controller.bodySize)  // as the styler rounds it
            color: VLColor.text
            selectionColor: VLColor.accent
            // The accent is dark in the light appearances and bright in the
            // dark ones: selected text takes the ink that reads on it.
            selectedTextColor: VLColor.accent.hslLightness > 0.5 ? VLColor.textOnAccent : "#ffffff"
            Accessible.name: view.accessibleName
            Accessible.role: Accessible.EditableText
            // The Edit menu's items reach the text through the controller,
            // as the keys do: a long note's window is not all of it.
            readonly property QtObject editResponder: controller

            onCursorRectangleChanged: {
                if (view.moving) return
                const top = y + cursorRectangle.y
                if (top < flick.contentY) flick.contentY = top
                else if (top + cursorRectangle.height > flick.contentY + flick.height)
                    flick.contentY = top + cursorRectangle.height - flick.height
            }
            Keys.onPressed: function(event) {
                if (event.matches(StandardKey.Undo)) {
                    const at = controller.undo()
                    if (at >= 0) edit.cursorPosition = at
                    event.accepted = true
                } else if (event.matches(StandardKey.Redo)
                           || (event.key === Qt.Key_Z && event.modifiers === (Qt.ControlModifier | Qt.ShiftModifier))) {
                    const at = controller.redo()
                    if (at >= 0) edit.cursorPosition = at
                    event.accepted = true
                } else if (event.matches(StandardKey.Paste)) {
                    if (!edit.readOnly) {
                        const at = controller.paste(edit.selectionStart, edit.selectionEnd)
                        if (at >= 0) edit.cursorPosition = at
                    }
                    event.accepted = true
                } else if (event.matches(StandardKey.Find)) {
                    findBar.perform(1)
                    event.accepted = true
                } else if (event.key === Qt.Key_F3) {
                    findBar.perform((event.modifiers & Qt.ShiftModifier) ? 3 : 2)
                    event.accepted = true
                } else if (event.matches(StandardKey.FindNext)) {
                    findBar.perform(2)
                    event.accepted = true
                } else if (event.matches(StandardKey.FindPrevious)) {
                    findBar.perform(3)
                    event.accepted = true
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                    controller.breakTyping()
                }
            }
            onCursorPositionChanged: if (!activeFocus) controller.breakTyping()
        }
    }

    FindBar {
        id: findBar
        objectName: "findBar"
        target: edit
        controller: controller
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
    }

    // Edit › Find…, Find Next and Find Previous reach the focused text view
    // here (1 shows the find bar, 2 and 3 step through the matches).
    function performFindPanelAction(action) { findBar.perform(action) }
}
