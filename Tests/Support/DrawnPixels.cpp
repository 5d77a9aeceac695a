/*
 * Finds the items a rendered window shows and measures their pixels, so tests can check legibility
 * and overlap. A walk over the item tree carries the clip and opacity down and yields each text
 * with its box in device pixels. The checks for contrast and for texts drawn apart start from that
 * list, then report through the current test without stopping at the first failure. The image must
 * be a picture of the same window, since its device pixel ratio turns scene coordinates into
 * pixels.
 */
#include "DrawnPixels.h"

#include <QHash>
#include <QQuickItem>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace vellora::test {

namespace {

// The item is borrowed from the window; the box is in device pixels, already clipped to the image.
struct DrawnText {
    QQuickItem* item;
    QRect box;
};

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// Where a text item's glyphs lie in it: its content's size, placed by its
// padding and alignment.
QRectF glyphBox(const QQuickItem* item) {
    // Glyphs that do not fit are drawn past the item's edges (a clipping
    // ancestor still cuts them).
    const qreal width = item->property("contentWidth").toReal() + 2;
    const qreal height = item->property("contentHeight").toReal() + 2;
    // The effective alignment accounts for mirrored layouts; an item without that property falls
    // back to the alignment set on it.
    const QVariant horizontal = item->property("effectiveHorizontalAlignment");
    const int across = horizontal.isValid() ? horizontal.toInt() : item->property("horizontalAlignment").toInt();
    const int down = item->property("verticalAlignment").toInt();
    const qreal left = item->property("leftPadding").toReal(), right = item->property("rightPadding").toReal();
    const qreal top = item->property("topPadding").toReal(), bottom = item->property("bottomPadding").toReal();
    // Room left over inside the paddings, never negative, so a text too wide starts at its left
    // padding. With width 100, paddings of 10 and a box 40 wide, 40 is spare: a centred text
    // starts at 30, a right-aligned one at 50.
    const qreal spareX = std::max(0.0, item->width() - left - right - width);
    const qreal spareY = std::max(0.0, item->height() - top - bottom - height);
    const qreal x = left + ((across & Qt::AlignRight) ? spareX : (across & Qt::AlignHCenter) ? spareX / 2 : 0);
    const qreal y = top + ((down & Qt::AlignBottom) ? spareY : (down & Qt::AlignVCenter) ? spareY / 2 : 0);
    return {x, y, width, height};
}

// A delegate an item view keeps for reuse: it stays where it was, visible
// but no longer drawn, with no row.
bool pooled(const QQuickItem* item) {
    const QQuickItem* content = item->parentItem();
    const QQuickItem* view = content ? content->parentItem() : nullptr;
    // Only a direct child of the view's own content item can be a pooled delegate.
    if (!view || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem*>() != content) return false;
    const QQmlContext* context = qmlContext(item);
    // A context without an "index" reads as 0, so such an item is not taken for pooled.
    return context && context->contextProperty(QStringLiteral("index")).toInt() == -1;
}

// Visits parents before children. The clip and opacity are passed by value, so what one branch
// narrows does not affect its siblings.
void collectTexts(QQuickItem* item, const QImage& image, QRectF clip, double opacity, std::vector<DrawnText>& out,
                  bool withDisabled = false) {
    if (!item->isVisible() || pooled(item)) return;
    // Opacities multiply down the tree: 0.5 inside 0.5 draws at 0.25. Below 0.01 the whole subtree
    // is left out.
    opacity *= item->opacity();
    if (opacity < 0.01) return;
    const QRectF scene = item->mapRectToScene({0, 0, item->width(), item->height()});
    // Done before the text is measured, so an item that clips cuts its own glyphs as well as its
    // children.
    if (item->clip()) clip &= scene;
    if (isText(item) && (withDisabled || item->isEnabled())) {
        const QString text = item->property("text").toString();
        const bool readable = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        // The glyphs' box, not the item's: a text stretched over a row
        // would otherwise take the row's other parts as its own.
        const QRectF content = item->mapRectToScene(glyphBox(item));
        const QRectF shown = clip & content;
        const qreal ratio = image.devicePixelRatio();
        // QRect's corners are both inside it, hence the -1: from 10 to 30 at ratio 2 gives pixels
        // 20 to 59, 40 wide. A text wholly clipped away gives an empty box and fails the size test
        // below.
        const QRect box = QRect(QPoint(int(shown.left() * ratio), int(shown.top() * ratio)),
                                QPoint(int(shown.right() * ratio) - 1, int(shown.bottom() * ratio) - 1))
                              .intersected(image.rect());
        if (readable && box.width() >= 4 && box.height() >= 6) out.push_back({item, box});
    }
    for (QQuickItem* child : item->childItems()) collectTexts(child, image, clip, opacity, out, withDisabled);
}

// Relative luminance: each sRGB channel is made linear before weighting. The weights add up to 1,
// so black gives 0 and white 1.
double luminance(const QColor& colour) {
    auto channel = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

QRect drawnBox(const QImage& windowImage, const QQuickItem* item) {
    if (!item) return {};
    const qreal ratio = windowImage.devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Rounds outwards so that partly covered pixels are included: at ratio 1, edges at 10.2 and
    // 20.1 give pixels 10 to 20.
    const QRect box(QPoint(int(std::floor(scene.left() * ratio)), int(std::floor(scene.top() * ratio))),
                    QPoint(int(std::ceil(scene.right() * ratio)) - 1, int(std::ceil(scene.bottom() * ratio)) - 1));
    return box.intersected(windowImage.rect());
}

QColor mostCommonColour(const QImage& image, const QRect& box) {
    // Counted with alpha forced to opaque, so pixels that differ only in alpha are one colour.
    // `box` must lie inside the image, as pixel() is called without a range check here.
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    // Starting below zero lets the first colour win; an empty box leaves black. Between equally
    // common colours the hash order decides, so a tie has no fixed winner.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

QRect inkBounds(const QImage& image, const QRect& box, const QColor& background, int tolerance) {
    QRect bounds;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            // One channel is enough, and the limit itself still counts as background: against 200
            // with a tolerance of 24, 224 is background and 225 is ink.
            if (std::abs(pixel.red() - background.red()) > tolerance || std::abs(pixel.green() - background.green()) > tolerance
                || std::abs(pixel.blue() - background.blue()) > tolerance)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero. White on black gives 1.05 / 0.05 = 21, equal colours
    // give 1, and the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

DrawnContrast drawnContrast(const QImage& image, const QRect& box) {
    DrawnContrast drawn;
    // An empty box keeps the default ratio of 1 and colours that are not valid.
    if (box.isEmpty()) return drawn;
    drawn.background = mostCommonColour(image, box);
    // In a box of one flat colour no pixel beats the ratio of 1, so the ink stays equal to the
    // background.
    drawn.ink = drawn.background;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            const double ratio = contrastRatio(pixel, drawn.background);
            if (ratio > drawn.ratio) {
                drawn.ratio = ratio;
                drawn.ink = pixel;
            }
        }
    return drawn;
}

int expectReadableTexts(QQuickWindow* window, const QImage& image, const std::string& where) {
    std::vector<DrawnText> texts;
    collectTexts(window->contentItem(), image, QRectF(QPointF(0, 0), QSizeF(window->size())), 1.0, texts, true);
    for (const DrawnText& text : texts) {
        const DrawnContrast drawn = drawnContrast(image, text.box);
        // A disabled control's label stays legible against its fill.
        const double rule = text.item->isEnabled() ? 4.5 : 3.0;
        // EXPECT rather than ASSERT lets the loop go on, so one run reports every text that misses
        // its rule.
        EXPECT_GE(drawn.ratio, rule) << where << ": \"" << text.item->property("text").toString().left(60).toStdString() << "\" ("
                                     << text.item->objectName().toStdString() << ") " << drawn.ink.name().toStdString() << " on "
                                     << drawn.background.name().toStdString() << " at " << text.box.x() << "," << text.box.y();
    }
    return int(texts.size());
}

// The popup a text is shown in, none for the window's own content: a popup
// is drawn over the content and may cover its texts.
const QQuickItem* layerOf(const QQuickItem* item) {
    // The search starts at the item itself and stops at the nearest popup, so texts in nested
    // popups belong to different layers.
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return item;
    return nullptr;
}

int expectTextsApart(QQuickWindow* window, const QImage& image, const std::string& where) {
    std::vector<DrawnText> texts;
    // Disabled texts are left out here, unlike in the contrast check.
    collectTexts(window->contentItem(), image, QRectF(QPointF(0, 0), QSizeF(window->size())), 1.0, texts);
    int overlapping = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const DrawnText& a = texts[i];
            const DrawnText& b = texts[j];
            // An editable text's box holds all its lines: it is not where its
            // glyphs are.
            if (!a.item->inherits("QQuickText") || !b.item->inherits("QQuickText")) continue;
            const QRect both = a.box.intersected(b.box);
            // Boxes may touch or share up to 2 pixels in one direction, which allows for the
            // margin added to the glyph box. An overlap of 3 by 3 counts, if both texts are in the
            // same layer and neither contains the other.
            if (both.width() < 3 || both.height() < 3 || layerOf(a.item) != layerOf(b.item) || a.item->isAncestorOf(b.item)
                || b.item->isAncestorOf(a.item))
                continue;
            ++overlapping;
            ADD_FAILURE() << where << ": \"" << a.item->property("text").toString().left(40).toStdString() << "\" ("
                          << a.item->objectName().toStdString() << ") and \""
                          << b.item->property("text").toString().left(40).toStdString() << "\" ("
                          << b.item->objectName().toStdString() << ") are drawn over each other at " << both.x() << ","
                          << both.y() << " " << both.width() << "x" << both.height();
        }
    return overlapping;
}

// The items still belong to the window; the list holds plain pointers in tree order.
std::vector<QQuickItem*> shownTexts(QQuickWindow* window, const QImage& image) {
    std::vector<DrawnText> texts;
    collectTexts(window->contentItem(), image, QRectF(QPointF(0, 0), QSizeF(window->size())), 1.0, texts, true);
    std::vector<QQuickItem*> items;
    for (const DrawnText& text : texts) items.push_back(text.item);
    return items;
}

bool drawnInWindow(const QQuickItem* item) {
    if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    shown &= QRectF(QPointF(0, 0), QSizeF(item->window()->size()));
    double opacity = 1;
    // Works up from the item, where collectTexts works down, with the same opacity limit and
    // pooling rule. A pooled ancestor also means that the item is not drawn.
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        if (pooled(up)) return false;
        opacity *= up->opacity();
        // The item's own clip cuts only its content, not its own box, so just the ancestors' clips
        // are applied.
        if (up != item && up->clip()) shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return opacity >= 0.01 && shown.width() > 0 && shown.height() > 0;
}

int expectReadableTexts(QQuickWindow* window, const std::string& where) {
    // RGB32 has no transparency, so the measured colours are plain opaque ones.
    return expectReadableTexts(window, window->grabWindow().convertToFormat(QImage::Format_RGB32), where);
}

} // namespace vellora::test
