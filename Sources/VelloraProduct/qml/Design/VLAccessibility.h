#pragma once

namespace vellora {

// What the design system adds to Qt Quick 6.4's accessibility, for every
// window of the process:
// - a disabled control reports itself disabled, and its change is
//   announced (Qt Quick reports a disabled control as enabled);
// - every text a view shows is an element of the tree, static text named
//   by its sentence (its changes announced as name changes), unless a
//   control that shows it already says it or the view gave the text its own
//   accessibility. Texts are given theirs while accessibility is on, as
//   they appear.
// Called when a QML engine first reads a design token; it answers before
// Qt Quick's own accessibility from then on, and again each time a screen
// reader starts.
void installAccessibility();

} // namespace vellora
