/*
 * Checks the small displays used while capturing: the timer text, the level meter and the session
 * chip. Timer and meter are tested as plain functions with values in and out. The chip is loaded
 * from its QML into a window, and its expected texts rely on the same timer rule, so "00:42"
 * appears there as "0:42".
 */
#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"
#include "TestCases.h"
#include "TestSupport.h"

#include "VelloraProduct/qml/Design/DesignRules.h"
#include "VelloraProduct/qml/Design/VLTimer.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

struct TimerCase : NamedCase {
    const char* text;
    const char* shown;
};

class TimerDisplay : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerDisplay, DropsOnlyALeadingZeroMinute) {
    EXPECT_EQ(VLTimer::display(QString::fromLatin1(GetParam().text)), QString::fromLatin1(GetParam().shown));
}

// A zero is dropped only from a five-character text whose second character is a digit: "05:23"
// becomes "5:23". "0:05" is too short and keeps its only minute digit, "0a:12" fails the digit
// check, and "10:00" does not begin with zero.
INSTANTIATE_TEST_SUITE_P(Texts, TimerDisplay,
                         testing::Values(TimerCase{{"LeadingZero"}, "05:23", "5:23"}, TimerCase{{"ZeroMinutes"}, "00:07", "0:07"},
                                         TimerCase{{"NineFiftyNine"}, "09:59", "9:59"},
                                         TimerCase{{"TenMinutes"}, "10:00", "10:00"},
                                         TimerCase{{"FourCharacters"}, "0:05", "0:05"},
                                         TimerCase{{"NotADigit"}, "0a:12", "0a:12"}, TimerCase{{"Empty"}, "", ""},
                                         TimerCase{{"Hours"}, "1:02:03", "1:02:03"}),
                         caseName);

// The meter shows levelMeterLevels, one levelBar each.
TEST(LevelMeter, PadsOnTheLeftAndKeepsTheNewestOnTheRight) {
    // 36 levels in 44 places leave 8 to fill, so places 0 to 7 are padding and place 8 holds the
    // first real level, drawn 0.5 × 28 = 14 high.
    const std::vector<double> levels(36, 0.5);
    std::vector<double> shown = design::levelMeterLevels(levels, 44);
    ASSERT_EQ(shown.size(), 44u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(design::levelBar(shown[i], 28), (design::LevelBar{3, 0.45})) << i;
    EXPECT_EQ(design::levelBar(shown[8], 28), (design::LevelBar{14, 1}));

    // Three levels for two places: the oldest, 0.1, is dropped, and 1.0 ends up last at the full
    // height of 28.
    shown = design::levelMeterLevels({0.1, 0.2, 1.0}, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(design::levelBar(shown[1], 28).height, 28) << "the newest at the right";
    shown = design::levelMeterLevels({}, 5);
    ASSERT_EQ(shown.size(), 5u);
    for (double level : shown) EXPECT_EQ(design::levelBar(level, 28), (design::LevelBar{3, 0.45}));
    EXPECT_TRUE(design::levelMeterLevels({0.5}, 0).empty());
}

TEST(LevelMeter, ClampsAndDimsQuietBars) {
    // The limit itself counts as loud: 0.04 is drawn at full opacity and anything just below it is
    // dimmed.
    EXPECT_EQ(design::levelBar(0.039, 28).opacity, 0.45);
    EXPECT_EQ(design::levelBar(0.04, 28).opacity, 1);
    EXPECT_EQ(design::levelBar(1.0, 28).height, 28);
    EXPECT_EQ(design::levelBar(2.5, 28), design::levelBar(1.0, 28));
    EXPECT_EQ(design::levelBar(0.05, 28).height, 3) << "0.05 × 28 is below the stub";
    // NaN compares false with every limit, yet the bar must still come out at the stub height of
    // 3.
    EXPECT_EQ(design::levelBar(std::nan(""), 28).height, 3);
}

// The chip as drawn, alone in a window: its mark and its text.
class SessionChip : public testing::Test, public QmlWindowFixture {
protected:
    void TearDown() override { closeWindow(); }

    QQuickItem* chip(const QVariantMap& properties) {
        const ViewPlacement placement{"import QtQuick\nWindow {}\n", 10, false};
        return loadView(QUrl(u"qrc:/qt/qml/Vellora/Design/VLSessionChip.qml"_s), properties, {240, 60}, placement);
    }
    QString chipText() const { return text(u"chipText"_s); }
};

TEST_F(SessionChip, TalkMarkWinsOverLive) {
    // Both flags are set on purpose, so the waveform has to replace the live dot instead of
    // joining it.
    QQuickItem* talk = chip({{u"title"_s, u"Talk"_s}, {u"timer"_s, u"00:42"_s}, {u"live"_s, true}, {u"talk"_s, true}});
    ASSERT_NE(talk, nullptr);
    EXPECT_TRUE(shown(u"chipWaveform"_s));
    EXPECT_FALSE(shown(u"chipDot"_s));
    EXPECT_EQ(chipText(), u"Talk \u00B7 0:42"_s);
    EXPECT_EQ(talk->height(), 26);
}

TEST_F(SessionChip, RecordingTextWithAndWithoutTimer) {
    ASSERT_NE(chip({{u"title"_s, u"Recording"_s}, {u"timer"_s, u"03:07"_s}}), nullptr);
    EXPECT_EQ(chipText(), u"Recording \u00B7 3:07"_s);
    EXPECT_TRUE(shown(u"chipDot"_s));
    // Loads the chip again without a timer; the separator has to go together with the time.
    ASSERT_NE(chip({{u"title"_s, u"Recording"_s}}), nullptr);
    EXPECT_EQ(chipText(), u"Recording"_s);
}

} // namespace
