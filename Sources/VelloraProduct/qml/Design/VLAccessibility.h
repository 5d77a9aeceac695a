#pragma once

namespace vellora {

// Mends what Qt Quick 6.4's accessibility of an item reports wrongly, for
// every window of the process:
// - a disabled control reports itself disabled, and its change is
//   announced (Qt Quick 6.4 reports a disabled control as enabled);
// - a row an item view keeps aside for reuse is not reported showing;
// - an item scrolled or clipped out of sight is reported off screen.
// Everything else is Qt Quick's own item accessibility, built on its
// private class (checked at build time against the Qt built with). What a
// view says is declared in the view, through the design system's text and
// control components. Called once at application start, after the
// application object is made.
void installItemAccessibility();

} // namespace vellora
