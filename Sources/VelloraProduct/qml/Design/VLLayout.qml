pragma Singleton
import QtQuick

// Layout constants in points.
QtObject {
    // The note scroller's knob: width at rest, while hovered or dragged, and
    // its distance from the scroller's edge.
    readonly property real scrollerKnobWidth: 6
    readonly property real scrollerKnobActiveWidth: 9
    readonly property real scrollerKnobInset: 3

    // At least one device pixel of the main screen: a border of half a
    // pixel on a screen of one device pixel per point draws two of its
    // sides faint.
    readonly property real hairline: 1 / Math.max(1, Math.floor(Qt.application.screens.length > 0
                                                                ? Qt.application.screens[0].devicePixelRatio : 1))
    readonly property real controlHeightSmall: 22
    readonly property real controlHeightRegular: 28
    readonly property real controlHeightLarge: 36
    readonly property real rowHeight: 32
    readonly property real sidebarRowHeight: 28
    readonly property real formRowMinHeight: 36
    readonly property real pageMaxWidth: 560
    readonly property real focusRingWidth: 2
    // The room a menu's choice mark takes before the row's text.
    readonly property real menuMarkWidth: 14
}
