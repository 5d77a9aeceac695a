/*
 * Paints the glyph through MenuBarGlyph::image at the window's device resolution. The setters
 * ignore an unchanged value; otherwise they store it, signal and request a repaint, and paint()
 * reads the stored values.
 */
#include "VelloraApp/MenuBarGlyphItem.h"

#include "VelloraApp/MenuBarGlyph.h"

#include <QPainter>
#include <QQuickWindow>

namespace vellora {

MenuBarGlyphItem::MenuBarGlyphItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(MenuBarGlyph::pointSize, MenuBarGlyph::pointSize);
}

void MenuBarGlyphItem::setRecording(bool recording) {
    if (m_recording == recording) return;
    m_recording = recording;
    Q_EMIT recordingChanged();
    update();
}

void MenuBarGlyphItem::setColor(const QColor& color) {
    if (m_color == color) return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QString MenuBarGlyphItem::accessibleDescription() const { return MenuBarGlyph::accessibilityDescription(m_recording); }

void MenuBarGlyphItem::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // An 18 unit item at ratio 1.5 gets 27 pixels; the ratio set on the image below makes it cover
    // 18 units again. The minimum of 1 covers an item without size.
    const int pixels = qMax(1, qRound(qMin(width(), height()) * ratio));
    QImage image = MenuBarGlyph::image(m_recording, m_color, pixels);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), image);
}

} // namespace vellora
