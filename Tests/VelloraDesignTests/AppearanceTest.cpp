/*
 * Checks how a window's light, dark and contrast look is worked out from the application's
 * choices, the desktop's preferences and the palette. The table runs the pure rule,
 * resolveAppearance. The portal test feeds settings one by one into a single DesktopPreferences,
 * so its steps depend on their order. The last tests drive a live VLAppearance, first with a
 * desktop source the test controls and then with the portal one.
 */
#include "VelloraProduct/qml/Design/DesktopAppearance.h"
#include "TestCases.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <ostream>

using namespace vellora;
using namespace vellora::design;

namespace {

// An aggregate: the braces in the table fill the inherited name first and then these fields in
// order, so moving a field changes what the rows mean.
struct ResolveCase : vellora::test::NamedCase {
    AppearanceChoices choices;
    // Dark comes first and high contrast second. An empty value is not false: empty leaves the
    // scheme to the palette, while false asks for light even over a dark palette.
    DesktopPreferences desktop;
    bool paletteIsDark;
    Appearance expected;
};

class ResolveAppearance : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAppearance, ChoosesTheWindowAppearance) {
    const ResolveCase& c = GetParam();
    EXPECT_EQ(resolveAppearance(c.choices, c.desktop, c.paletteIsDark), c.expected);
}

// Scheme and contrast are settled separately. In appLightOverDesktopDark the application gives
// Light but leaves contrast to the desktop, whose true makes it LightContrast.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAppearance,
    ::testing::Values(
        ResolveCase{"nothingKnownIsLight", {}, {}, false, Appearance::Light},
        ResolveCase{"darkPaletteWithoutPortal", {}, {}, true, Appearance::Dark},
        ResolveCase{"portalDarkWins", {}, {true, {}, {}, {}}, false, Appearance::Dark},
        ResolveCase{"portalLightOverDarkPalette", {}, {false, {}, {}, {}}, true, Appearance::Light},
        ResolveCase{"portalHighContrast", {}, {true, true, {}, {}}, false, Appearance::DarkContrast},
        ResolveCase{"appLightOverDesktopDark",
                    {VLColorScheme::Light, VLPreference::FollowSystem, {}, {}},
                    {true, true, {}, {}},
                    false,
                    Appearance::LightContrast},
        ResolveCase{"appContrastOffOverDesktop",
                    {VLColorScheme::Dark, VLPreference::Off, {}, {}},
                    {false, true, {}, {}},
                    false,
                    Appearance::Dark},
        ResolveCase{
            "appContrastOn", {VLColorScheme::FollowSystem, VLPreference::On, {}, {}}, {}, false, Appearance::LightContrast}),
    vellora::test::caseName);

TEST(PortalSettings, ReadsSchemeContrastAndMotion) {
    DesktopPreferences p;
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    EXPECT_TRUE(applyPortalSetting(p, appearance, QStringLiteral("color-scheme"), QVariant::fromValue(1u)));
    EXPECT_EQ(p.prefersDark, true);
    // Older portals wrap the value in a second variant.
    EXPECT_TRUE(applyPortalSetting(p, appearance, QStringLiteral("color-scheme"),
                                   QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u)))));
    EXPECT_EQ(p.prefersDark, false);
    EXPECT_TRUE(applyPortalSetting(p, appearance, QStringLiteral("color-scheme"), QVariant::fromValue(0u)));
    // Zero empties the field instead of storing false, so the palette can decide again.
    EXPECT_EQ(p.prefersDark, std::nullopt);
    // The result reports a change, not a known key: the same zero a second time returns false.
    EXPECT_FALSE(applyPortalSetting(p, appearance, QStringLiteral("color-scheme"), QVariant::fromValue(0u)));

    EXPECT_TRUE(applyPortalSetting(p, appearance, QStringLiteral("contrast"), QVariant::fromValue(1u)));
    EXPECT_EQ(p.highContrast, true);
    // This key writes the same field as contrast above, but carries a plain boolean.
    EXPECT_TRUE(applyPortalSetting(p, QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"),
                                   QVariant(false)));
    EXPECT_EQ(p.highContrast, false);
    // The sense is inverted here: animations switched off mean reduced motion.
    EXPECT_TRUE(applyPortalSetting(p, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                   QVariant(false)));
    EXPECT_EQ(p.reduceMotion, true);
    EXPECT_FALSE(applyPortalSetting(p, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"),
                                    QVariant(QStringLiteral("Adwaita"))));
    EXPECT_FALSE(applyPortalSetting(p, appearance, QStringLiteral("accent-color"), QVariant(1.0)));
}

TEST(VLAppearance, FollowsTheDesktopUntilTheApplicationChooses) {
    auto desktop = std::make_unique<FixedDesktopAppearance>();
    // Taken before the move hands over ownership; valid only while the VLAppearance lives.
    FixedDesktopAppearance* source = desktop.get();
    VLAppearance appearance(std::move(desktop));
    EXPECT_EQ(appearance.appearance(), Appearance::Light);
    EXPECT_FALSE(appearance.reduceMotion());

    QSignalSpy changed(&appearance, &VLAppearance::appearanceChanged);
    source->setPreferences({true, {}, true, true});
    // Several preferences arriving together give one signal, not one each.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(appearance.dark());
    EXPECT_FALSE(appearance.highContrast());
    EXPECT_TRUE(appearance.reduceMotion());
    EXPECT_TRUE(appearance.reduceTransparency());

    appearance.setColorScheme(VLColorScheme::Light);
    appearance.setContrast(VLPreference::On);
    // Off means motion is not reduced, even though the desktop asks for it.
    appearance.setMotion(VLPreference::Off);
    EXPECT_EQ(appearance.appearance(), Appearance::LightContrast);
    EXPECT_FALSE(appearance.reduceMotion());

    // The desktop changing again no longer moves what the application set.
    const int before = changed.count();
    source->setPreferences({false, false, true, true});
    EXPECT_EQ(appearance.appearance(), Appearance::LightContrast);
    EXPECT_EQ(changed.count(), before);

    // The desktop's last values were kept while overridden, so following it again gives Light, not
    // the dark it first reported.
    appearance.setColorScheme(VLColorScheme::FollowSystem);
    appearance.setContrast(VLPreference::FollowSystem);
    EXPECT_EQ(appearance.appearance(), Appearance::Light);
}

TEST(VLAppearance, PortalWithoutASessionBusKeepsTheDefaults) {
    VLAppearance appearance(std::make_unique<PortalDesktopAppearance>());
    EXPECT_FALSE(appearance.blurAvailable());
    EXPECT_FALSE(appearance.reduceTransparency());
}

} // namespace
