import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vellora.Design
import Vellora.Product

// The acknowledgements window: header, the verified notices (searchable,
// read-only) or the missing-notices display, and the footer with the web
// page and the date-and-version line.
Window {
    id: window

    property AcknowledgementsContent content
    signal openWebPage()

    title: "Acknowledgements"
    width: 760
    height: 640
    minimumWidth: 560
    minimumHeight: 400
    color: VLColor.canvas

    readonly property Item noticesText: notices.item ? notices.item.textArea : null

    function focusNotices() {
        if (noticesText) noticesText.forceActiveFocus()
    }

    function find(action) {
        if (!noticesText) return
        if (action === 1) {
            findBar.visible = true
            findField.forceActiveFocus()
            findField.selectAll()
            return
        }
        const area = noticesText
        const from = action === 2 ? area.selectionEnd : area.selectionStart
        const at = window.content.findIn(findField.text, from, action === 3)
        if (at >= 0) area.select(at, at + findField.text.length)
    }

    Shortcut { sequences: [StandardKey.Cancel]; onActivated: window.close() }
    Shortcut { sequences: [StandardKey.Close]; onActivated: window.close() }
    Shortcut { sequence: "Ctrl+F"; enabled: window.noticesText !== null; onActivated: window.find(1) }
    Shortcut { sequence: "Ctrl+G"; enabled: window.noticesText !== null; onActivated: window.find(2) }
    Shortcut { sequence: "Shift+Ctrl+G"; enabled: window.noticesText !== null; onActivated: window.find(3) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 12
            spacing: 4
            VLHeadingText {
                text: "Third-party notices"
                font: VLFont.pageTitle
                color: VLColor.text
            }
            VLCaptionText {
                Layout.fillWidth: true
                text: "Vellora includes open-source software. These are its complete notices, exactly as they ship with this version."
                font: VLFont.callout
                color: VLColor.textSecondary
                wrapMode: Text.Wrap
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VLColor.separator }

        RowLayout {
            id: findBar
            objectName: "findBar"
            visible: false
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            // The design system's field: it follows the appearance.
            VLTextField {
                id: findField
                objectName: "findField"
                Layout.fillWidth: true
                placeholderText: "Find in notices"
                Accessible.name: "Find in notices"
                // Incremental: each change searches from the current match.
                onTextChanged: {
                    if (!window.noticesText) return
                    const at = window.content.findIn(text, window.noticesText.selectionStart, false)
                    if (at >= 0) window.noticesText.select(at, at + text.length)
                }
                Keys.onReturnPressed: window.find(2)
            }
        }

        Loader {
            id: notices
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: window.content && window.content.hasDocument ? noticesComponent : missingComponent
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VLColor.separator }

        Rectangle {
            id: footer
            objectName: "footer"
            Layout.fillWidth: true
            implicitHeight: footerLayout.implicitHeight + 24
            color: VLColor.surfaceSunken

            readonly property bool stacked: link.implicitWidth + 16 + line.implicitWidth > width - 48

            GridLayout {
                id: footerLayout
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                flow: footer.stacked ? GridLayout.TopToBottom : GridLayout.LeftToRight
                rows: footer.stacked ? 2 : 1
                columnSpacing: 16
                rowSpacing: 4

                VLLinkButton {
                    id: link
                    objectName: "webLink"
                    text: "vellora.app/acknowledgements ↗"
                    Accessible.role: Accessible.Link
                    Accessible.name: "vellora.app/acknowledgements, opens in your browser"
                    onClicked: window.openWebPage()
                    VLToolTip {
                        visible: link.hovered
                        text: "Opens the same notices in your browser"
                    }
                }
                Item { Layout.fillWidth: true; visible: !footer.stacked; implicitWidth: 16 }
                VLCaptionText {
                    id: line
                    objectName: "lastUpdatedLine"
                    text: window.content ? window.content.lastUpdated : "Vellora"
                    font: VLFont.meta
                    color: VLColor.textMuted
                }
            }
        }
    }

    Component {
        id: noticesComponent
        ScrollView {
            id: scroller
            objectName: "noticesScroller"
            property alias textArea: area
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            TextArea {
                id: area
                objectName: "noticesText"
                text: window.content.text
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                persistentSelection: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                leftPadding: 24
                rightPadding: 24
                topPadding: 16
                bottomPadding: 16
                font.family: "monospace"
                font.pixelSize: 12
                color: VLColor.text
                background: null
                Accessible.role: Accessible.EditableText
                Accessible.name: "Third-party notices"
                // The text view takes keys before the window's shortcuts: Esc
                // and the find keys are passed on here.
                Keys.onPressed: (event) => {
                    event.accepted = false
                    const mods = event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)
                    if (event.key === Qt.Key_Escape && mods === Qt.NoModifier) {
                        window.close()
                        event.accepted = true
                        return
                    }
                    const findAction = event.key === Qt.Key_F && mods === Qt.ControlModifier ? 1
                                     : event.key === Qt.Key_G && mods === Qt.ControlModifier ? 2
                                     : event.key === Qt.Key_G && mods === (Qt.ControlModifier | Qt.ShiftModifier) ? 3 : 0
                    if (findAction !== 0) {
                        window.find(findAction)
                        event.accepted = true
                        return
                    }
                    if (event.key !== Qt.Key_Space) return
                    const flick = scroller.contentItem
                    const page = scroller.height
                    if (mods === Qt.NoModifier) {
                        flick.contentY = Math.min(flick.contentY + page, Math.max(0, flick.contentHeight - flick.height))
                        event.accepted = true
                    } else if (mods === Qt.ShiftModifier) {
                        flick.contentY = Math.max(0, flick.contentY - page)
                        event.accepted = true
                    }
                }
                Component.onCompleted: forceActiveFocus()
            }
        }
    }

    Component {
        id: missingComponent
        Item {
            property Item textArea: null
            VLEmptyState {
                objectName: "noticesMissing"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                symbol: "doc.questionmark"
                title: "Notices missing"
                message: window.content ? window.content.missingMessage : ""
            }
        }
    }
}
