/*
 * Checks how a Talk snapshot turns into what the workspace shows: the toolbar button, the side
 * panel and the panel's accessibility label. No window or engine takes part; a snapshot or a title
 * and section go in, and plain values come out. The tables pair one input with the full expected
 * result. The single tests keep one snapshot, change a field or two and map it again, so a
 * difference between two results comes from the fields just changed.
 */
#include "VelloraProduct/Presenters/TalkViews/WorkspaceTalkPresentation.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using Phase = CloudTalkModel::Phase;

// Status and timer are fixed texts, so a row shows whether the presentation passes them through
// ("Engine status", "Talk · 01:05") or chooses its own words ("Conversation ended"). Fields not
// set here keep their defaults, and tests that need them set them afterwards.
WorkspaceTalkSnapshot talk(Phase phase, int lines = 0, bool canResume = false) {
    WorkspaceTalkSnapshot s;
    s.phase = phase;
    s.status = QStringLiteral("Engine status");
    s.timer = QStringLiteral("01:05");
    s.lineCount = lines;
    s.canResume = canResume;
    return s;
}

// The toolbar button: its label, help and shortcut hint by phase.
struct ButtonCase : NamedCase {
    // Shares its name with the helper above. The rows are written outside this struct, so
    // talk(...) in them still calls the function.
    WorkspaceTalkSnapshot talk;
    const char* label;
    const char* help;
    const char* shortcut;
    bool busy;
};

class WorkspaceTalkButtonTable : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(WorkspaceTalkButtonTable, ReadsThePhaseAndTheConversation) {
    const ButtonCase& row = GetParam();
    const WorkspaceTalkButtonFace face = WorkspaceTalkPresentation::button(row.talk);
    EXPECT_EQ(face.label, QString::fromUtf8(row.label));
    EXPECT_EQ(face.help, QString::fromUtf8(row.help));
    EXPECT_EQ(face.shortcut, QString::fromUtf8(row.shortcut));
    EXPECT_EQ(face.busy, row.busy);
}

// While connecting, live or finalizing, the label is the running timer and the shortcut hint is
// empty; the finalizing row has two lines and can resume, yet neither changes that. Otherwise a
// resumable conversation comes first, then existing lines, then the plain start. The resumable row
// has 3 lines, so it would read "Start a new Talk" if lines were looked at first.
INSTANTIATE_TEST_SUITE_P(
    Faces, WorkspaceTalkButtonTable,
    ::testing::Values(
        ButtonCase{{"nothingYet"}, talk(Phase::idle), "Start Talk", "Start Talk (Ctrl+Shift+T)", "Ctrl+Shift+T", false},
        ButtonCase{
            {"endedWithLines"}, talk(Phase::ended, 3), "Start a new Talk", "Start Talk (Ctrl+Shift+T)", "Ctrl+Shift+T", false},
        ButtonCase{{"resumableWinsOverLines"},
                   talk(Phase::failed, 3, true),
                   "Resume Talk",
                   "Start Talk (Ctrl+Shift+T)",
                   "Ctrl+Shift+T",
                   false},
        ButtonCase{{"connecting"}, talk(Phase::connecting), "Talk \u00b7 01:05", "Show or hide Talk", "", true},
        ButtonCase{{"live"}, talk(Phase::live, 2), "Talk \u00b7 01:05", "Show or hide Talk", "", true},
        ButtonCase{{"finalizing"}, talk(Phase::finalizing, 2, true), "Talk \u00b7 01:05", "Show or hide Talk", "", true}),
    caseName);

// The side panel's controls by phase.
struct PanelCase : NamedCase {
    WorkspaceTalkSnapshot talk;
    const char* statusLine;
    bool mute;
    bool start;
    // Compared only in rows where the start button shows, so false in the connecting and live rows
    // expects nothing.
    bool startEnabled;
    const char* stop; // "" when no stop button shows
    bool kept;
};

