pragma Singleton
import QtQuick
import Vellora.Design

// Durations in milliseconds; all are zero while the desktop reduces motion.
QtObject {
    readonly property bool reduced: VLAppearance.reduceMotion
    readonly property int fast: reduced ? 0 : 120
    readonly property int standard: reduced ? 0 : 200
    readonly property int slow: reduced ? 0 : 320
    readonly property int easing: Easing.OutCubic
}
