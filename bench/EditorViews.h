#pragma once

// The two editors the editor benchmarks compare on the same text: the
// application's Markdown text view, and a plain TextEdit in a Flickable of
// the same size and font. Both keep the caret in sight, as an editor must:
// a keystroke below the visible part would leave its frame with nothing to
// redraw.
constexpr const char* styledEditor = R"(
import QtQuick
import Vellora.Product
MarkdownTextView { width: 760; height: 560 }
)";
constexpr const char* plainEditor = R"(
import QtQuick
Flickable {
    id: flick
    property alias textEdit: edit
    width: 760; height: 560
    contentHeight: edit.height
    TextEdit {
        id: edit
        x: 40; width: 680; textFormat: TextEdit.PlainText; wrapMode: TextEdit.Wrap; font.pixelSize: 15
        onCursorRectangleChanged: {
            if (cursorRectangle.y < flick.contentY) flick.contentY = cursorRectangle.y
            else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
        }
    }
}
)";