class WorkspaceTalkPanelTable : public ::testing::TestWithParam<PanelCase> {};

TEST_P(WorkspaceTalkPanelTable, ShowsTheControlsOfThePhase) {
    const PanelCase& row = GetParam();
    const WorkspaceTalkPanelFace face = WorkspaceTalkPresentation::panel(row.talk);
    EXPECT_EQ(face.statusLine, QString::fromUtf8(row.statusLine));
    EXPECT_EQ(face.showsMute, row.mute);
    EXPECT_EQ(face.showsStart, row.start);
    if (row.start) {
        EXPECT_EQ(face.startEnabled, row.startEnabled);
    }
    // Looks at the first character: "" begins with the terminator and means no stop button, while
    // "End" begins with 'E' and means one. The pointer is dereferenced, so a row must give "" and
    // not null.
    EXPECT_EQ(face.showsStop, *row.stop != 0);
    if (face.showsStop) {
        EXPECT_EQ(face.stopTitle, QString::fromUtf8(row.stop));
    }
    EXPECT_EQ(face.showsKeptNote, row.kept);
}

// Finalizing is the mixed case: the panel already reads as ended and shows the start button, but
// the button stays disabled until the phase moves on. The stop title also depends on the phase,
// "Cancel" before the conversation is live and "End" once it is.
INSTANTIATE_TEST_SUITE_P(
    Phases, WorkspaceTalkPanelTable,
    ::testing::Values(PanelCase{{"idle"}, talk(Phase::idle), "Engine status", false, true, true, "", true},
                      PanelCase{{"connecting"}, talk(Phase::connecting), "Engine status", false, false, false, "Cancel", false},
                      PanelCase{{"live"}, talk(Phase::live, 1), "Engine status", true, false, false, "End", false},
                      PanelCase{{"finalizing"}, talk(Phase::finalizing, 1), "Conversation ended", false, true, false, "", true},
                      PanelCase{{"ended"}, talk(Phase::ended, 1), "Conversation ended", false, true, true, "", true},
                      PanelCase{{"failed"}, talk(Phase::failed, 1), "Conversation ended", false, true, true, "", true}),
    caseName);

TEST(WorkspaceTalkPanel, MutedLiveShowsAGreyDotAFlatMeterAndUnmute) {
    WorkspaceTalkSnapshot s = talk(Phase::live, 1);
    // The level stays 0.7 for both mappings, so the flat meter in the second one comes from muting
    // and not from silence.
    s.level = 0.7;
    const WorkspaceTalkPanelFace loud = WorkspaceTalkPresentation::panel(s);
    EXPECT_TRUE(loud.dotAccent);
    EXPECT_DOUBLE_EQ(loud.meterLevel, 0.7);
    s.muted = true;
    // A mute change still under way is what disables the button; being muted is checked
    // separately.
    s.changingMute = true;
    const WorkspaceTalkPanelFace muted = WorkspaceTalkPresentation::panel(s);
    EXPECT_FALSE(muted.dotAccent);
    EXPECT_DOUBLE_EQ(muted.meterLevel, 0);
    EXPECT_TRUE(muted.muted);
    EXPECT_FALSE(muted.muteEnabled);
}

TEST(WorkspaceTalkPanel, AddCreditsShowsForARenewalProblemOrNoMinutesLeft) {
    WorkspaceTalkSnapshot s = talk(Phase::live, 1);
    EXPECT_FALSE(WorkspaceTalkPresentation::panel(s).showsAddCredits);
    // An unset count means the minutes are not known and shows no button, as the first check
    // expects. One minute left is still enough; the button appears at exactly 0.
    s.minutesLeft = 1;
    EXPECT_FALSE(WorkspaceTalkPresentation::panel(s).showsAddCredits);
    s.minutesLeft = 0;
    EXPECT_TRUE(WorkspaceTalkPresentation::panel(s).showsAddCredits);
    // Clears the first cause, so the renewal problem has to bring up the button by itself.
    s.minutesLeft.reset();
    s.renewalProblem = QStringLiteral("Could not extend.");
    EXPECT_TRUE(WorkspaceTalkPresentation::panel(s).showsAddCredits);
}

