import QtQuick
import Vellora.Design

// The spinner of the notice of a recording that is being finished.
VLSpinner {
    running: true
    implicitWidth: 16
    implicitHeight: 16
    Accessible.name: "In progress"
}
