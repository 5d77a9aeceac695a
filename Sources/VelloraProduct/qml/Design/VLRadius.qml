pragma Singleton
import QtQuick

// Corner radii in points.
QtObject {
    readonly property real xs: 4
    readonly property real sm: 6
    readonly property real md: 8
    readonly property real lg: 12
    readonly property real xl: 16
    readonly property real window: 22
    readonly property real pill: 9999
}
