/*
 * Stores a colour as four packed values, unpacks the one an appearance asks for, and measures
 * contrast between colours. The luminance functions ignore alpha, so a translucent colour must
 * first go through compositeOver() with its ground.
 */
#include "VelloraProduct/qml/Design/DesignTokenColor.h"

#include <algorithm>
#include <cmath>

namespace vellora::design {

QColor colorFromRgba(std::uint32_t rgba) {
    // 0x84CC162E gives red 132, green 204, blue 22, alpha 46. QRgb keeps alpha in the top byte, so
    // the number cannot be passed on as one.
    return QColor(int((rgba >> 24) & 0xFF), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF), int(rgba & 0xFF));
}

DesignTokenColor DesignTokenColor::dynamic(QString name, std::uint32_t light, std::uint32_t dark, std::uint32_t lightContrast,
                                           std::uint32_t darkContrast) {
    return DesignTokenColor{std::move(name), light, dark, lightContrast, darkContrast};
}

DesignTokenColor DesignTokenColor::fixed(QString name, std::uint32_t rgba) {
    return DesignTokenColor{std::move(name), rgba, rgba, rgba, rgba};
}

QColor DesignTokenColor::resolve(Appearance appearance) const {
    switch (appearance) {
    case Appearance::Light:
        return colorFromRgba(light);
    case Appearance::Dark:
        return colorFromRgba(dark);
    case Appearance::LightContrast:
        return colorFromRgba(lightContrast);
    case Appearance::DarkContrast:
        return colorFromRgba(darkContrast);
    }
    return colorFromRgba(light);
}

// Undoes the sRGB curve; luminance weights apply to linear light.
static double linearChannel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double relativeLuminance(const QColor& color) {
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) + 0.0722 * linearChannel(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Max over min makes the argument order irrelevant; white and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor compositeOver(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    // Half-transparent black over white gives 0.5 per channel.
    auto mix = [a](double t, double b) { return t * a + b * (1.0 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), 1.0f);
}

} // namespace vellora::design
