/*
 * Joins an SVG document for the idle or recording look, rasterises it onto a transparent image and
 * then recolours the result, so the black in the document serves as coverage and not as a colour.
 * image() tries render() first, then a themed icon, then an empty image. Nothing is kept between
 * calls.
 */
#include "VelloraApp/MenuBarGlyph.h"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace vellora {
namespace {

// Leaves the svg and g elements open. The shapes string joined after it must close the stroked
// group, add its filled shapes and close the document.
constexpr char outline[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"18\" height=\"18\" viewBox=\"0 0 18 18\">"
    "<g fill=\"none\" stroke=\"#000\" stroke-width=\"1.3\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";

constexpr char idleShapes[] = "<rect x=\"3.25\" y=\"1.75\" width=\"11.5\" height=\"14.5\" rx=\"2.4\"/>"
                              "<path d=\"M6.6 8.2a2.4 2.4 0 0 0 4.8 0\"/>"
                              "<path d=\"M9 10.6v1.4\"/>"
                              "<line x1=\"6.2\" y1=\"13.6\" x2=\"11.8\" y2=\"13.6\"/></g>"
                              "<rect x=\"7.7\" y=\"4.1\" width=\"2.6\" height=\"5\" rx=\"1.3\" fill=\"#000\"/></svg>";

// The border runs from (14.75, 9.2) round to (9.25, 16.25), leaving the bottom right corner open.
// The dot there starts at x 10.8 and y 11.0, so the two do not touch.
constexpr char recordingShapes[] =
    "<path d=\"M14.75 9.2V4.15a2.4 2.4 0 0 0-2.4-2.4h-6.7a2.4 2.4 0 0 0-2.4 2.4v9.7a2.4 2.4 0 0 0 2.4 2.4h3.6\"/>"
    "<path d=\"M6.6 8.2a2.4 2.4 0 0 0 4.8 0\"/>"
    "<path d=\"M9 10.6v1.4\"/></g>"
    "<rect x=\"7.7\" y=\"4.1\" width=\"2.6\" height=\"5\" rx=\"1.3\" fill=\"#000\"/>"
    "<circle cx=\"13.4\" cy=\"13.6\" r=\"2.6\" fill=\"#000\"/></svg>";

// SourceIn takes the tint's colour but scales it by the alpha already in the image, so antialiased
// edges stay soft.
QImage tinted(QImage image, const QColor& tint) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

} // namespace

QByteArray MenuBarGlyph::svg(bool recording) {
    return QByteArray(outline) + QByteArray(recording ? recordingShapes : idleShapes);
}

QString MenuBarGlyph::accessibilityDescription(bool recording) {
    return recording ? QStringLiteral("Vellora, recording") : QStringLiteral("Vellora");
}

QImage MenuBarGlyph::render(const QByteArray& document, const QColor& tint, int pixelSize) {
    QSvgRenderer renderer(document);
    if (!renderer.isValid()) return {};
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and stray alpha would be tinted along with the glyph.
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is moved into tinted(), which opens
        // its own.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixelSize, pixelSize));
    }
    return tinted(std::move(image), tint);
}

QImage MenuBarGlyph::image(bool recording, const QColor& tint, int pixelSize) {
    QImage drawn = render(svg(recording), tint, pixelSize);
    if (!drawn.isNull()) return drawn;
    const QIcon symbol = QIcon::fromTheme(recording ? QStringLiteral("media-record") : QStringLiteral("audio-input-microphone"));
    if (!symbol.isNull()) {
        const QImage fallback =
            symbol.pixmap(pixelSize, pixelSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!fallback.isNull()) return tinted(fallback, tint);
    }
    QImage empty(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

} // namespace vellora
