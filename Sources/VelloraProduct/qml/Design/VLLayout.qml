pragma Singleton
import QtQuick

// Layout constants in points.
QtObject {
    // The note scroller's knob: width at rest, while hovered or dragged, and
    // its distance from the scroller's edge.
    readonly property real scrollerKnobWidth: 6
    readonly property real scrollerKnobActiveWidth: 9
    readonly property real scrollerKnobInset: 3

    readonly property real hairline: 0.5
    readonly property real controlHeightSmall: 22
    readonly property real controlHeightRegular: 28
    readonly property real controlHeightLarge: 36
    readonly property real rowHeight: 32
    readonly property real sidebarRowHeight: 28
    readonly property real formRowMinHeight: 36
    readonly property real pageMaxWidth: 560
    readonly property real focusRingWidth: 2
}
