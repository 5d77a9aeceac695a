#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
class QQuickItem;
class QQuickWindow;
QT_END_NAMESPACE

namespace vellora::test {

// Reading what a view drew, from the pixels of a rendered window.

// The item's box in the window's image (device pixels), clipped to it.
QRect drawnBox(const QImage& windowImage, const QQuickItem* item);

// The colour most pixels of `box` have: the background a text or symbol
// sits on.
QColor mostCommonColour(const QImage& image, const QRect& box);

// The bounding box of the pixels of `box` that differ from `background` by
// more than `tolerance` in a channel; empty when none does.
QRect inkBounds(const QImage& image, const QRect& box, const QColor& background, int tolerance = 24);

// The contrast ratio of two colours as the accessibility guidelines define
// it, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The contrast a text was drawn with: its background (the commonest colour
// of its box) against the drawn pixel that stands out most from it.
struct DrawnContrast {
    QColor background;
    QColor ink;
    double ratio = 1;
};
DrawnContrast drawnContrast(const QImage& image, const QRect& box);

// Measures every text the window shows against the contrast rule (4.5 : 1,
// 3 : 1 for the label of a disabled control) and fails the current test for
// each that misses it, naming `where`. Texts a person reads count: shown,
// with a letter or digit, inside the window and every clipping ancestor.
// Returns how many texts were measured.
int expectReadableTexts(QQuickWindow* window, const QImage& image, const std::string& where);
int expectReadableTexts(QQuickWindow* window, const std::string& where);

// The texts a person reads in the window, shown as above, those of disabled
// controls included.
std::vector<QQuickItem*> shownTexts(QQuickWindow* window, const QImage& image);

// The item is drawn: shown, of some size, not kept aside by its view for
// reuse, not transparent, and some of it inside the window and every
// clipping ancestor.
bool drawnInWindow(const QQuickItem* item);

// Fails the current test for each two texts of the window, shown as above,
// whose glyphs are drawn over each other (a popup's texts may cover the
// content's). Returns how many such pairs there are.
int expectTextsApart(QQuickWindow* window, const QImage& image, const std::string& where);

} // namespace vellora::test
