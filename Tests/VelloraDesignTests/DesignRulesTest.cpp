/*
 * Pins the results of the rule functions in DesignRules.h: avatar initials, plan badges, row
 * titles, level meter bars and the choice between glass and an opaque fill. Each check calls a
 * function with fixed input and compares the value it returns, so no QML engine or window is
 * needed. The two table-driven suites take their rows from structs built on NamedCase, and
 * caseName turns a row into the test's name. The direction checks go further and lay the title out
 * with QTextLayout, because only glyph positions show whether a control character reaches the text
 * after it.
 */
#include "VelloraProduct/qml/Design/DesignRules.h"
#include "TestCases.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <cmath>
#include <limits>

using namespace vellora::design;

namespace {

// The base is filled first in aggregate initialisation, so each row starts with its name, followed
// by the fields in declaration order.
struct InitialsCase : vellora::test::NamedCase {
    QString input;
    QString initials;
};

class AvatarInitials : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(AvatarInitials, TakesTheFirstCharacterOfTheFirstTwoWords) {
    EXPECT_EQ(avatarInitials(GetParam().input), GetParam().initials);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AvatarInitials,
    ::testing::Values(
        InitialsCase{"twoWords", QStringLiteral("Ada Lovelace"), QStringLiteral("AL")},
        InitialsCase{"threeWordsKeepTwo", QStringLiteral("Grace Brewster Hopper"), QStringLiteral("GB")},
        InitialsCase{"oneWord", QStringLiteral("ada"), QStringLiteral("A")},
        InitialsCase{"lowerCaseIsRaised", QStringLiteral("jan de vries"), QStringLiteral("JD")},
        InitialsCase{"extraBlanks", QStringLiteral("  Mary \t Ann  "), QStringLiteral("MA")},
        InitialsCase{"emailUsesTheLocalPart", QStringLiteral("jane.doe@example.com"), QStringLiteral("J")},
        InitialsCase{"emailWithBlanksInTheLocalPart", QStringLiteral("Jane Doe@example.com"), QStringLiteral("JD")},
        InitialsCase{"atSignOnly", QStringLiteral("@example.com"), QString()}, InitialsCase{"empty", QString(), QString()},
        InitialsCase{"blank", QStringLiteral("   "), QString()},
        InitialsCase{"accentedLetter", QStringLiteral("élodie ørsted"), QStringLiteral("ÉØ")},
        InitialsCase{"combiningMarkStaysWithItsLetter", QStringLiteral("e\u0301mile zola"), QStringLiteral("E\u0301Z")},
        InitialsCase{"characterOutsideTheBasicPlane", QStringLiteral("\U0001D400lpha beta"), QStringLiteral("\U0001D400B")}),
    vellora::test::caseName);

TEST(PlanBadge, ReadsProOrFreeWithItsAccessibilityLabelAndColour) {
    // The third value is the alias of a colour token, not a colour, so it has to match a name the
    // palette knows.
    EXPECT_EQ(planBadge(true), (PlanBadgeText{QStringLiteral("PRO"), QStringLiteral("Pro"), QStringLiteral("accentText")}));
    EXPECT_EQ(planBadge(false),
              (PlanBadgeText{QStringLiteral("FREE"), QStringLiteral("Free plan"), QStringLiteral("textSecondary")}));
}

TEST(ListRowTitle, EmptyTitleReadsUntitled) {
    EXPECT_EQ(listRowTitle(QString()), QStringLiteral("Untitled"));
    EXPECT_EQ(listRowTitle(QStringLiteral("Groceries")), QStringLiteral("Groceries"));
    // Only a title of no characters is replaced; a single blank is kept as it is.
    EXPECT_EQ(listRowTitle(QStringLiteral(" ")), QStringLiteral(" "));
}

struct IsolationCase : vellora::test::NamedCase {
    QString title;
};

class IsolatedTitle : public ::testing::TestWithParam<IsolationCase> {};

// Laid out as a row would draw it with text after it, in a left-to-right
// window: whatever direction controls the title holds, the text after it
// stays after it and reads left to right.
TEST_P(IsolatedTitle, EndsEveryDirectionControlOfTheTitle) {
    const QString shown = isolatedTitle(GetParam().title);
    const QString tail = QStringLiteral(" at noon");
    // Title and tail share one layout, since a control left open in the title can only disturb
    // text of the same paragraph.
    QTextLayout layout(shown + tail);
    QTextOption option;
    // A fixed base direction keeps the title's own letters from deciding which way the whole line
    // runs.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    ASSERT_TRUE(line.isValid());
    // Only one line is created, so it must be wide enough for the whole text; characters that
    // wrapped would belong to no line.
    line.setLineWidth(10000);
    layout.endLayout();

    qreal titleRight = 0;
    for (const QGlyphRun& run : layout.glyphRuns(0, int(shown.size())))
        titleRight = std::max(titleRight, run.boundingRect().right());
    // Lies left of the first position compared, so the first character passes the order check.
    qreal previous = -1;
    // Starts one past the title's end, at the "a" of "at", because the tail opens with a blank.
    for (int i = int(shown.size()) + 1; i < int(shown.size() + tail.size()); ++i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        ASSERT_FALSE(runs.isEmpty());
        const qreal left = runs.constFirst().boundingRect().left();
        // Half a pixel of slack allows for glyph bounds that are not whole numbers.
        EXPECT_GE(left, titleRight - 0.5) << "character " << i << " drawn inside or before the title";
        EXPECT_GT(left, previous) << "character " << i << " out of order";
        previous = left;
    }
}

// The stray closing isolate is the hardest row: kept in the title, it would end the isolate
// wrapped around it, and the override after it would then turn the tail around.
INSTANTIATE_TEST_SUITE_P(
    Controls, IsolatedTitle,
    ::testing::Values(IsolationCase{"rightToLeftOverride", QStringLiteral("\u202Eevil")},
                      IsolationCase{"rightToLeftEmbedding", QStringLiteral("\u202B\u05E9\u05DC\u05D5\u05DD")},
                      IsolationCase{"isolateLeftOpen", QStringLiteral("\u2067\u05E9\u05DC\u05D5\u05DD")},
                      IsolationCase{"strayClosingIsolate", QStringLiteral("a\u2069\u202Eevil")},
                      IsolationCase{"overrideInsideAnIsolate", QStringLiteral("\u2066x\u202Eevil\u2069\u202Eevil")}),
    vellora::test::caseName);

TEST(IsolatedTitle, LeavesOutOnlyAClosingIsolateThatMatchesNothing) {
    EXPECT_EQ(isolatedTitle(QStringLiteral("Groceries")), QStringLiteral("\u2068Groceries\u2069"));
    EXPECT_EQ(isolatedTitle(QStringLiteral("a\u2069b")), QStringLiteral("\u2068ab\u2069"));
    EXPECT_EQ(isolatedTitle(QStringLiteral("\u2067a\u2069b")), QStringLiteral("\u2068\u2067a\u2069b\u2069"));
    // An isolate the title leaves open gets its own closing mark before the outer one, hence two
    // at the end.
    EXPECT_EQ(isolatedTitle(QStringLiteral("\u2067a")), QStringLiteral("\u2068\u2067a\u2069\u2069"));
}

// The meter shows levelMeterLevels, one levelBar each.
TEST(LevelMeter, ShortHistoryIsPaddedWithDimStubsOnTheLeft) {
    std::vector<double> levels(36, 0.5);
    levels.back() = 1.0;
    // 36 levels in 44 places leave 8 stubs, at 0 to 7. The oldest level lands at 8 with 0.5 x 28 =
    // 14, the newest at 43 with the full 28.
    const std::vector<double> shown = levelMeterLevels(levels, 44);
    ASSERT_EQ(shown.size(), 44u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(levelBar(shown[i], 28), (LevelBar{3, 0.45})) << "bar " << i;
    EXPECT_EQ(levelBar(shown[8], 28), (LevelBar{14, 1}));
    EXPECT_EQ(levelBar(shown[43], 28), (LevelBar{28, 1}));
}

TEST(LevelMeter, LongHistoryShowsTheNewestAtTheRight) {
    const std::vector<double> levels = {0.9, 0.8, 0.1, 0.2, 0.3};
    const std::vector<double> shown = levelMeterLevels(levels, 3);
    ASSERT_EQ(shown, (std::vector<double>{0.1, 0.2, 0.3}));
    // At height 10 the levels would give 1, 2 and 3 points, so the 3-point minimum makes them
    // equal; at height 40 they give 4, 8 and 12.
    for (double level : shown) EXPECT_DOUBLE_EQ(levelBar(level, 10).height, 3);
    EXPECT_DOUBLE_EQ(levelBar(shown[0], 40).height, 4);
    EXPECT_DOUBLE_EQ(levelBar(shown[1], 40).height, 8);
    EXPECT_DOUBLE_EQ(levelBar(shown[2], 40).height, 12);
}

TEST(LevelMeter, EmptyOrNoBars) {
    const std::vector<double> empty = levelMeterLevels({}, 5);
    ASSERT_EQ(empty.size(), 5u);
    for (double level : empty) EXPECT_EQ(levelBar(level, 28), (LevelBar{3, 0.45}));
    EXPECT_TRUE(levelMeterLevels({0.5, 0.7}, 0).empty());
    // A negative count must be caught before it becomes an unsigned size, where it would be huge.
    EXPECT_TRUE(levelMeterLevels({0.5, 0.7}, -2).empty());
    EXPECT_DOUBLE_EQ(levelMeterWidth(0), 0);
    EXPECT_DOUBLE_EQ(levelMeterWidth(1), 3);
    // Bars and gaps are both 3 wide and there is one gap fewer than bars, so 44 bars take 261.
    EXPECT_DOUBLE_EQ(levelMeterWidth(44), 44 * 3 + 43 * 3);
}

TEST(LevelMeter, ThresholdClampAndNotANumber) {
    EXPECT_EQ(levelBar(0.039, 28), (LevelBar{3, 0.45}));
    // The threshold itself counts as sound: 0.04 x 28 is 1.12, raised to 3 points but not dimmed.
    EXPECT_EQ(levelBar(0.04, 28), (LevelBar{3, 1}));
    EXPECT_EQ(levelBar(1.0, 28), (LevelBar{28, 1}));
    EXPECT_EQ(levelBar(2.5, 28), levelBar(1.0, 28));
    EXPECT_EQ(levelBar(0.05, 28), (LevelBar{3, 1})) << "0.05 x 28 is below the 3-point minimum";
    // Every ordered comparison with NaN is false, so a plain clamp could let it through; it has to
    // end as a stub.
    EXPECT_EQ(levelBar(std::numeric_limits<double>::quiet_NaN(), 28), (LevelBar{3, 0.45}));
    EXPECT_EQ(levelBar(-1, 28), (LevelBar{3, 0.45}));
}

TEST(Glass, OpaqueWhenAskedWhenTransparencyIsReducedOrWithoutBlur) {
    // The arguments follow the test's name: asked for, transparency reduced, blur available. This
    // is the only combination tested that keeps the glass see-through.
    EXPECT_FALSE(glassDrawsOpaque(false, false, true));
    EXPECT_TRUE(glassDrawsOpaque(true, false, true));
    EXPECT_TRUE(glassDrawsOpaque(false, true, true));
    EXPECT_TRUE(glassDrawsOpaque(false, false, false));
}

} // namespace
