import QtQuick
import QtQuick.Controls
import Vellora.Design

// A small progress indicator drawn at the size it is given, in the
// appearance's secondary ink: the style's padding would shrink a small one
// to a dot of a few pixels, and the style's own ink vanishes on a dark
// window.
BusyIndicator {
    padding: 0
    palette.text: VLColor.textSecondary
}
