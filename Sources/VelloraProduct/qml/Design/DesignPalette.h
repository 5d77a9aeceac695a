#pragma once

#include "VelloraProduct/qml/Design/DesignEnums.h"
#include "VelloraProduct/qml/Design/DesignTokenColor.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vellora::design {

// The one definition of the design system's colours: the primitive ramps, the
// named semantic tokens with their four appearance values, the tones and the
// shadows. QML reads them through VLColor and DesignTokens.

struct PrimitiveColor {
    QString name; // "lime500", "neutral200", …
    std::uint32_t rgba = 0;
};

// A semantic colour: its short alias (the VLColor property, "textSecondary")
// and the token ("vl.textSecondary").
struct ColorTokenEntry {
    QString alias;
    DesignTokenColor color;
};

const std::vector<PrimitiveColor>& primitiveColors();
const std::vector<ColorTokenEntry>& colorTokens();
// By token name ("vl.glass.control.opaque") or by alias ("text").
std::optional<DesignTokenColor> colorToken(const QString& nameOrAlias);

// The colours a tone lends to badges, banners and toasts: the foreground of
// its text and symbol, the tint behind it, and its border.
struct ToneColors {
    QString foreground;
    QString fill;
    QString border;
};
ToneColors toneColors(VLTone::Value tone);

// "vl.glass.<level>" (translucent) and "vl.glass.<level>.opaque".
QString glassToken(VLGlassLevel::Value level, bool opaque);

// One layer of a design shadow: colour token, blur radius and vertical offset
// in points.
struct ShadowLayer {
    DesignTokenColor color;
    double radius = 0;
    double y = 0;
};
struct ShadowToken {
    QString name; // "xs", "sm", "md", "lg"
    ShadowLayer key;
    ShadowLayer ambient;
};
const std::vector<ShadowToken>& shadowTokens();

} // namespace vellora::design
