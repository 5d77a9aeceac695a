#include "DrawnPixels.h"

#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace vellora::test {

namespace {

struct DrawnText {
    QQuickItem* item;
    QRect box;
};

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

void collectTexts(QQuickItem* item, const QImage& image, QRectF clip, double opacity, std::vector<DrawnText>& out) {
    if (!item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity < 0.01) return;
    const QRectF scene = item->mapRectToScene({0, 0, item->width(), item->height()});
    if (item->clip()) clip &= scene;
    if (isText(item) && item->isEnabled()) {
        const QString text = item->property("text").toString();
        const bool readable = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        // The glyphs' box, not the item's: a text stretched over a row
        // would otherwise take the row's other parts as its own.
        const QRectF content = item->mapRectToScene({0, 0, std::min(item->width(), item->property("contentWidth").toReal() + 2),
                                                     std::min(item->height(), item->property("contentHeight").toReal() + 2)});
        const QRectF shown = (scene & clip) & content;
        const qreal ratio = image.devicePixelRatio();
        const QRect box = QRect(QPoint(int(shown.left() * ratio), int(shown.top() * ratio)),
                                QPoint(int(shown.right() * ratio) - 1, int(shown.bottom() * ratio) - 1))
                              .intersected(image.rect());
        if (readable && box.width() >= 4 && box.height() >= 6) out.push_back({item, box});
    }
    for (QQuickItem* child : item->childItems()) collectTexts(child, image, clip, opacity, out);
}

double luminance(const QColor& colour) {
    auto channel = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

QRect drawnBox(const QImage& windowImage, const QQuickItem* item) {
    if (!item) return {};
    const qreal ratio = windowImage.devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect box(QPoint(int(std::floor(scene.left() * ratio)), int(std::floor(scene.top() * ratio))),
                    QPoint(int(std::ceil(scene.right() * ratio)) - 1, int(std::ceil(scene.bottom() * ratio)) - 1));
    return box.intersected(windowImage.rect());
}

QColor mostCommonColour(const QImage& image, const QRect& box) {
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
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
            if (std::abs(pixel.red() - background.red()) > tolerance || std::abs(pixel.green() - background.green()) > tolerance
                || std::abs(pixel.blue() - background.blue()) > tolerance)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

DrawnContrast drawnContrast(const QImage& image, const QRect& box) {
    DrawnContrast drawn;
    if (box.isEmpty()) return drawn;
    drawn.background = mostCommonColour(image, box);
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
    collectTexts(window->contentItem(), image, QRectF(QPointF(0, 0), QSizeF(window->size())), 1.0, texts);
    for (const DrawnText& text : texts) {
        const DrawnContrast drawn = drawnContrast(image, text.box);
        EXPECT_GE(drawn.ratio, 4.5) << where << ": \"" << text.item->property("text").toString().left(60).toStdString() << "\" ("
                                    << text.item->objectName().toStdString() << ") " << drawn.ink.name().toStdString() << " on "
                                    << drawn.background.name().toStdString() << " at " << text.box.x() << "," << text.box.y();
    }
    return int(texts.size());
}

int expectReadableTexts(QQuickWindow* window, const std::string& where) {
    return expectReadableTexts(window, window->grabWindow().convertToFormat(QImage::Format_RGB32), where);
}

} // namespace vellora::test