TEST(WorkspaceTalkPanel, TranscriptExtrasFollowTheEngine) {
    WorkspaceTalkSnapshot s = talk(Phase::live, 2);
    s.expiryWarning = QStringLiteral("Two minutes left.");
    EXPECT_EQ(WorkspaceTalkPresentation::panel(s).warning, s.expiryWarning);
    // The expiry warning is still set here, which makes this a check of precedence and not just of
    // a second source.
    s.renewalProblem = QStringLiteral("Could not extend.");
    EXPECT_EQ(WorkspaceTalkPresentation::panel(s).warning, s.renewalProblem) << "the renewal problem wins";
    // The status shows under the timeline without lines, or once failed.
    EXPECT_FALSE(WorkspaceTalkPresentation::panel(s).status);
    // No lines are given here, so the status has room under the timeline; the failed case below
    // shows it despite its 4 lines.
    EXPECT_EQ(WorkspaceTalkPresentation::panel(talk(Phase::live)).status, QStringLiteral("Engine status"));
    EXPECT_EQ(WorkspaceTalkPresentation::panel(talk(Phase::failed, 4)).status, QStringLiteral("Engine status"));
}

// The key joins line count, length of the last line, change count and phase, here 2, 5, 1 and
// live. Because the length is part of it, text added to the last line gives a new key even when
// the number of lines stays at 2.
TEST(WorkspaceTalkPanel, TheScrollKeyChangesWithEveryGrowthAndPhase) {
    WorkspaceTalkSnapshot s = talk(Phase::live, 2);
    s.lastLineLength = 5;
    s.changeCount = 1;
    EXPECT_EQ(WorkspaceTalkPresentation::panel(s).scrollKey, QStringLiteral("2-5-1-live"));
    s.phase = Phase::ended;
    EXPECT_EQ(WorkspaceTalkPresentation::panel(s).scrollKey, QStringLiteral("2-5-1-ended"));
}

// The panel's accessibility label.
struct ContextCase : NamedCase {
    // No value means that the section decides the label. An empty title is still a value and reads
    // as "Untitled".
    std::optional<QString> draftTitle;
    const char* section;
    const char* label;
};

class WorkspaceTalkContextTable : public ::testing::TestWithParam<ContextCase> {};

TEST_P(WorkspaceTalkContextTable, NamesTheNoteOrThePage) {
    EXPECT_EQ(WorkspaceTalkPresentation::context(GetParam().draftTitle, QString::fromUtf8(GetParam().section)),
              QString::fromUtf8(GetParam().label));
}

// The first row gives both a title and a label section, and the title wins. A label section is
// named by what follows "label:", so the bare prefix leaves an empty name and the result ends in a
// space.
INSTANTIATE_TEST_SUITE_P(
    Labels, WorkspaceTalkContextTable,
    ::testing::Values(ContextCase{{"draftTitle"}, QStringLiteral("Groceries"), "label:Home", "Talk about Groceries"},
                      ContextCase{{"emptyTitle"}, QString(), "notes", "Talk about Untitled"},
                      ContextCase{{"labelSection"}, std::nullopt, "label:Home", "Talk in Home"},
                      ContextCase{{"bareLabelPrefix"}, std::nullopt, "label:", "Talk in "},
                      ContextCase{{"sessions"}, std::nullopt, "sessions", "Talk in Sessions"},
                      ContextCase{{"settings"}, std::nullopt, "settings", "Talk in Settings"},
                      ContextCase{{"trashIsNotes"}, std::nullopt, "trash", "Talk in Notes"}),
    caseName);

} // namespace
} // namespace vellora::test
