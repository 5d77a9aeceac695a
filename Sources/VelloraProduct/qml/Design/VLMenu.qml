import QtQuick
import QtQuick.Controls
import Vellora.Design

// A menu of the window in the design system's colours of the current
// appearance; the menu bar's menus and titles take theirs from it too. The
// style draws a menu and its rows from the palette, and the window's
// palette is the desktop's, which stays light in dark mode; the tokens
// follow the appearance.
Menu {
    id: menu

    palette.window: VLColor.surfaceRaised
    palette.windowText: VLColor.text
    palette.base: VLColor.glassMenuOpaque
    palette.text: VLColor.text
    palette.buttonText: VLColor.text
    palette.button: VLColor.surfaceRaised
    palette.light: VLColor.rowHover
    palette.midlight: VLColor.rowHover
    palette.mid: VLColor.separator
    palette.dark: VLColor.borderStrong
    // The fill the text-on-accent colour is made for: the darker accent
    // (links, rings) leaves that text unreadable.
    palette.highlight: VLColor.accentFill
    palette.highlightedText: VLColor.textOnAccent
    palette.disabled.windowText: VLColor.textTertiary
    palette.disabled.text: VLColor.textTertiary

    // A row keeps the palette it was made with: a menu's later palette
    // (another appearance while the menu is kept) does not reach its rows
    // by itself, so the menu hands it on. A closed menu does so when it
    // opens; an open one once the appearance's colours have all changed,
    // not once for each of them.
    function handOnPalette() {
        for (let i = 0; i < count; ++i) {
            const row = itemAt(i)
            if (row) row.palette = menu.palette
        }
    }
    onPaletteChanged: if (visible) Qt.callLater(handOnPalette)
    onAboutToShow: handOnPalette()
}
