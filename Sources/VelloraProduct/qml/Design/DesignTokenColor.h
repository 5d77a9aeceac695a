#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

namespace vellora::design {

// The four appearances a window can have. High contrast is the desktop's
// accessibility setting on top of a light or a dark scheme.
enum class Appearance { Light, Dark, LightContrast, DarkContrast };

// Colours are written 0xRRGGBBAA, as the design tokens are kept.
QColor colorFromRgba(std::uint32_t rgba);

// A named colour with one value per appearance ("vl.text", "vl.tint", …).
struct DesignTokenColor {
    QString name;
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    std::uint32_t lightContrast = 0;
    std::uint32_t darkContrast = 0;

    static DesignTokenColor dynamic(QString name, std::uint32_t light, std::uint32_t dark, std::uint32_t lightContrast,
                                    std::uint32_t darkContrast);
    // A colour that is the same in every appearance.
    static DesignTokenColor fixed(QString name, std::uint32_t rgba);

    // The value for the window's appearance. Every token carries all four
    // values, so the best match is always the appearance itself.
    QColor resolve(Appearance appearance) const;

    bool operator==(const DesignTokenColor&) const = default;
};

// WCAG 2 relative luminance of an opaque colour and the contrast ratio of two
// opaque colours (1 to 21).
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);
// `top` painted over the opaque `bottom` with its own alpha.
QColor compositeOver(const QColor& top, const QColor& bottom);

} // namespace vellora::design
