#pragma once

#include <QImage>
#include <QQuickWindow>
#include <string>

namespace vellora::test {

// The window as a screen reader meets it, checked against what it draws:
// accessibility is switched on (as when a screen reader runs), the
// accessibility tree is walked from the window, and each rule of the walk
// fails the current test for every element that breaks it, naming `where`:
// - every text the window shows with a letter or digit is heard: it is an
//   element shown in the tree, or the name, description or value of one of
//   its ancestors that is (the control that shows it);
// - no element is reported showing whose item is not drawn (hidden, clipped
//   away, scrolled out of its view, transparent or of no size);
// - every control shown disabled is reported disabled;
// - every button (push, radio, check box, link, menu item, tab) has a name;
// - a choice (radio button, check box) is reported checkable and chosen as
//   its control is;
// - every dialog has a name, and a heading inside it says that name (its
//   title);
// - the reading order follows the drawn order (popups and the menu bar
//   aside): of two elements under one element that are drawn over the same
//   columns, the one read later is not drawn wholly above the other.
// `image` is the window as rendered. Returns how many faults it found.
int expectAccessibleWindow(QQuickWindow* window, const QImage& image, const std::string& where);

} // namespace vellora::test
