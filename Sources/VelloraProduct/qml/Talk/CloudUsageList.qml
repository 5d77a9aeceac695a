import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The Usage pane of the cloud library's settings: the credits now, what was
// spent this month, and the recent billed sessions, a page at a time.
ColumnLayout {
    id: root

    property NotesModel notes: null
    readonly property CloudUsageListModel listing: usage

    objectName: "cloudUsageList"
    spacing: 20

    CloudUsageListModel {
        id: usage
        notes: root.notes
    }

    VLFormSection {
        objectName: "creditsNowSection"
        Layout.fillWidth: true
        title: "Credits now"
        footer: "In use is held by active sessions. Unused credits return when the sessions settle."
        VLFormRow {
            objectName: "availableRow"
            title: "Available"
            value: usage.available
        }
        VLFormRow {
            objectName: "inUseRow"
            title: "In use"
            value: usage.inUse
        }
        VLFormRow {
            title: "Add credits"
            VLButton {
                objectName: "usageAddCredits"
                text: "Add Credits\u2026"
                kind: VLButtonKind.Primary
                size: VLButtonSize.Small
                onClicked: usage.addCredits()
            }
        }
        VLFormRow {
            title: "Balance"
            VLButton {
                objectName: "usageRefresh"
                text: "Refresh"
                size: VLButtonSize.Small
                enabled: !usage.loading
                onClicked: usage.refresh()
            }
        }
    }

    VLFormSection {
        objectName: "monthSection"
        Layout.fillWidth: true
        title: "Spent this month"
        footer: "Credits settled this calendar month in UTC. Credits added and unused time returned are separate."
        VLBodyText {
            objectName: "monthPlaceholder"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: !usage.hasUsage
            text: usage.monthPlaceholder
            font: VLFont.body
            color: VLColor.textSecondary
            wrapMode: Text.Wrap
        }
        VLRows {
            Layout.fillWidth: true
            model: usage.monthRows
            delegate: VLFormRow {
                required property cloudUsageMonthRow modelData
                objectName: "month:" + modelData.title
                title: modelData.title
                value: modelData.value
            }
        }
    }

    VLFormSection {
        objectName: "recentSection"
        Layout.fillWidth: true
        title: "Recent sessions"
        Component.onCompleted: usage.appear()
        Component.onDestruction: usage.disappear()
        VLRows {
            Layout.fillWidth: true
            model: usage.rows
            delegate: VLFormRow {
                required property cloudUsageRow modelData
                objectName: "usageRow:" + modelData.id
                title: modelData.title
                detail: modelData.detail
                VLCaptionText {
                    objectName: "usageValue"
                    text: modelData.value
                    font: VLFont.callout
                    color: VLColor.textSecondary
                }
            }
        }
        VLBodyText {
            objectName: "usageEmpty"
            Layout.margins: 12
            visible: usage.showsEmpty
            text: "No sessions yet."
            font: VLFont.body
            color: VLColor.textSecondary
        }
        VLButton {
            objectName: "usageLoadMore"
            Layout.margins: 12
            visible: usage.hasMore
            enabled: !usage.loading
            text: "Load More"
            size: VLButtonSize.Small
            onClicked: usage.loadMore()
        }
        VLCaptionText {
            objectName: "usageProblem"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: text !== ""
            text: usage.problem
            font: VLFont.callout
            color: VLColor.warning
            wrapMode: Text.Wrap
        }
        VLSpinner {
            objectName: "usageLoading"
            Layout.margins: 12
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            visible: usage.loading
            running: visible
        }
    }
}
