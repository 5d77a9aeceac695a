#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace vellora {

// The two looks of the menu-bar item: a microphone in a rounded rectangle,
// and the same with the corner opened for a recording dot. Each is drawn
// from its SVG document as a template: every painted pixel takes the tint.
struct MenuBarGlyph {
    static constexpr int pointSize = 18;

    // The SVG document, byte for byte (425 bytes idle, 473 recording).
    static QByteArray svg(bool recording);
    // The glyph at `pixelSize` × `pixelSize` in `tint`. When the document
    // cannot be drawn, the desktop's "media-record" or "audio-input-microphone"
    // symbol stands in; failing that, a transparent image of that size.
    static QImage image(bool recording, const QColor& tint, int pixelSize = pointSize);
    // "Vellora, recording" or "Vellora".
    static QString accessibilityDescription(bool recording);

    // Draws `document` as a template in `tint`; a null image when it does
    // not render.
    static QImage render(const QByteArray& document, const QColor& tint, int pixelSize);
};

} // namespace vellora
