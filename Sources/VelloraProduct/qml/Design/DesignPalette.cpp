/*
 * Holds the colour tables and the lookups over them. The ramp constants feed two tables built on
 * first use: primitiveColors(), which DesignTokens copies into its Primitive group, and
 * colorTokens(), whose rows pair a short alias with a token of four appearance values.
 * toneColors() and glassToken() return names, not colours, so their results still need a lookup
 * such as colorToken() and then a resolve for the current appearance. shadowTokens() keeps its
 * layer colours outside that lookup. The tables are const once built, so the references handed out
 * stay valid until static destruction.
 */
#include "VelloraProduct/qml/Design/DesignPalette.h"

namespace vellora::design {

namespace {

// Primitive ramps. The accent is lime; everything else sits on one cool
// neutral ramp so that surfaces, borders and text read as one family.
namespace p {
// Written 0xRRGGBBAA, with alpha in the lowest byte, so the final FF makes each ramp value opaque.
// Leaving it out would shift every channel: 0xFFFFFF reads as red 0, green 255, blue 255, alpha
// 255, which is cyan and not white.
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t black = 0x000000FF;
constexpr std::uint32_t neutral50 = 0xF7F7F8FF;
constexpr std::uint32_t neutral100 = 0xEFEFF1FF;
constexpr std::uint32_t neutral200 = 0xE2E3E6FF;
constexpr std::uint32_t neutral300 = 0xCFD1D5FF;
constexpr std::uint32_t neutral400 = 0x9EA1A8FF;
constexpr std::uint32_t neutral500 = 0x6E727AFF;
constexpr std::uint32_t neutral600 = 0x53565DFF;
constexpr std::uint32_t neutral700 = 0x3C3E43FF;
constexpr std::uint32_t neutral800 = 0x2A2B2FFF;
// The extra step between 800 and 900 lets dark surfaces grow lighter as they rise: canvas uses
// neutral900, surface neutral850 and surfaceRaised neutral800. Keep that order when changing one
// of them, or a raised card sinks into its ground.
constexpr std::uint32_t neutral850 = 0x232427FF;
constexpr std::uint32_t neutral900 = 0x1A1B1EFF;
constexpr std::uint32_t neutral950 = 0x121315FF;
constexpr std::uint32_t lime50 = 0xF5FBE8FF;
constexpr std::uint32_t lime100 = 0xE9F6CCFF;
constexpr std::uint32_t lime200 = 0xD4EC9EFF;
constexpr std::uint32_t lime300 = 0xB6DD62FF;
constexpr std::uint32_t lime400 = 0x9CD232FF;
// The tints repeat these digits as literals with their own alpha: accentTint's light value
// 0x84CC161F is this colour at 31/255, about 12 %. A new value here therefore has to be carried
// into accentTint and fillSelected by hand. The same holds for lime400 and lime600, whose digits
// also appear there.
constexpr std::uint32_t lime500 = 0x84CC16FF;
constexpr std::uint32_t lime600 = 0x65A30DFF;
constexpr std::uint32_t lime700 = 0x4D7C0FFF;
constexpr std::uint32_t lime800 = 0x3F6212FF;
constexpr std::uint32_t lime900 = 0x365314FF;
// Text on the accent fill, in both light and dark: accentFill is lime500 in both, so its label
// need not switch either. The high-contrast columns use black instead.
constexpr std::uint32_t lime950 = 0x1A2E05FF;
// The green, amber, red and rec shades are not listed in primitiveColors(), so
// DesignTokens.Primitive has no entry for them. The status tokens below take their values from
// here.
constexpr std::uint32_t green400 = 0x4ADE80FF;
constexpr std::uint32_t green700 = 0x116B34FF;
constexpr std::uint32_t green800 = 0x0B5D2AFF;
constexpr std::uint32_t green200 = 0x86EFACFF;
constexpr std::uint32_t amber400 = 0xFBBF24FF;
constexpr std::uint32_t amber300 = 0xFCD34DFF;
constexpr std::uint32_t amber700 = 0xA14B08FF;
constexpr std::uint32_t amber800 = 0x7C3A06FF;
constexpr std::uint32_t red300 = 0xFCA5A5FF;
constexpr std::uint32_t red600 = 0xC81E1EFF;
constexpr std::uint32_t red800 = 0x991B1BFF;
constexpr std::uint32_t rec300 = 0xFF9A9EFF;
constexpr std::uint32_t rec400 = 0xFF6369FF;
constexpr std::uint32_t rec600 = 0xD12F35FF;
constexpr std::uint32_t rec700 = 0xB8232AFF;
constexpr std::uint32_t rec800 = 0xA3161CFF;
// These four are listed as primitives but have no semantic token, so they look the same in every
// appearance.
constexpr std::uint32_t googleBlue = 0x4285F4FF;
constexpr std::uint32_t googleGreen = 0x34A853FF;
constexpr std::uint32_t googleYellow = 0xFBBC05FF;
constexpr std::uint32_t googleRed = 0xEA4335FF;
} // namespace p

// Shortens the table rows. The four values share one type, so the compiler cannot notice two
// swapped columns; the order must stay light, dark, high-contrast light, high-contrast dark. The
// name goes through fromLatin1, so keep it to Latin-1 characters.
DesignTokenColor dyn(const char* name, std::uint32_t light, std::uint32_t dark, std::uint32_t lightContrast,
                     std::uint32_t darkContrast) {
    return DesignTokenColor::dynamic(QString::fromLatin1(name), light, dark, lightContrast, darkContrast);
}

// Alias first, token second, and the two may differ by more than the prefix: alias "accent" holds
// "vl.tint", while "vl.accent" belongs to alias "accentFill". Check both columns before renaming
// or looking up either.
ColorTokenEntry entry(const char* alias, DesignTokenColor color) {
    return ColorTokenEntry{QString::fromLatin1(alias), std::move(color)};
}

} // namespace

// The lambda fills the table during the first call, and C++ guarantees that this initialisation
// runs once even when threads race for it. Later calls return the same vector.
const std::vector<PrimitiveColor>& primitiveColors() {
    static const std::vector<PrimitiveColor> table = [] {
        std::vector<PrimitiveColor> t;
        // The name becomes the key in DesignTokens.Primitive, and nothing ties it to the constant
        // beside it, so both must be edited together. A constant without a row here stays
        // invisible to QML, and a repeated name would replace the earlier colour when DesignTokens
        // inserts it.
        auto add = [&t](const char* name, std::uint32_t rgba) { t.push_back({QString::fromLatin1(name), rgba}); };
        add("white", p::white);
        add("black", p::black);
        add("neutral50", p::neutral50);
        add("neutral100", p::neutral100);
        add("neutral200", p::neutral200);
        add("neutral300", p::neutral300);
        add("neutral400", p::neutral400);
        add("neutral500", p::neutral500);
        add("neutral600", p::neutral600);
        add("neutral700", p::neutral700);
        add("neutral800", p::neutral800);
        add("neutral850", p::neutral850);
        add("neutral900", p::neutral900);
        add("neutral950", p::neutral950);
        add("lime50", p::lime50);
        add("lime100", p::lime100);
        add("lime200", p::lime200);
        add("lime300", p::lime300);
        add("lime400", p::lime400);
        add("lime500", p::lime500);
        add("lime600", p::lime600);
        add("lime700", p::lime700);
        add("lime800", p::lime800);
        add("lime900", p::lime900);
        add("lime950", p::lime950);
        add("googleBlue", p::googleBlue);
        add("googleGreen", p::googleGreen);
        add("googleYellow", p::googleYellow);
        add("googleRed", p::googleRed);
        return t;
    }();
    return table;
}

// Values are opaque where a colour stands alone and translucent where it must tint whatever lies
// below: hairline is black at 0x1A (26/255, about 10 %) in light and white at 0x1F (about 12 %) in
// dark. High contrast raises those alphas, here to 0x66 (40 %) and 0x80 (50 %). Each token name
// starts with "vl." and no alias does, so one string cannot mean two rows. glassToken() and
// toneColors() spell names from this table, and DesignTokens::refresh() needs "vl.scrim" in it.
const std::vector<ColorTokenEntry>& colorTokens() {
    // Columns: light, dark, high-contrast light, high-contrast dark.
    static const std::vector<ColorTokenEntry> table = {
        // Grounds and surfaces.
        entry("canvas", dyn("vl.canvas", p::white, p::neutral900, p::white, p::black)),
        entry("windowGround", dyn("vl.windowBackground", 0xF3F3F5FF, 0x151618FF, p::white, p::black)),
        entry("surface", dyn("vl.surface", p::white, p::neutral850, p::white, 0x0D0D0EFF)),
        entry("surfaceRaised", dyn("vl.surfaceRaised", p::white, p::neutral800, p::white, 0x141416FF)),
        entry("surfaceSunken", dyn("vl.surfaceSunken", 0xF6F6F8FF, 0x151618FF, 0xEDEDF0FF, p::black)),
        entry("field", dyn("vl.field", p::white, 0x26272BFF, p::white, p::black)),
        entry("segmentThumb", dyn("vl.segmentThumb", p::white, 0x3A3B40FF, p::white, p::neutral800)),
        // Text.
        entry("text", dyn("vl.text", p::neutral900, 0xF2F2F4FF, p::black, p::white)),
        entry("textSecondary", dyn("vl.textSecondary", p::neutral600, 0xB4B7BDFF, p::neutral800, p::neutral200)),
        entry("textMuted", dyn("vl.textMuted", 0x5F636BFF, 0xABAEB5FF, p::neutral700, p::neutral300)),
        // Disabled labels, hints and placeholders: a placeholder is read, so
        // at least 4.5 : 1 on every ground, as other text.
        entry("textTertiary", dyn("vl.textTertiary", 0x676A72FF, 0xA0A3AAFF, p::neutral600, p::neutral400)),
        entry("textOnAccent", dyn("vl.textOnAccent", p::lime950, p::lime950, p::black, p::black)),
        entry("textOnDanger", dyn("vl.textOnDanger", p::white, 0x2A0A0AFF, p::white, p::black)),
        // Lines and fills.
        entry("hairline", dyn("vl.hairline", 0x0000001A, 0xFFFFFF1F, 0x00000066, 0xFFFFFF80)),
        entry("separator", dyn("vl.separator", 0x0000001F, 0xFFFFFF24, 0x00000080, 0xFFFFFF99)),
        entry("borderStrong", dyn("vl.borderStrong", 0xC4C6CCFF, 0x52545BFF, p::neutral500, p::neutral400)),
        entry("fillSecondary", dyn("vl.fillSecondary", 0x0000000F, 0xFFFFFF17, 0x0000001F, 0xFFFFFF2E)),
        entry("fillSelected", dyn("vl.fillSelected", 0x84CC162E, 0x84CC1628, 0x65A30D40, 0x9CD23247)),
        entry("rowHover", dyn("vl.rowHover", 0x0000000A, 0xFFFFFF0F, 0x0000001A, 0xFFFFFF24)),
        // Accent.
        entry("accent", dyn("vl.tint", p::lime700, p::lime400, p::lime800, p::lime300)),
        entry("accentFill", dyn("vl.accent", p::lime500, p::lime500, p::lime500, p::lime400)),
        entry("accentPressed", dyn("vl.accentPressed", p::lime600, p::lime600, p::lime600, p::lime500)),
        entry("accentText", dyn("vl.accentText", 0x44700DFF, 0xA8D94AFF, p::lime900, 0xC5E67FFF)),
        entry("accentTint", dyn("vl.accentTint", 0x84CC161F, 0x84CC1629, 0x84CC1638, 0x9CD23238)),
        // Status.
        entry("success", dyn("vl.success", p::green700, p::green400, p::green800, p::green200)),
        entry("successTint", dyn("vl.successTint", 0x15803D17, 0x4ADE801F, 0x15803D26, 0x4ADE802E)),
        entry("warning", dyn("vl.warning", p::amber700, p::amber400, p::amber800, p::amber300)),
        entry("warningTint", dyn("vl.warningTint", 0xD977061A, 0xFBBF241F, 0xD9770626, 0xFBBF242E)),
        entry("danger", dyn("vl.danger", p::red600, 0xFA8686FF, p::red800, p::red300)),
        entry("dangerPressed", dyn("vl.dangerPressed", 0xA51919FF, 0xE35D5DFF, 0x7F1616FF, 0xF88C8CFF)),
        entry("dangerTint", dyn("vl.dangerTint", 0xDC262614, 0xF871711F, 0xDC262624, 0xF871712E)),
        entry("recording", dyn("vl.recording", p::rec700, 0xFF8589FF, p::rec800, p::rec300)),
        entry("recordingTint", dyn("vl.recordingTint", 0xE5484D1C, 0xFF636926, 0xE5484D2E, 0xFF63693D)),
        // Scroller knobs of the note editor.
        entry("scrollerKnob", dyn("vl.scrollerKnob", 0x00000040, 0xFFFFFF40, 0x00000099, 0xFFFFFFB3)),
        entry("scrollerKnobActive", dyn("vl.scrollerKnobActive", 0x00000073, 0xFFFFFF73, 0x000000CC, 0xFFFFFFE6)),
        // Glass levels: translucent where the desktop blurs behind the
        // window, opaque where it cannot or the user asked for it.
        entry("glassPanel", dyn("vl.glass.panel", 0xF6F6F8D1, 0x202124D1, 0xF6F6F8F2, 0x0D0D0EF2)),
        entry("glassPanelOpaque", dyn("vl.glass.panel.opaque", 0xF4F4F6FF, 0x222326FF, p::white, p::black)),
        entry("glassMenu", dyn("vl.glass.menu", 0xFAFAFBD9, 0x2A2B2FD9, 0xFFFFFFF2, 0x141416F2)),
        entry("glassMenuOpaque", dyn("vl.glass.menu.opaque", 0xF9F9FAFF, 0x2A2B2FFF, p::white, 0x141416FF)),
        entry("glassControl", dyn("vl.glass.control", 0xFFFFFF99, 0xFFFFFF1F, 0xFFFFFFE6, 0xFFFFFF33)),
        entry("glassControlOpaque", dyn("vl.glass.control.opaque", 0xECEDEFFF, 0x37373BFF, 0xECEDEFFF, 0x37373BFF)),
        entry("glassToast", dyn("vl.glass.toast", 0xFFFFFFE0, 0x2A2B2FE0, 0xFFFFFFF7, 0x141416F7)),
        entry("glassToastOpaque", dyn("vl.glass.toast.opaque", p::white, 0x2A2B2FFF, p::white, 0x141416FF)),
        entry("glassEdge", dyn("vl.glass.edge", 0xFFFFFFB3, 0xFFFFFF1A, 0x00000066, 0xFFFFFF80)),
        // Behind a modal card.
        entry("scrim", dyn("vl.scrim", 0x00000047, 0x0000008C, 0x00000080, 0x000000B3)),
    };
    return table;
}

// Scans the table from the top and returns a copy of the first row whose alias or token name
// matches exactly, including case. Both "textMuted" and "vl.textMuted" give the same colour. An
// unknown name gives nullopt, and so do the shadow layer names such as "vl.shadow.xs.key", which
// are not rows of colorTokens().
std::optional<DesignTokenColor> colorToken(const QString& nameOrAlias) {
    for (const ColorTokenEntry& e : colorTokens())
        if (e.alias == nameOrAlias || e.color.name == nameOrAlias) return e.color;
    return std::nullopt;
}

// Returns aliases, so the tone itself does not depend on the appearance; the colours change when
// the aliases are resolved. Danger, for example, gives "danger", "dangerTint", "danger". An alias
// renamed in colorTokens() must be renamed here too, since the strings are not checked at compile
// time.
ToneColors toneColors(VLTone::Value tone) {
    auto colors = [](const char* fg, const char* fill, const char* border) {
        return ToneColors{QString::fromLatin1(fg), QString::fromLatin1(fill), QString::fromLatin1(border)};
    };
    // Without a default label, compilers that check enum switches can report an enumerator added
    // to VLTone but not handled here.
    switch (tone) {
    case VLTone::Neutral:
        // Neutral has no status colour of its own: it borrows the secondary text and fill and
        // takes the hairline as border.
        return colors("textSecondary", "fillSecondary", "hairline");
    case VLTone::Accent:
        return colors("accentText", "accentTint", "accent");
    case VLTone::Success:
        return colors("success", "successTint", "success");
    case VLTone::Warning:
        return colors("warning", "warningTint", "warning");
    case VLTone::Danger:
        return colors("danger", "dangerTint", "danger");
    case VLTone::Recording:
        return colors("recording", "recordingTint", "recording");
    }
    // Reached just for a number that is none of the enumerators, such as an integer cast to the
    // enum. It then looks like Neutral.
    return colors("textSecondary", "fillSecondary", "hairline");
}

// Builds the token name, not the alias: Menu with opaque set gives "vl.glass.menu.opaque", whose
// alias is "glassMenuOpaque".
QString glassToken(VLGlassLevel::Value level, bool opaque) {
    QString base;
    switch (level) {
    case VLGlassLevel::Panel:
        base = QStringLiteral("vl.glass.panel");
        break;
    case VLGlassLevel::Menu:
        base = QStringLiteral("vl.glass.menu");
        break;
    case VLGlassLevel::Control:
        base = QStringLiteral("vl.glass.control");
        break;
    case VLGlassLevel::Toast:
        base = QStringLiteral("vl.glass.toast");
        break;
    }
    // The suffix works because each level has two rows in colorTokens() that differ by ".opaque";
    // a new level needs both.
    return opaque ? base + QStringLiteral(".opaque") : base;
}

// From "xs" to "lg" the blur radius grows in both layers, from 1 to 8 for the key and from 3 to 32
// for the ambient one, and the ambient layer is fainter than its key throughout. The colours are
// black and vary in alpha alone: the xs key is 0x1A (10 %) in light and 0x59 (35 %) in dark. The
// two numbers after each colour are radius, then vertical offset. The names become the keys of
// DesignTokens.Shadow.
const std::vector<ShadowToken>& shadowTokens() {
    // Two layers each: a tight key shadow that anchors the edge and a soft
    // ambient one that lifts the surface. Dark grounds need denser shadows to
    // read at all.
    static const std::vector<ShadowToken> table = {
        {QStringLiteral("xs"),
         {dyn("vl.shadow.xs.key", 0x0000001A, 0x00000059, 0x00000026, 0x00000073), 1, 1},
         {dyn("vl.shadow.xs.ambient", 0x0000000D, 0x00000033, 0x00000014, 0x00000040), 3, 0}},
        {QStringLiteral("sm"),
         {dyn("vl.shadow.sm.key", 0x0000001F, 0x00000066, 0x0000002B, 0x00000080), 2, 1},
         {dyn("vl.shadow.sm.ambient", 0x00000012, 0x00000040, 0x0000001A, 0x0000004D), 8, 2}},
        {QStringLiteral("md"),
         {dyn("vl.shadow.md.key", 0x00000024, 0x00000073, 0x00000030, 0x0000008C), 4, 2},
         {dyn("vl.shadow.md.ambient", 0x00000014, 0x0000004D, 0x0000001F, 0x00000059), 16, 6}},
        {QStringLiteral("lg"),
         {dyn("vl.shadow.lg.key", 0x00000029, 0x00000080, 0x00000033, 0x00000099), 8, 4},
         {dyn("vl.shadow.lg.ambient", 0x0000001A, 0x00000059, 0x00000024, 0x00000066), 32, 16}},
    };
    return table;
}

} // namespace vellora::design
