#pragma once

// The two editors the editor benchmarks compare on the same text: the
// application's Markdown text view, and a plain TextEdit in a Flickable of
// the same size and font.
constexpr const char* styledEditor = R"(
import QtQuick
import Vellora.Product
MarkdownTextView { width: 760; height: 560 }
)";
constexpr const char* plainEditor = R"(
import QtQuick
Flickable {
    property alias textEdit: edit
    width: 760; height: 560
    contentHeight: edit.height
    TextEdit { id: edit; x: 40; width: 680; textFormat: TextEdit.PlainText; wrapMode: TextEdit.Wrap; font.pixelSize: 15 }
}
)";
