import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// The cloud library without an account: the model's progress or status
// with "Try Again", a sign-out notice, and the sign-in card, which cannot
// be closed.
Rectangle {
    id: landing

    property NotesWindowView window: null
    readonly property var state: window !== null ? window.landing : ({})

    color: VLColor.windowGround

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 420)
        spacing: 16

        VLSpinner {
            objectName: "landingProgress"
            Layout.alignment: Qt.AlignHCenter
            visible: landing.state.busy === true
            running: visible
            implicitWidth: 24
            implicitHeight: 24
        }
        VLBanner {
            objectName: "landingMessage"
            Layout.fillWidth: true
            visible: landing.state.busy !== true && (landing.state.message || "") !== ""
            tone: VLTone.Warning
            symbol: "exclamationmark.triangle"
            message: landing.state.message || ""
            VLButton {
                objectName: "tryAgain"
                visible: landing.state.retry === true
                text: "Try Again"
                size: VLButtonSize.Small
                onClicked: landing.window.tryAgain()
            }
        }
        VLBanner {
            objectName: "landingNotice"
            Layout.fillWidth: true
            visible: (landing.state.notice || "") !== ""
            tone: VLTone.Warning
            symbol: "exclamationmark.triangle"
            message: landing.state.notice || ""
        }
        Item {
            objectName: "signInCard"
            Layout.fillWidth: true
            implicitHeight: Math.max(card.item ? card.item.implicitHeight : 0, 280)
            VLShadow {
                anchors.fill: parent
                shadow: DesignTokens.Shadow.lg
                radius: 22
            }
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: VLColor.surfaceRaised
                border.width: VLLayout.hairline
                border.color: VLColor.hairline
            }
            PartLoader {
                id: card
                anchors.fill: parent
                // Made while the landing shows: the card reads the sign-in
                // methods when it is made. It is made offering the library
                // on this computer, so that its buttons are laid out with
                // their own labels from the start.
                active: landing.visible
                window: landing.window
                key: "card.signIn"
                properties: ({offerLocalLibrary: true, window: landing.window})
            }
        }
    }
}
