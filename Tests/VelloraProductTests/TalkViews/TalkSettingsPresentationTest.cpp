/*
 * Checks what the Talk settings pane shows for a given snapshot. Each table row pairs a snapshot
 * with the six values expected of the face built from it, and one parameterised test compares them
 * field by field. A separate test ties the choice labels to the seconds behind each index, in the
 * same order the table's index values count.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkSettingsPresentation.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

struct SettingsCase : NamedCase {
    TalkSettingsSnapshot snapshot;
    bool offersAutoStop;
    // Position of the snapshot's seconds among the choices: 3600 gives 1, 0 gives 3, and 999,
    // which no choice stands for, gives -1 while the picker stays enabled.
    int index;
    bool pickerEnabled;
    bool noAutoStopNote;
    bool checkAgainEnabled;
    // The fifth snapshot value wins over the sixth, so 40 beside 1200 reads as 40 credits. A set 0
    // still reads as 0 credits; with neither set the text is Not available.
    const char* availableNow;
};

class TalkSettingsTable : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(TalkSettingsTable, ChoosesTheFaceOfThePane) {
    const SettingsCase& row = GetParam();
    const TalkSettingsFace face = TalkSettingsPresentation::face(row.snapshot);
    EXPECT_EQ(face.offersAutoStop, row.offersAutoStop);
    EXPECT_EQ(face.autoStopIndex, row.index);
    EXPECT_EQ(face.pickerEnabled, row.pickerEnabled);
    EXPECT_EQ(face.showsNoAutoStopNote, row.noAutoStopNote);
    EXPECT_EQ(face.checkAgainEnabled, row.checkAgainEnabled);
    EXPECT_EQ(face.availableNow, QString::fromUtf8(row.availableNow));
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TalkSettingsTable,
    ::testing::Values(
        SettingsCase{
            {"noAnswerWhileChecking"}, {false, true, 1800, false, {}, {}}, false, 0, true, false, false, "Not available"},
        SettingsCase{{"noAnswerAfterCheck"}, {false, false, 1800, false, {}, {}}, false, 0, true, false, true, "Not available"},
        SettingsCase{
            {"supportedPolicy"}, {true, false, 3600, false, {}, qint64(1200)}, true, 1, true, false, true, "1,200 credits"},
        SettingsCase{{"noAutoStop"}, {true, false, 0, false, {}, {}}, true, 3, true, true, true, "Not available"},
        SettingsCase{{"busyConversation"}, {true, false, 7200, true, {}, {}}, true, 2, false, false, true, "Not available"},
        SettingsCase{{"engineBalanceWins"},
                     {true, false, 1800, false, qint64(40), qint64(1200)},
                     true,
                     0,
                     true,
                     false,
                     true,
                     "40 credits"},
        SettingsCase{{"unknownChoice"}, {true, false, 999, false, qint64(0), {}}, true, -1, true, false, true, "0 credits"}),
    caseName);

TEST(TalkSettingsChoices, MapTheSegmentsToSeconds) {
    EXPECT_EQ(TalkSettingsPresentation::autoStopLabels(),
              (QStringList{QStringLiteral("30 min"), QStringLiteral("60 min"), QStringLiteral("120 min"),
                           QStringLiteral("No auto-stop")}));
    EXPECT_EQ(TalkSettingsPresentation::autoStopSeconds(0), 1800);
    EXPECT_EQ(TalkSettingsPresentation::autoStopSeconds(3), 0);
    // Indices just outside 0 to 3 must test false; -1 is also what the face gives for an unknown
    // choice.
    EXPECT_FALSE(TalkSettingsPresentation::autoStopSeconds(4));
    EXPECT_FALSE(TalkSettingsPresentation::autoStopSeconds(-1));
}

} // namespace
} // namespace vellora::test
