pragma Singleton
import QtQuick

// Spacing steps in points.
QtObject {
    readonly property real xxs: 2
    readonly property real xs: 4
    readonly property real sm: 8
    readonly property real md: 12
    readonly property real lg: 16
    readonly property real xl: 24
    readonly property real xxl: 32
    readonly property real xxxl: 48
}
