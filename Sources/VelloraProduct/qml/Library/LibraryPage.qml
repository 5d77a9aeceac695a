import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The library sections' page: the toolbar (search, New Note, the filter
// menu), the warning banner, and the note list in its pinned and other
// groups or the empty state of why it is empty.
Rectangle {
    id: page
    objectName: "libraryPage"

    property NotesWindowView window: null
    property alias state: pageState
    readonly property libraryBannerFace banner: pageState.banner
    readonly property libraryEmptyFace empty: pageState.empty

    color: VLColor.canvas

    LibraryPageState {
        id: pageState
        notes: page.window !== null ? page.window.notes : null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar's items of this page.
        RowLayout {
            objectName: "libraryToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.leftMargin: 16
            Layout.rightMargin: 12
            spacing: 8

            VLCaptionText {
                objectName: "librarySubtitle"
                text: pageState.subtitle
                visible: text !== ""
                font: VLFont.callout
                color: VLColor.textSecondary
            }
            Item { Layout.fillWidth: true }
            VLTextField {
                id: searchField
                objectName: "librarySearch"
                Layout.preferredWidth: 220
                placeholderText: "Search"
                text: pageState.search
                onTextEdited: pageState.search = text
            }
            VLToolbarButton {
                objectName: "newNoteButton"
                title: "New Note"
                symbol: "square.and.pencil"
                enabled: pageState.newNoteEnabled
                onClicked: pageState.newNote()
            }
            VLToolbarButton {
                id: filterButton
                objectName: "filterButton"
                title: "Filter"
                symbol: pageState.inTrash ? "line.3.horizontal.decrease.circle.fill" : "line.3.horizontal.decrease.circle"
                palette.buttonText: pageState.inTrash ? VLColor.accent : VLColor.text
                help: "Show all notes or Trash"
                onClicked: filterMenu.open()

                VLMenu {
                    id: filterMenu
                    objectName: "filterMenu"
                    y: filterButton.height
                    VLChoiceMenuItem {
                        objectName: "filterAllNotes"
                        text: "All Notes"
                        chosen: !pageState.inTrash
                        onTriggered: pageState.show("notes")
                    }
                    VLChoiceMenuItem {
                        objectName: "filterTrash"
                        text: "Trash"
                        chosen: pageState.inTrash
                        onTriggered: pageState.show("trash")
                    }
                    MenuSeparator {}
                    VLCommandMenuItem {
                        objectName: "filterRefresh"
                        text: "Refresh"
                        enabled: pageState.refreshEnabled
                        onTriggered: pageState.refresh()
                    }
                }
            }
        }

        VLBanner {
            objectName: "libraryBanner"
            visible: page.banner.shown
            Layout.fillWidth: true
            Layout.maximumWidth: 760
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            tone: page.banner.success ? VLTone.Success : VLTone.Warning
            symbol: page.banner.success ? "checkmark.circle" : "exclamationmark.triangle"
            title: page.banner.title
            message: page.banner.message
            VLButton {
                objectName: "libraryBannerButton"
                visible: page.banner.button !== ""
                text: page.banner.button
                size: VLButtonSize.Small
                enabled: page.banner.enabled
                onClicked: pageState.bannerAction()
            }
        }

        ListView {
            id: list
            objectName: "noteList"
            visible: pageState.showsList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: pageState.list
            // A search or another section shows its rows from the top, the
            // top margin included, once the view has taken the new rows.
            Connections {
                target: list.model
                function onAnotherListShown() {
                    list.forceLayout()
                    list.contentY = list.originY - list.topMargin
                }
            }
            // Rows are made for what the list shows, and a row that leaves
            // it is kept for the next one that comes (a search key, another
            // section): no row is made ahead below the viewport.
            reuseItems: true
            // Rows kept for reuse belong to the list they were made for: one
            // taken up for another list's first row keeps what it showed
            // (the view does not hand it the new list's values), so they go
            // with the list. Setting reuseItems false empties the pool.
            onModelChanged: {
                reuseItems = false
                reuseItems = true
            }
            cacheBuffer: 0
            // The list has no current row to show: a highlight that followed
            // it (an empty item the view makes when none is given) glides
            // after every change of the rows above it, and the window draws
            // each step of that glide although nothing visible moves.
            highlightFollowsCurrentItem: false
            topMargin: 12
            bottomMargin: 12
            ScrollBar.vertical: ScrollBar {}
            section.property: "group"
            section.delegate: Item {
                required property string section
                width: list.width
                height: section === "" ? 0 : header.implicitHeight
                VLSectionHeader {
                    id: header
                    visible: parent.section !== ""
                    title: parent.section
                    width: Math.min(760, list.width - 32)
                    x: (list.width - width) / 2
                }
            }
            delegate: Item {
                id: rowItem
                required property int index
                required property string noteId
                required property string title
                required property string preview
                required property bool pinned
                required property string labels
                required property string date
                required property bool unsaved
                required property bool lastInGroup
                objectName: "noteRow:" + noteId
                width: list.width
                height: row.height + (lastInGroup ? 0 : 1)

                // The page's own colour, opaque under each row: the software
                // renderer then takes a changed row as one rectangle instead
                // of collecting every text's bounds into one ragged region, so
                // a key or a switch that changes every row repaints them in a
                // few steps. The pixels are the page's.
                Rectangle {
                    anchors.fill: parent
                    color: VLColor.canvas
                }

                VLListRow {
                    id: row
                    width: Math.min(760, list.width - 32)
                    x: (list.width - width) / 2
                    title: rowItem.title
                    subtitle: rowItem.preview
                    subtitleLines: 1
                    onClicked: pageState.select(rowItem.index)

                    Row {
                        spacing: 8
                        // Made for the few rows that carry it.
                        Loader {
                            active: rowItem.unsaved
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: VLBadge {
                                text: "Unsaved"
                                tone: VLTone.Warning
                            }
                        }
                        VLSymbol {
                            visible: rowItem.pinned
                            anchors.verticalCenter: parent.verticalCenter
                            name: "pin"
                            size: 10
                            color: VLColor.textMuted
                            Accessible.name: "Pinned"
                        }
                        VLCaptionText {
                            visible: rowItem.labels !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 110)
                            text: rowItem.labels
                            font: VLFont.meta
                            color: VLColor.textMuted
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignRight
                        }
                        VLCaptionText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(implicitWidth, 58)
                            text: rowItem.date
                            font: VLFont.meta
                            color: VLColor.textMuted
                            horizontalAlignment: Text.AlignRight
                        }
                    }
                }
                VLRowSeparator {
                    visible: !rowItem.lastInGroup
                    anchors.top: row.bottom
                    x: row.x
                    width: row.width
                    inset: 12
                }
            }
        }

        // The empty state is made when it shows: a page over a list opens
        // without it.
        Loader {
            active: page.empty.shown
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: VLCenteredPage {
                objectName: "libraryEmpty"
                VLEmptyState {
                    objectName: "libraryEmptyState"
                    symbol: page.empty.symbol
                    title: page.empty.title
                    message: page.empty.message
                    VLButton {
                        objectName: "emptyRefresh"
                        visible: page.empty.kind === "unread"
                        text: "Refresh"
                        enabled: pageState.refreshEnabled
                        onClicked: pageState.refresh()
                    }
                    VLButton {
                        objectName: "emptyClearSearch"
                        visible: page.empty.kind === "noResults"
                        text: "Clear Search"
                        onClicked: pageState.clearSearch()
                    }
                    VLButton {
                        objectName: "emptyShowAll"
                        visible: page.empty.kind === "emptyTrash" || page.empty.kind === "emptyLabel"
                        text: "Show All Notes"
                        onClicked: pageState.show("notes")
                    }
                    VLButton {
                        objectName: "emptyNewSession"
                        visible: page.empty.kind === "noNotes"
                        kind: VLButtonKind.Primary
                        text: "New Session"
                        onClicked: pageState.newSession()
                    }
                    VLButton {
                        objectName: "emptyNewNote"
                        visible: page.empty.kind === "noNotes"
                        text: "New Note"
                        enabled: pageState.notes !== null && !pageState.notes.busy
                        onClicked: pageState.newNote()
                    }
                }
            }
        }
        Item {
            visible: !pageState.showsList && !page.empty.shown
            Layout.fillHeight: true
        }
    }
}
