import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// One note: its banners, the title field, the meta row (save state, Save
// Now, labels), the Markdown body and, in the library on this computer,
// the place of the note's talk history. Nothing shows without a draft.
Rectangle {
    id: page
    objectName: "editorPage"

    property NotesWindowView window: null
    property alias state: pageState
    // Whether the note's talk history opens expanded.
    property bool historyExpanded: false
    readonly property var badge: pageState.badge

    color: VLColor.canvas

    EditorPageState {
        id: pageState
        notes: page.window !== null ? page.window.notes : null
        // Where a click in the body puts it: a new note is typed into at once.
        onBodyFocusWanted: body.textEdit.forceActiveFocus()
    }

    Shortcut {
        sequence: "Ctrl+["
        enabled: pageState.hasDraft
        onActivated: pageState.back()
    }

    ColumnLayout {
        visible: pageState.hasDraft
        anchors.fill: parent
        spacing: 0

        // The toolbar's items of this page.
        RowLayout {
            objectName: "editorToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 4
            VLToolbarButton {
                objectName: "backButton"
                title: "Back to " + pageState.backTitle
                symbol: "chevron.left"
                onClicked: pageState.back()
            }
            Item { Layout.fillWidth: true }
            WorkspaceTalkButton {
                id: talkButton
                visible: !pageState.inTrash && (!pageState.showsHistory || talkButton.fixed)
                window: page.window
            }
            VLToolbarButton {
                objectName: "assistantButton"
                visible: !pageState.inTrash && pageState.showsHistory
                title: pageState.assistantTitle
                symbol: "sparkle"
                enabled: pageState.assistantAvailable
                onClicked: if (page.window !== null) page.window.showAssistant()
            }
            VLToolbarButton {
                objectName: "pinButton"
                visible: !pageState.inTrash
                title: pageState.pinned ? "Unpin Note" : "Pin Note"
                symbol: pageState.pinned ? "pin.slash" : "pin"
                onClicked: pageState.togglePin()
            }
            VLToolbarButton {
                objectName: "trashButton"
                title: pageState.inTrash ? "Restore Note" : "Move to Trash"
                symbol: pageState.inTrash ? "arrow.uturn.backward" : "trash"
                onClicked: pageState.trashOrRestore()
            }
        }

        // The header in the reading column.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 680
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 24
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            // A positioner, not a layout: the banners come and go while the
            // window may be resized, and a layout keeps a destroyed child
            // until it is next polished.
            Column {
                id: editorBanners
                objectName: "editorBanners"
                Layout.fillWidth: true
                Layout.bottomMargin: pageState.banners.length > 0 ? 16 : 0
                spacing: 8
                Repeater {
                    model: pageState.banners
                    VLBanner {
                        required property var modelData
                        objectName: "editorBanner:" + modelData.actionName
                        width: editorBanners.width
                        tone: modelData.tone === "danger" ? VLTone.Danger
                              : modelData.tone === "warning" ? VLTone.Warning : VLTone.Neutral
                        symbol: modelData.symbol
                        title: modelData.title
                        message: modelData.message
                        VLButton {
                            objectName: "editorBannerButton:" + modelData.actionName
                            visible: modelData.button !== ""
                            text: modelData.button
                            size: VLButtonSize.Small
                            onClicked: pageState.bannerAction(modelData.action)
                        }
                    }
                }
            }
            TextArea {
                id: titleField
                objectName: "noteTitle"
                Layout.fillWidth: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                placeholderText: "Title"
                placeholderTextColor: VLColor.textTertiary
                font: VLFont.noteTitle
                color: VLColor.text
                background: null
                padding: 0
                leftPadding: 0
                leftInset: 0
                enabled: !pageState.readOnly
                Accessible.name: "Note title"
                text: pageState.title
                // The title is one line: a pasted break becomes a space
                // when the edit comes back, and Return adds none.
                onTextChanged: {
                    if (text === pageState.title) return
                    // The caret stays after what was pasted or typed.
                    const caret = pageState.oneLine(text.slice(0, cursorPosition)).length
                    pageState.edit(NoteField.Title, text)
                    if (text === pageState.title) cursorPosition = Math.min(caret, length)
                }
                Keys.onReturnPressed: function(event) { event.accepted = true }
                Keys.onEnterPressed: function(event) { event.accepted = true }
                // Tab moves on to the body, as in a form, instead of typing a tab.
                Keys.onTabPressed: function(event) {
                    event.accepted = true
                    body.textEdit.forceActiveFocus(Qt.TabFocusReason)
                }
                // A new note's "Untitled" is selected the first time the field
                // takes the keyboard, so that typing replaces it; after the
                // click that gave the focus has placed the caret.
                onActiveFocusChanged: {
                    if (activeFocus && pageState.titleFocused()) Qt.callLater(titleField.selectAll)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                VLSymbol {
                    visible: page.badge.symbol !== undefined && page.badge.symbol !== ""
                    name: page.badge.symbol
                    size: 12
                    color: badgeText.color
                }
                VLStatusText {
                    id: badgeText
                    objectName: "saveState"
                    text: page.badge.text
                    alert: page.badge.kind === "notSaved"
                    font: VLFont.callout
                    color: page.badge.kind === "conflict" ? VLColor.warning
                           : page.badge.kind === "notSaved" ? VLColor.danger : VLColor.textMuted
                }
                VLLinkButton {
                    objectName: "saveNow"
                    visible: pageState.showsSaveNow
                    text: "Save Now"
                    font: VLFont.callout
                    onClicked: pageState.saveNow()
                }
                VLCaptionText {
                    text: "\u00B7"
                    font: VLFont.callout
                    color: VLColor.textTertiary
                }
                VLSymbol {
                    name: "number"
                    size: 10
                    color: VLColor.textMuted
                    Accessible.ignored: true
                }
                TextField {
                    id: labelsField
                    objectName: "noteLabels"
                    Layout.fillWidth: true
                    placeholderText: "Add labels, separated by commas"
                    placeholderTextColor: VLColor.textTertiary
                    font: VLFont.callout
                    color: VLColor.textMuted
                    background: null
                    padding: 0
                    enabled: !pageState.readOnly
                    Accessible.name: "Labels, separated by commas"
                    onTextEdited: pageState.edit(NoteField.Labels, text)
                    // The note the field was focused for: another note's
                    // labels show at once.
                    property string focusNote: ""
                    onActiveFocusChanged: focusNote = activeFocus ? pageState.noteID : ""
                    // While the field is edited it keeps the text as typed (a
                    // trailing comma or space is the start of the next label);
                    // the saved form comes back when it loses focus.
                    Binding on text {
                        value: pageState.labelsText
                        when: !labelsField.activeFocus || labelsField.focusNote !== pageState.noteID
                        restoreMode: Binding.RestoreNone
                    }
                }
            }
        }

        MarkdownTextView {
            id: body
            objectName: "markdownView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 120
            Layout.preferredHeight: 400
            Layout.topMargin: 24
            page: pageState
            editable: !pageState.readOnly
            fontSize: pageState.bodySize
            column: 680
            margin: 32
            accessibleName: "Note text"
        }

        NoteTalkHistory {
            objectName: "noteTalkHistory"
            Layout.fillWidth: true
            Layout.maximumWidth: 680
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.bottomMargin: visible ? 16 : 0
            Layout.alignment: Qt.AlignHCenter
            visible: pageState.showsHistory && history.shown
            notes: pageState.showsHistory && page.window !== null ? page.window.notes : null
            noteID: pageState.noteID
            expanded: page.historyExpanded
        }
    }
}
