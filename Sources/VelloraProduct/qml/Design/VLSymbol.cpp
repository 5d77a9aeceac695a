/*
 * Draws a named symbol as an image rendered at the window's pixel density, in a square centred in
 * the item. The setters store a value, notify and ask for a repaint; paint does the rendering anew
 * each time.
 */
#include "VelloraProduct/qml/Design/VLSymbol.h"

#include "VelloraProduct/qml/Design/SymbolCatalog.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

namespace vellora {

VLSymbol::VLSymbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

void VLSymbol::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    // Looked up before nameChanged is emitted, because valid shares that signal and its readers
    // must see the new answer.
    m_valid = design::hasSymbol(name);
    if (!m_valid && !name.isEmpty()) qWarning("VLSymbol: no symbol named %s in the symbol table", qPrintable(name));
    emit nameChanged();
    update();
}

void VLSymbol::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void VLSymbol::setSize(qreal size) {
    if (qFuzzyCompare(size, m_size)) return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
    update();
}

void VLSymbol::paint(QPainter* painter) {
    if (m_name.isEmpty()) return;
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    if (!m_valid) {
        painter->setPen(QPen(m_color, 1));
        // Half a unit inwards keeps the one-unit outline inside the square.
        painter->drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->drawText(target, Qt::AlignCenter, QStringLiteral("?"));
        return;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so the image is not short of pixels: a side of 15 at a ratio of 1.5 gives 22.5,
    // hence 23.
    const int pixels = int(std::ceil(side * ratio));
    QImage image = design::renderSymbol(m_name, QSize(pixels, pixels), m_color);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(target, image);
}

} // namespace vellora
