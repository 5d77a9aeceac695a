#include "DrawnPixels.h"

#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vellora::test {

namespace {

double luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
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
            if (std::abs(pixel.red() - background.red()) > tolerance ||
                std::abs(pixel.green() - background.green()) > tolerance ||
                std::abs(pixel.blue() - background.blue()) > tolerance)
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

} // namespace vellora::test
