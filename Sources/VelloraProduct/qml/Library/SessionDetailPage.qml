import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// One session of this computer: the header, the failure and session
// banners, its details, the notes it produced, its change history and its
// transcript; back, retry and delete. "Session not found" without one.
Rectangle {
    id: page
    objectName: "sessionDetailPage"

    property NotesWindowView window: null
    property alias state: pageState
    readonly property sessionBannerFace banner: pageState.banner
    readonly property sessionBadgeFace badge: pageState.badge

    color: VLColor.canvas

    SessionDetailState {
        id: pageState
        window: page.window
    }

    Shortcut {
        sequence: "Ctrl+["
        onActivated: pageState.back()
    }

    function tone(name) {
        switch (name) {
        case "success": return VLTone.Success
        case "warning": return VLTone.Warning
        case "danger": return VLTone.Danger
        default: return VLTone.Neutral
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar's items of this page.
        RowLayout {
            objectName: "sessionDetailToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 4
            VLToolbarButton {
                objectName: "sessionBack"
                title: "Back to Sessions"
                symbol: "chevron.left"
                onClicked: pageState.back()
            }
            Item { Layout.fillWidth: true }
            VLToolbarButton {
                objectName: "sessionDelete"
                title: "Delete Session"
                symbol: "trash"
                enabled: pageState.deleteEnabled
                onClicked: pageState.confirmingDelete = true
            }
        }

        ScrollView {
            id: scroller
            objectName: "sessionDetailScroll"
            visible: pageState.hasSession
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            VLPage {
                width: scroller.availableWidth
                pageWidth: 680

                // Header. Its parts sit in a positioner, not in layouts: the
                // title wraps, so its height follows the width a layout gives
                // it, and a nested layout that gives the width while it is
                // arranging keeps the title's former height for the line
                // under it, which then stands over the banner below.
                Column {
                    id: header
                    Layout.fillWidth: true
                    spacing: 4
                    Item {
                        id: titleRow
                        // A positioner skips a child with no width: the row takes
                        // its own width until the column has one from the layout.
                        width: header.width > 0 ? header.width : implicitWidth
                        implicitWidth: titleText.implicitWidth + (badge.visible ? badge.implicitWidth + 8 : 0)
                        height: Math.max(titleText.height, badge.visible ? badge.y + badge.height : 0)
                        TextEdit {
                            id: titleText
                            objectName: "sessionTitle"
                            textFormat: TextEdit.PlainText
                            width: titleRow.width - (badge.visible ? badge.width + 8 : 0)
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            text: pageState.title
                            font: VLFont.pageTitle
                            color: VLColor.text
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        // On the title's first line, at the top: a row centred
                        // on a wrapped title's first, narrow layout would keep
                        // the badge far below once the title fits one line.
                        FontMetrics {
                            id: titleMetrics
                            font: VLFont.pageTitle
                        }
                        VLBadge {
                            id: badge
                            objectName: "sessionBadge"
                            anchors.right: parent.right
                            y: Math.max(0, (titleMetrics.height - implicitHeight) / 2)
                            visible: page.badge.shown
                            text: page.badge.text
                            symbol: page.badge.symbol
                            tone: page.tone(page.badge.tone)
                        }
                    }
                    VLCaptionText {
                        objectName: "sessionHeaderLine"
                        textFormat: Text.PlainText
                        width: header.width > 0 ? header.width : implicitWidth
                        wrapMode: Text.Wrap
                        text: pageState.headerLine
                        font: VLFont.callout
                        color: VLColor.textSecondary
                    }
                }

                VLBanner {
                    objectName: "sessionFailure"
                    visible: pageState.message !== ""
                    Layout.fillWidth: true
                    tone: VLTone.Warning
                    symbol: "exclamationmark.triangle"
                    message: pageState.message
                }

                VLBanner {
                    objectName: "sessionBanner"
                    visible: page.banner.shown
                    Layout.fillWidth: true
                    tone: page.tone(page.banner.tone)
                    symbol: page.banner.symbol
                    title: page.banner.title
                    message: page.banner.message
                    VLSpinner {
                        visible: page.banner.action === "progress"
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    VLButton {
                        objectName: "sessionBannerButton"
                        visible: page.banner.action !== "progress" && page.banner.button !== ""
                        text: page.banner.button
                        size: VLButtonSize.Small
                        kind: page.banner.action === "retry" ? VLButtonKind.Primary : VLButtonKind.Secondary
                        enabled: page.banner.action !== "retry" || pageState.retryEnabled
                        onClicked: pageState.bannerAction()
                    }
                }

                VLFormSection {
                    objectName: "sessionDetails"
                    Layout.fillWidth: true
                    title: "Details"
                    VLRows {
                        Layout.fillWidth: true
                        model: pageState.details
                        delegate: VLFormRow {
                            required property sessionDetailRow modelData
                            objectName: "detail:" + modelData.title
                            title: modelData.title
                            value: modelData.value
                        }
                    }
                }

                VLFormSection {
                    objectName: "sessionProduced"
                    Layout.fillWidth: true
                    title: pageState.producedTitle
                    VLStatusText {
                        objectName: "sessionProducedEmpty"
                        visible: pageState.produced.length === 0
                        Layout.fillWidth: true
                        Layout.margins: 12
                        wrapMode: Text.Wrap
                        text: pageState.producedEmpty
                        font: VLFont.body
                        color: VLColor.textSecondary
                    }
                    VLRows {
                        Layout.fillWidth: true
                        model: pageState.produced
                        delegate: VLFormRow {
                            required property sessionProducedRow modelData
                            objectName: "produced:" + modelData.id
                            title: modelData.title
                            detail: modelData.detail
                            VLButton {
                                objectName: "openNote:" + modelData.id
                                text: "Open Note"
                                size: VLButtonSize.Small
                                onClicked: pageState.openNote(modelData.id)
                            }
                        }
                    }
                }

                VLFormSection {
                    objectName: "sessionActivity"
                    visible: pageState.history.length > 0
                    Layout.fillWidth: true
                    title: "Activity"
                    footer: pageState.activityFooter
                    // The change rows: Undo and Source act on this page.
                    // Each row keeps 12 around it, as the section's margins did.
                    VLRows {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 24
                        model: pageState.changeRows
                        delegate: OrganizationChangeRow {
                            onOpenNote: function(noteID) { pageState.openNote(noteID) }
                            onShowSource: pageState.showSource(modelData.sequence)
                            onUndo: pageState.undoChange(modelData.sequence)
                        }
                    }
                    VLLinkButton {
                        objectName: "loadEarlierChanges"
                        visible: pageState.moreHistory
                        Layout.margins: 12
                        text: "Load Earlier Changes"
                        onClicked: pageState.loadEarlierHistory()
                    }
                }

                // Transcript
                ColumnLayout {
                    objectName: "sessionTranscript"
                    Layout.fillWidth: true
                    spacing: 12
                    VLHeadingText {
                        text: "Original transcript"
                        font: VLFont.headline
                        color: VLColor.text
                    }
                    VLBodyText {
                        objectName: "transcriptEmpty"
                        visible: pageState.transcriptEmpty !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: pageState.transcriptEmpty
                        font: VLFont.body
                        color: VLColor.textSecondary
                    }
                    TextEdit {
                        objectName: "recordingTranscript"
                        textFormat: TextEdit.PlainText
                        visible: !pageState.isTalk && pageState.recordingText !== ""
                        Layout.fillWidth: true
                        readOnly: true
                        // Read-only text: heard as text, never an edit field.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: pageState.recordingText
                        font: VLFont.reading
                        color: VLColor.text
                    }
                    VLRows {
                        Layout.fillWidth: true
                        spacing: 12
                        model: pageState.isTalk ? pageState.blocks : []
                        delegate: VLTranscriptBlock {
                            required property transcriptBlockRow modelData
                            speaker: modelData.speaker
                            text: modelData.text
                        }
                    }
                    VLLinkButton {
                        objectName: "loadMoreItems"
                        visible: pageState.moreItems
                        text: "Load More"
                        onClicked: pageState.loadItems()
                    }
                }
            }
        }

        VLCenteredPage {
            objectName: "sessionNotFound"
            visible: pageState.loaded && !pageState.hasSession
            Layout.fillWidth: true
            Layout.fillHeight: true
            VLEmptyState {
                objectName: "sessionNotFoundState"
                symbol: "clock.arrow.circlepath"
                title: "Session not found"
                message: pageState.emptyMessage
                VLButton {
                    objectName: "notFoundBack"
                    text: "Back to Sessions"
                    onClicked: pageState.back()
                }
            }
        }
        Item {
            visible: !pageState.loaded
            Layout.fillHeight: true
        }
    }

    SheetFrame {
        id: confirmation
        objectName: "deleteConfirmation"
        visible: pageState.confirmingDelete
        width: 400
        title: deleteQuestion.text

        Shortcut {
            sequence: "Escape"
            enabled: confirmation.visible
            onActivated: pageState.confirmingDelete = false
        }
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: confirmation.visible
            onActivated: pageState.deleteSession()
        }

        contentItem: ColumnLayout {
            spacing: 16
            ColumnLayout {
                spacing: 4
                VLHeadingText {
                    id: deleteQuestion
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Delete this session?"
                    font: VLFont.headline
                    color: VLColor.text
                }
                VLBodyText {
                    id: deleteMessage
                    objectName: "deleteMessage"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Its transcript and any audio kept on this computer are removed. Notes it created or changed are kept, and their changes stay in each note\u2019s history."
                    font: VLFont.body
                    color: VLColor.textSecondary
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                VLButton {
                    objectName: "cancelDelete"
                    text: "Cancel"
                    kind: VLButtonKind.Ghost
                    onClicked: pageState.confirmingDelete = false
                }
                VLButton {
                    objectName: "confirmDelete"
                    text: "Delete Session"
                    kind: VLButtonKind.Destructive
                    onClicked: pageState.deleteSession()
                }
            }
        }
    }

    // The transcript a change was made from.
    // A dialog to a screen reader, named by the title of the sheet it shows.
    Dialog {
        id: sourceSheet
        objectName: "sessionSourceSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        header: null
        footer: null
        title: contentItem && contentItem.item ? contentItem.item.sheetTitle : ""
        visible: pageState.source !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: pageState.closeSource()
        Overlay.modal: Rectangle {
            color: VLColor.scrim
        }
        background: Rectangle {
            radius: VLRadius.lg
            color: VLColor.surfaceRaised
        }
        contentItem: Loader {
            active: pageState.source !== null
            sourceComponent: VoiceOrganizationSourceView {
                source: pageState.source
                onDismiss: sourceSheet.close()
            }
        }
    }
}
