/*
 * Holds the design palette, type ramp and shadows to their fixed values and to minimum contrast
 * ratios. Colours are looked up by alias or full name and resolved for one of four appearances.
 * The contrast suite runs once per appearance and lays translucent colours over their ground
 * before it measures a ratio. The font checks build real QFont objects from the tokens, so they
 * cover the conversion as well as the table.
 */
#include "VelloraProduct/qml/Design/DesignPalette.h"
#include "VelloraProduct/qml/Design/TypeRamp.h"

#include <QFontMetricsF>
#include <QSet>
#include <utility>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::design;

namespace {

// Feeds both the loops below and the parameters of the contrast suite, so an appearance left out
// here goes unchecked in both.
const Appearance allAppearances[] = {Appearance::Light, Appearance::Dark, Appearance::LightContrast, Appearance::DarkContrast};

// The results also serve as test name suffixes, which GoogleTest wants unique and made of letters,
// digits or underscores.
std::string appearanceName(Appearance appearance) {
    switch (appearance) {
    case Appearance::Light:
        return "light";
    case Appearance::Dark:
        return "dark";
    case Appearance::LightContrast:
        return "lightContrast";
    case Appearance::DarkContrast:
        return "darkContrast";
    }
    // Reached only by a value outside the enumeration. Without a default branch above, a compiler
    // can still warn about an enumerator that has no case.
    return "unknown";
}

// An unknown alias records a failure and yields an invalid colour, so the calling test runs on and
// can report further aliases. ASSERT_TRUE cannot be used here because it returns without a value.
QColor token(const char* alias, Appearance appearance) {
    const auto color = colorToken(QString::fromLatin1(alias));
    EXPECT_TRUE(color.has_value()) << alias;
    return color ? color->resolve(appearance) : QColor();
}

TEST(ColorTokens, NamesAreUniqueAndCarryThePrefix) {
    QSet<QString> names;
    QSet<QString> aliases;
    for (const ColorTokenEntry& entry : colorTokens()) {
        EXPECT_TRUE(entry.color.name.startsWith(QStringLiteral("vl."))) << entry.color.name.toStdString();
        EXPECT_FALSE(names.contains(entry.color.name)) << entry.color.name.toStdString();
        // Names and aliases are both lookup keys, so a duplicate of either would make a lookup
        // ambiguous.
        EXPECT_FALSE(aliases.contains(entry.alias)) << entry.alias.toStdString();
        names.insert(entry.color.name);
        aliases.insert(entry.alias);
        for (Appearance a : allAppearances)
            EXPECT_TRUE(entry.color.resolve(a).isValid()) << entry.color.name.toStdString() << " " << appearanceName(a);
    }
    // These aliases must exist whatever else the palette holds; further tokens may be added
    // without touching the list.
    for (const char* used :
         {"canvas",        "surface",   "surfaceRaised", "surfaceSunken", "field",         "windowGround", "text",
          "textSecondary", "textMuted", "textTertiary",  "hairline",      "separator",     "borderStrong", "fillSecondary",
          "fillSelected",  "rowHover",  "segmentThumb",  "accent",        "accentFill",    "accentText",   "accentTint",
          "success",       "warning",   "danger",        "recording",     "recordingTint", "scrollerKnob", "scrollerKnobActive"})
        EXPECT_TRUE(aliases.contains(QString::fromLatin1(used))) << used;
    for (const char* named : {"vl.tint", "vl.scrollerKnob", "vl.scrollerKnobActive", "vl.glass.control.opaque"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(named))) << named;
}

TEST(ColorTokens, ControlGlassOpaqueHasItsFixedValues) {
    // The lookup takes the full dotted name here, while the contrast checks below pass aliases.
    const DesignTokenColor glass = *colorToken(QStringLiteral("vl.glass.control.opaque"));
    EXPECT_EQ(glass.resolve(Appearance::Light), QColor(0xEC, 0xED, 0xEF));
    // The high-contrast appearances share the value of their base appearance for this token.
    EXPECT_EQ(glass.resolve(Appearance::LightContrast), QColor(0xEC, 0xED, 0xEF));
    EXPECT_EQ(glass.resolve(Appearance::Dark), QColor(0x37, 0x37, 0x3B));
    EXPECT_EQ(glass.resolve(Appearance::DarkContrast), QColor(0x37, 0x37, 0x3B));
}

TEST(ColorTokens, DynamicColourPicksTheValueOfTheAppearance) {
    // The values come in the order light, dark, light contrast, dark contrast, each packed as
    // RRGGBBAA with alpha last, unlike Qt's own AARRGGBB. All sixteen bytes differ, so a swapped
    // channel or appearance shows up.
    const DesignTokenColor color =
        DesignTokenColor::dynamic(QStringLiteral("vl.test"), 0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
    EXPECT_EQ(color.resolve(Appearance::Light), QColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(color.resolve(Appearance::Dark), QColor(0x55, 0x66, 0x77, 0x88));
    EXPECT_EQ(color.resolve(Appearance::LightContrast), QColor(0x99, 0xAA, 0xBB, 0xCC));
    EXPECT_EQ(color.resolve(Appearance::DarkContrast), QColor(0xDD, 0xEE, 0xFF, 0x00));
}

TEST(Primitives, LimeAndNeutralRampsArePresent) {
    QSet<QString> names;
    for (const PrimitiveColor& color : primitiveColors()) names.insert(color.name);
    // Only the presence of these ramp steps is checked, not their values.
    for (const char* name : {"lime500", "lime700", "neutral200"}) EXPECT_TRUE(names.contains(QString::fromLatin1(name)));
}

class Contrast : public ::testing::TestWithParam<Appearance> {};

// Text must stay readable on every surface it is set on: 4.5:1 for body
// text and placeholders (translucent fills are laid over the surface first).
TEST_P(Contrast, BodyTextOnItsSurfaces) {
    const Appearance a = GetParam();
    // Solid grounds only: the glass surfaces take part through their opaque variants.
    const char* grounds[] = {"canvas", "windowGround",     "surface",         "surfaceRaised",   "surfaceSunken",
                             "field",  "glassPanelOpaque", "glassMenuOpaque", "glassToastOpaque"};
    const char* texts[] = {"text",    "textSecondary", "textMuted", "textTertiary", "accentText",
                           "success", "warning",       "danger",    "recording"};
    for (const char* ground : grounds) {
        const QColor bottom = token(ground, a);
        // A ratio needs a final colour. A translucent ground would depend on whatever lies beneath
        // it, so the test stops here.
        ASSERT_EQ(bottom.alpha(), 255) << ground << " must be opaque";
        // The text is composited too, since a translucent text colour reaches the eye mixed with
        // its ground.
        for (const char* text : texts)
            EXPECT_GE(contrastRatio(compositeOver(token(text, a), bottom), bottom), 4.5) << text << " on " << ground;
        // These fills are laid over each ground in turn, so one fill is measured against as many
        // final colours as there are grounds.
        for (const char* fill : {"rowHover", "fillSelected", "fillSecondary"}) {
            const QColor under = compositeOver(token(fill, a), bottom);
            for (const char* text : {"text", "textSecondary", "textMuted", "accentText"})
                EXPECT_GE(contrastRatio(token(text, a), under), 4.5) << text << " on " << fill << " over " << ground;
        }
        // Counts through the enumeration by value, which relies on Neutral being first, Recording
        // last and no gaps between them. A tone added after Recording needs a new upper bound.
        for (int tone = VLTone::Neutral; tone <= VLTone::Recording; ++tone) {
            const ToneColors colors = toneColors(VLTone::Value(tone));
            // toneColors gives token names rather than colours, so both the fill and the
            // foreground go through the palette again.
            const QColor tint = compositeOver(colorToken(colors.fill)->resolve(a), bottom);
            EXPECT_GE(contrastRatio(colorToken(colors.foreground)->resolve(a), tint), 4.5)
                << "tone " << tone << " text on its tint over " << ground;
            EXPECT_GE(contrastRatio(token("text", a), tint), 4.5) << "text on tone " << tone << " over " << ground;
        }
    }
    // Control glass is held to a shorter list than the grounds above: only the two main text
    // colours.
    const QColor controlGlass = token("glassControlOpaque", a);
    for (const char* text : {"text", "textSecondary"})
        EXPECT_GE(contrastRatio(token(text, a), controlGlass), 4.5) << text << " on control glass";
    EXPECT_GE(contrastRatio(token("textOnAccent", a), token("accentFill", a)), 4.5);
    // The pressed fills are measured as well, so a label stays readable while its button is held
    // down.
    EXPECT_GE(contrastRatio(token("textOnAccent", a), token("accentPressed", a)), 4.5);
    EXPECT_GE(contrastRatio(token("textOnDanger", a), token("danger", a)), 4.5);
    EXPECT_GE(contrastRatio(token("textOnDanger", a), token("dangerPressed", a)), 4.5);
}

// A disabled control stays legible: its label (the tertiary text colour, or
// the muted one on a disabled button's quiet fill) meets 3 : 1 on every
// surface it is set on.
TEST_P(Contrast, DisabledLabelsOnTheirSurfaces) {
    const Appearance a = GetParam();
    for (const char* ground : {"canvas", "windowGround", "surface", "surfaceRaised", "surfaceSunken", "field", "glassPanelOpaque",
                               "glassMenuOpaque"}) {
        const QColor bottom = token(ground, a);
        EXPECT_GE(contrastRatio(token("textTertiary", a), bottom), 3.0) << "textTertiary on " << ground;
        // The button's quiet fill is laid over the ground first, because the label is seen against
        // that mix and not against the ground alone.
        const QColor quietFill = compositeOver(token("fillSecondary", a), bottom);
        EXPECT_GE(contrastRatio(token("textMuted", a), quietFill), 3.0) << "disabled button on " << ground;
    }
}

// The suffix makes a failure name its appearance, as in
// Appearances/Contrast.BodyTextOnItsSurfaces/dark.
INSTANTIATE_TEST_SUITE_P(Appearances, Contrast, ::testing::ValuesIn(allAppearances),
                         [](const ::testing::TestParamInfo<Appearance>& info) { return appearanceName(info.param); });

// Each high-contrast appearance is compared with its own base, and each text colour with the
// canvas of its own appearance. An equal ratio passes.
TEST(ColorTokens, HighContrastNeverLowersTheContrastOfText) {
    for (auto [contrast, base] :
         {std::pair{Appearance::LightContrast, Appearance::Light}, std::pair{Appearance::DarkContrast, Appearance::Dark}})
        for (const char* text : {"text", "textSecondary", "textMuted", "accentText", "danger", "warning", "success"})
            EXPECT_GE(contrastRatio(token(text, contrast), token("canvas", contrast)),
                      contrastRatio(token(text, base), token("canvas", base)))
                << text << " in " << appearanceName(contrast);
}

TEST(TypeRamp, GivenSizesAndWeights) {
    struct Given {
        const char* name;
        double size;
        int weight;
    };
    for (const Given& given :
         {Given{"body", 13, 400}, Given{"callout", 12, 400}, Given{"sectionHeader", 12, 500}, Given{"pageTitle", 20, 600},
          Given{"display", 32, 300}, Given{"timer", 56, 200}, Given{"reading", 15, 400}}) {
        const FontToken* token = fontToken(QString::fromLatin1(given.name));
        // Stops the test here, as the token is dereferenced next.
        ASSERT_NE(token, nullptr) << given.name;
        EXPECT_EQ(token->size, given.size) << given.name;
        EXPECT_EQ(token->weight, given.weight) << given.name;
        const QFont font = makeFont(*token);
        // Sizes are set in pixels, not points, so they do not change with the screen's DPI. The
        // whole-number sizes in this table lose nothing in the cast.
        EXPECT_EQ(font.pixelSize(), int(given.size)) << given.name;
    }
    EXPECT_DOUBLE_EQ(readingLineSpacing, 5.25);
    // These names must resolve, but their sizes and weights are left open.
    for (const char* used : {"meta", "rowTitle", "noteTitle", "headline", "sectionTitle"})
        EXPECT_NE(fontToken(QString::fromLatin1(used)), nullptr) << used;
}

// Equal advances keep a running timer from shifting sideways as its digits change. The outcome
// depends on the font the system really supplies, so a failure prints the family.
TEST(TypeRamp, TimerDigitsAreTabular) {
    const QFont font = makeFont(*fontToken(QStringLiteral("timer")));
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit << " in " << font.family().toStdString();
}

TEST(Shadows, FourLevelsOfTwoLayers) {
    QStringList names;
    for (const ShadowToken& shadow : shadowTokens()) {
        names.append(shadow.name);
        // The ambient layer must spread wider than the key layer at each level.
        EXPECT_GT(shadow.ambient.radius, shadow.key.radius) << shadow.name.toStdString();
        for (Appearance a : allAppearances) {
            // A layer with zero alpha would vanish, leaving a shadow of one layer in that
            // appearance.
            EXPECT_GT(shadow.key.color.resolve(a).alpha(), 0);
            EXPECT_GT(shadow.ambient.color.resolve(a).alpha(), 0);
        }
    }
    // The order counts too: the list has to run from the smallest level to the largest.
    EXPECT_EQ(names, (QStringList{QStringLiteral("xs"), QStringLiteral("sm"), QStringLiteral("md"), QStringLiteral("lg")}));
}

} // namespace
