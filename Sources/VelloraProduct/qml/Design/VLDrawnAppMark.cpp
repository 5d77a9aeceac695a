/*
 * Paints the application's mark from fixed rectangles on a 1024-unit canvas, or the theme's icon
 * where the desktop has one. shapeFrames and draw scale the same rectangles by width / 1024, so
 * the frames reported match the shapes painted. draw works from back to front, and each step sets
 * the pen and brush it needs because the painter keeps those of the step before. VLAppMark asks
 * drawn() at each paint and then either calls draw or paints the icon.
 */
#include "VelloraProduct/qml/Design/VLDrawnAppMark.h"

#include "VelloraProduct/qml/Design/DesignPalette.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <cmath>
#include <numbers>

namespace vellora {

namespace {

// Searches the palette by name; a name that is not in it gives black, so a misspelt one shows up
// as a black shape and not as an error.
QColor primitive(const char* name) {
    for (const design::PrimitiveColor& color : design::primitiveColors())
        if (color.name == QLatin1String(name)) return design::colorFromRgba(color.rgba);
    return Qt::black;
}

// Canvas units: (x, y, width, height).
const QRectF ground(100, 100, 824, 824);
const QRectF card(296, 232, 432, 560);
const QRectF head(464, 300, 96, 164);
// Three upright bars and one long line, all centred on y = 650: 632 + 36 / 2, 620 + 60 / 2 and 636
// + 28 / 2.
const QRectF firstLine[] = {{352, 632, 20, 36}, {388, 620, 20, 60}, {424, 636, 20, 28}, {460, 636, 212, 28}};
const QRectF secondLine(352, 700, 232, 28);

QRectF scaled(const QRectF& r, qreal s) { return {r.x() * s, r.y() * s, r.width() * s, r.height() * s}; }

void capsule(QPainter* painter, const QRectF& r, const QColor& color) {
    // Half the shorter side rounds the ends fully whichever way the shape lies: the 96 by 164 head
    // gets 48, the 212 by 28 line gets 14.
    const qreal radius = std::min(r.width(), r.height()) / 2;
    // The stand is stroked before the text lines are drawn; without this reset its wide pen would
    // outline them too.
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(r, radius, radius);
}

} // namespace

std::vector<QRectF> VLDrawnAppMark::shapeFrames(qreal width) {
    // At a width of 64 the factor is 0.0625, which puts the ground at (6.25, 6.25) with sides of
    // 51.5.
    const qreal s = width / 1024;
    std::vector<QRectF> frames{scaled(ground, s), scaled(card, s), scaled(head, s)};
    for (const QRectF& r : firstLine) frames.push_back(scaled(r, s));
    frames.push_back(scaled(secondLine, s));
    return frames;
}

VLDrawnAppMark::VLDrawnAppMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(64, 64);
}

void VLDrawnAppMark::paint(QPainter* painter) { draw(painter, width()); }

void VLDrawnAppMark::draw(QPainter* painter, qreal width) {
    if (width <= 0) return;
    const qreal s = width / 1024;
    painter->setRenderHint(QPainter::Antialiasing);

    // 1. The ground: a three-stop gradient from the top left to the bottom right.
    const QRectF g = scaled(ground, s);
    QLinearGradient light(g.topLeft(), g.bottomRight());
    light.setColorAt(0, QColor::fromRgbF(0.992f, 0.992f, 0.992f));
    light.setColorAt(0.5, QColor::fromRgbF(0.933f, 0.937f, 0.949f));
    light.setColorAt(1, QColor::fromRgbF(0.835f, 0.843f, 0.863f));
    painter->setPen(Qt::NoPen);
    painter->setBrush(light);
    painter->drawRoundedRect(g, 186 * s, 186 * s);

    // 2. The card with its shadow (black at 18 %, 22 blur, 18 down), blurred
    // by a few widening rings.
    const QRectF c = scaled(card, s);
    const int rings = 6;
    // The rings go from a spread of 22 units down to 22 / 6. Each has an alpha of 0.03, and they
    // overlap, so the shade builds up to about 0.17 beneath the card and fades outwards. The
    // corner radius grows with the spread to keep each ring parallel to the card's edge.
    for (int i = rings; i >= 1; --i) {
        const qreal spread = 22 * s * i / rings;
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.18f / rings);
        painter->setBrush(shade);
        painter->drawRoundedRect(c.translated(0, 18 * s).adjusted(-spread, -spread, spread, spread), 56 * s + spread,
                                 56 * s + spread);
    }
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(c, 56 * s, 56 * s);

    // 3. The microphone head.
    const QColor lime700 = primitive("lime700");
    capsule(painter, scaled(head, s), lime700);

    // 4. Its stand: the lower half circle, the stem and the foot.
    QPainterPath stand;
    const QPointF centre(512 * s, 428 * s);
    const qreal radius = 88 * s;
    // The painter's y axis points down, so angles from 0 to pi trace the lower half: from (600,
    // 428) through (512, 516) to (424, 428) in canvas units. The stem starts at that lowest point.
    stand.moveTo(centre.x() + radius, centre.y());
    for (int step = 1; step <= 64; ++step) {
        const qreal theta = std::numbers::pi * step / 64;
        stand.lineTo(centre.x() + radius * std::cos(theta), centre.y() + radius * std::sin(theta));
    }
    stand.moveTo(512 * s, 516 * s);
    stand.lineTo(512 * s, 556 * s);
    stand.moveTo(468 * s, 560 * s);
    stand.lineTo(556 * s, 560 * s);
    QPen pen(lime700, 22 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter->setPen(pen);
    // With a brush still set, drawPath would fill the half circle as well as stroke it.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(stand);

    // 5. and 6. The lines of text.
    for (const QRectF& r : firstLine) capsule(painter, scaled(r, s), primitive("lime500"));
    capsule(painter, scaled(secondLine, s), primitive("neutral200"));
}

VLAppMark::VLAppMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

void VLAppMark::setSize(qreal size) {
    if (qFuzzyCompare(size, m_size)) return;
    m_size = size;
    setImplicitSize(size, size);
    Q_EMIT sizeChanged();
    update();
}

bool VLAppMark::drawn() const {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() || !QIcon::hasThemeIcon(name);
}

void VLAppMark::paint(QPainter* painter) {
    // The square starts at the item's top left corner, so in a frame that is not square the spare
    // room is on the right or at the bottom.
    const qreal side = std::min(width(), height());
    if (drawn()) {
        VLDrawnAppMark::draw(painter, side);
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QIcon icon = QIcon::fromTheme(QGuiApplication::desktopFileName());
    const qreal ratio = window() ? window()->devicePixelRatio() : 1.0;
    // The source rectangle below counts the pixmap's own pixels, 112 for a side of 56 at a ratio
    // of 2, and is stretched to the side whatever size the theme supplies.
    const QPixmap pixmap = icon.pixmap(QSize(int(side), int(side)), ratio);
    painter->drawPixmap(QRectF(0, 0, side, side), pixmap, QRectF(pixmap.rect()));
}

} // namespace vellora
