import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vellora.Design

// The About window: icon, name, version, description, the
// acknowledgements button (the default button) and the maker's line.
Window {
    id: window

    property string name: "Vellora"
    property string versionLine: ""
    property url iconSource
    signal openAcknowledgements()
    signal openMaker()

    title: "About " + name
    width: 400
    height: 400
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 400
    maximumHeight: 400
    color: VLColor.canvas

    Shortcut { sequences: [StandardKey.Cancel]; onActivated: window.close() }
    Shortcut { sequences: [StandardKey.Close]; onActivated: window.close() }
    Shortcut { sequences: ["Return", "Enter"]; onActivated: window.openAcknowledgements() }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 0

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            implicitWidth: 96
            implicitHeight: 96
            Accessible.ignored: true
            Image {
                anchors.fill: parent
                visible: window.iconSource.toString() !== ""
                source: window.iconSource
                sourceSize: Qt.size(192, 192)
                smooth: true
                mipmap: true
            }
            VLSymbol {
                anchors.centerIn: parent
                visible: window.iconSource.toString() === ""
                name: "app.dashed"
                size: 64
                color: VLColor.textMuted
            }
        }
        VLHeadingText {
            objectName: "aboutName"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: window.name
            font: VLFont.pageTitle
            color: VLColor.text
        }
        VLCaptionText {
            objectName: "aboutVersion"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            text: window.versionLine
            font: VLFont.callout
            color: VLColor.textSecondary
        }
        VLCaptionText {
            objectName: "aboutDescription"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.maximumWidth: 300
            Layout.preferredWidth: 300
            text: "Voice notes that organize themselves. Record runs on this computer for free; Vellora Pro adds a cloud library, cloud Record and Talk."
            font: VLFont.meta
            color: VLColor.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        VLButton {
            id: acknowledgements
            objectName: "acknowledgementsButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            text: "Acknowledgements…"
            kind: VLButtonKind.Secondary
            size: VLButtonSize.Small
            Accessible.name: text
            Accessible.description: "Third-party notices shipped with Vellora"
            onClicked: window.openAcknowledgements()
            VLToolTip {
                visible: acknowledgements.hovered
                text: "Third-party notices shipped with Vellora"
            }
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 16
        }
        Row {
            objectName: "attribution"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            VLCaptionText {
                text: "Made by "
                font: VLFont.meta
                color: VLColor.textMuted
            }
            VLLinkButton {
                objectName: "makerLink"
                text: "Dunmere"
                font: VLFont.meta
                Accessible.role: Accessible.Link
                Accessible.name: "Dunmere"
                onClicked: window.openMaker()
            }
            VLCaptionText {
                text: "."
                font: VLFont.meta
                color: VLColor.textMuted
            }
        }
    }
}
