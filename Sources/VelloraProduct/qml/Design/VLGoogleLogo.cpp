#include "VelloraProduct/qml/Design/VLGoogleLogo.h"

#include "VelloraProduct/qml/Design/DesignPalette.h"

#include <QPainter>
#include <algorithm>

namespace vellora {

namespace {

QColor primitive(const char* name) {
    for (const design::PrimitiveColor& color : design::primitiveColors())
        if (color.name == QLatin1String(name)) return design::colorFromRgba(color.rgba);
    return Qt::black;
}

} // namespace

VLGoogleLogo::VLGoogleLogo(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(16, 16);
}

void VLGoogleLogo::paint(QPainter* painter) {
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    const qreal stroke = side * 0.2;
    const QPointF centre(width() / 2, height() / 2);
    const qreal r = (side - stroke) / 2;
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter->setRenderHint(QPainter::Antialiasing);

    // QPainter's angles run counter-clockwise from three o'clock in 1/16
    // degrees; the G opens at the upper right.
    auto arc = [&](qreal from, qreal span, const QColor& color) {
        painter->setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap));
        painter->drawArc(ring, int(from * 16), int(span * 16));
    };
    arc(-45, 49, primitive("googleBlue"));
    arc(-135, 90, primitive("googleGreen"));
    arc(145, 80, primitive("googleYellow"));
    arc(42, 103, primitive("googleRed"));
    // The bar of the G, from the centre to the outer edge.
    painter->setPen(Qt::NoPen);
    painter->setBrush(primitive("googleBlue"));
    painter->drawRect(QRectF(centre.x(), centre.y() - stroke / 2, r + stroke / 2, stroke));
}

} // namespace vellora
