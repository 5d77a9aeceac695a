import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design

// One session as a single-line button: the kind's symbol, the title with
// its change summary, the status badge and the time. A quiet row (one that
// ended without a note) dims its title.
AbstractButton {
    id: row

    property string rowTitle: ""
    property string summary: ""
    property string symbol: ""
    property bool quiet: false
    property string status: ""
    property string time: ""
    property string accessibleLabel: ""
    property bool focusedRow: false

    implicitHeight: 32
    hoverEnabled: true
    padding: 0
    leftPadding: 10
    rightPadding: 10
    focusPolicy: Qt.NoFocus

    Accessible.role: Accessible.Button
    Accessible.name: accessibleLabel
    Accessible.description: "Opens the session"

    background: Rectangle {
        radius: 8
        color: row.hovered && row.enabled ? VLColor.rowHover : "transparent"
        border.width: row.focusedRow ? 2 : 0
        border.color: VLColor.accent
    }

    contentItem: RowLayout {
        spacing: 10
        Item {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Accessible.ignored: true
            VLSymbol {
                anchors.centerIn: parent
                name: row.symbol
                size: 14
                color: VLColor.textMuted
            }
        }
        // The title, cut at its end when too long, then the change summary
        // in the muted colour.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.ignored: true
            Text {
                id: titleText
                objectName: "sessionRowTitle"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - summaryText.implicitWidth)
                text: row.rowTitle
                font: VLFont.body
                color: row.quiet ? VLColor.textSecondary : VLColor.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: summaryText
                objectName: "sessionRowSummary"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                x: titleText.width
                text: row.summary
                font: VLFont.body
                color: VLColor.textMuted
            }
        }
        RowLayout {
            objectName: "sessionRowStatus"
            visible: row.status !== ""
            spacing: 6
            Rectangle {
                Layout.preferredWidth: 6
                Layout.preferredHeight: 6
                radius: 3
                color: VLColor.warning
            }
            Text {
                textFormat: Text.PlainText
                text: row.status
                font: VLFont.callout
                color: VLColor.warning
            }
        }
        Text {
            objectName: "sessionRowTime"
            textFormat: Text.PlainText
            Layout.minimumWidth: 44
            text: row.time
            font: VLFont.callout
            color: VLColor.textMuted
            horizontalAlignment: Text.AlignRight
            Accessible.ignored: true
        }
    }
}
