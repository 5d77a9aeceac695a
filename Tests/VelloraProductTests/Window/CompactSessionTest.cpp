/*
 * Checks the pure rules behind the compact window. CompactSession::summary turns voice readings
 * and an optional window fixture into one session state or none, and CompactSession::running
 * reduces that state to a capture kind and a flag. Small builders fill one voice source or one
 * fixture part, a table pairs them with expected results, and a single parameterized test runs
 * both functions in sequence. Plain tests then pin the clock text, the cut to the newest talk
 * entries and the key that tells the talk view its content has changed.
 */
#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/Presenters/TalkViews/CompactTalkView.h"

#include "TestCases.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace Qt::StringLiterals;
using Kind = CompactSessionState::Kind;
using RecordPhase = VoiceCaptureModel::Phase;
using TalkPhase = CloudTalkModel::Phase;
using LocalPhase = LocalTalkCoordinator::Phase;
using StagePhase = CloudRecordStage::Phase;

namespace {

// Only the recording source is filled; the others keep their defaults, so a case sees one
// candidate. With the default levels {0.2, 0.7} the table expects a level of 0.7, and with an
// empty history 0.0.
VoiceReadings recording(RecordPhase phase, LevelHistory levels = {0.2, 0.7}) {
    VoiceReadings r;
    r.recording = {phase, QStringLiteral("01:05"), QStringLiteral("Recording"), std::move(levels)};
    return r;
}
// The time is given in seconds here, not as text like in the other builders, so these cases also
// pass through the clock: 3725.6 drops its fraction, and 3725 = 62 * 60 + 5 reads "62:05".
VoiceReadings cloudTalk(TalkPhase phase) {
    VoiceReadings r;
    r.cloudTalk = {phase, 3725.6, QStringLiteral("Listening"), 0.4, true};
    return r;
}
VoiceReadings localTalk(LocalPhase phase) {
    VoiceReadings r;
    r.localTalk = {phase, QStringLiteral("00:09"), QStringLiteral("Talking"), 0.3, false};
    return r;
}
// Levels default to empty because a stage that gives no session needs none. The uploading case
// passes {0.3} to prove the level is still carried while nothing captures.
VoiceReadings cloudRecord(StagePhase phase, LevelHistory levels = {}) {
    VoiceReadings r;
    r.cloudRecord = {phase, QStringLiteral("00:02"), QStringLiteral("Uploading"), std::move(levels)};
    return r;
}

// One table row. The NamedCase base comes first in aggregate initialization, which is why the name
// sits in its own inner braces. An empty optional in expected or running means that no session is
// to be reported.
struct Summary : test::NamedCase {
    VoiceReadings readings;
    NotesWindowFixture fixture;
    std::optional<CompactSessionState> expected;
    std::optional<RunningSession> running;
};

// The level list is left empty, so the matching case expects 0.0 rather than a level borrowed from
// the live readings.
NotesWindowFixture withRecord(RecordPhase phase) {
    NotesWindowFixture f;
    f.record = NotesWindowFixture::Record{phase, QStringLiteral("00:07"), QStringLiteral("Sample"), {}, {}, {}, true};
    return f;
}
NotesWindowFixture withTalk(TalkPhase phase) {
    NotesWindowFixture f;
    f.talk = NotesWindowFixture::Talk{phase, QStringLiteral("02:00"), QStringLiteral("Live"), 0.5, true};
    return f;
}
NotesWindowFixture withCloudRecord(StagePhase phase) {
    NotesWindowFixture f;
    f.cloudRecord = CloudRecordStage{phase, QStringLiteral("00:03"), QStringLiteral("Stage"), {0.1, 0.9}};
    return f;
}

// The second value follows the last flag of the state, not the one for live capture. A connecting
// cloud talk has false for live capture but true for the last flag, and still expects
// talkCapturing; a transcribing recording has false for both and expects recordIdle.
const RunningSession recordCapturing{CaptureKind::record, true};
const RunningSession recordIdle{CaptureKind::record, false};
const RunningSession talkCapturing{CaptureKind::talk, true};
const RunningSession talkIdle{CaptureKind::talk, false};

class CompactSessionSummary : public testing::TestWithParam<Summary> {};

// The computed state, not the expected one, is fed to running, so both steps are checked as a
// chain. When summary gives nothing, running has to accept the empty optional and give nothing
// too.
TEST_P(CompactSessionSummary, FollowsPrecedenceAndPhase) {
    const auto state = CompactSession::summary(GetParam().readings, GetParam().fixture);
    EXPECT_EQ(state, GetParam().expected);
    EXPECT_EQ(CompactSession::running(state), GetParam().running);
}

// The rows cover three rules. Phases decide whether a source counts at all: saved, finalizing and
// processing give no session. A capturing recording wins over a live cloud talk. A fixture part
// replaces the live readings even when its own phase gives no session, so a ready fixture record
// hides a capturing recording instead of falling back to it. Cloud recording keeps its own kind in
// the state but becomes CaptureKind::record in running.
INSTANTIATE_TEST_SUITE_P(
    Summaries, CompactSessionSummary,
    testing::Values(
        Summary{{"NothingRuns"}, {}, {}, std::nullopt, std::nullopt},
        Summary{{"RecordingPreparing"},
                recording(RecordPhase::preparing),
                {},
                CompactSessionState{Kind::record, u"01:05"_s, u"Recording"_s, 0.7, false, false, true},
                recordCapturing},
        Summary{{"RecordingCapturing"},
                recording(RecordPhase::capturing),
                {},
                CompactSessionState{Kind::record, u"01:05"_s, u"Recording"_s, 0.7, true, false, true},
                recordCapturing},
        Summary{{"RecordingTranscribingCannotStop"},
                recording(RecordPhase::transcribing, {}),
                {},
                CompactSessionState{Kind::record, u"01:05"_s, u"Recording"_s, 0.0, false, false, false},
                recordIdle},
        Summary{{"RecordingSavedIsNoSession"}, recording(RecordPhase::saved), {}, std::nullopt, std::nullopt},
        Summary{{"CloudTalkConnectingCanStop"},
                cloudTalk(TalkPhase::connecting),
                {},
                CompactSessionState{Kind::talk, u"62:05"_s, u"Listening"_s, 0.4, false, true, true},
                talkCapturing},
        Summary{{"CloudTalkLive"},
                cloudTalk(TalkPhase::live),
                {},
                CompactSessionState{Kind::talk, u"62:05"_s, u"Listening"_s, 0.4, true, true, true},
                talkCapturing},
        Summary{{"CloudTalkFinalizingIsNoSession"}, cloudTalk(TalkPhase::finalizing), {}, std::nullopt, std::nullopt},
        Summary{{"LocalTalkListening"},
                localTalk(LocalPhase::listening),
                {},
                CompactSessionState{Kind::talk, u"00:09"_s, u"Talking"_s, 0.3, true, false, true},
                talkCapturing},
        Summary{{"LocalTalkStoppingCannotStop"},
                localTalk(LocalPhase::stopping),
                {},
                CompactSessionState{Kind::talk, u"00:09"_s, u"Talking"_s, 0.3, false, false, false},
                talkIdle},
        Summary{{"CloudRecordUploadingIsRecordKind"},
                cloudRecord(StagePhase::uploading, {0.3}),
                {},
                CompactSessionState{Kind::cloudRecord, u"00:02"_s, u"Uploading"_s, 0.3, false, false, false},
                recordIdle},
        Summary{{"CloudRecordProcessingIsNoSession"}, cloudRecord(StagePhase::processing), {}, std::nullopt, std::nullopt},
        Summary{{"RecordingHidesCloudTalk"},
                [] {
                    // The builders fill one source each, so the second is added by hand. Setting
                    // the phase alone is enough to make the cloud talk a rival; its other values
                    // stay at their defaults and must not appear in the result.
                    VoiceReadings r = recording(RecordPhase::capturing);
                    r.cloudTalk.phase = TalkPhase::live;
                    return r;
                }(),
                {},
                CompactSessionState{Kind::record, u"01:05"_s, u"Recording"_s, 0.7, true, false, true},
                recordCapturing},
        Summary{{"FixtureRecordCapturingOverIdleModels"},
                {},
                withRecord(RecordPhase::capturing),
                CompactSessionState{Kind::record, u"00:07"_s, u"Sample"_s, 0.0, true, false, true},
                recordCapturing},
        Summary{{"FixtureReadyRecordHidesLiveRecording"},
                recording(RecordPhase::capturing),
                withRecord(RecordPhase::ready),
                std::nullopt,
                std::nullopt},
        Summary{{"FixtureTalkLive"},
                {},
                withTalk(TalkPhase::live),
                CompactSessionState{Kind::talk, u"02:00"_s, u"Live"_s, 0.5, true, true, true},
                talkCapturing},
        Summary{{"FixtureTalkConnectingIsNoSession"},
                cloudTalk(TalkPhase::live),
                withTalk(TalkPhase::connecting),
                std::nullopt,
                std::nullopt},
        Summary{{"FixtureCloudRecordCapturing"},
                {},
                withCloudRecord(StagePhase::capturing),
                CompactSessionState{Kind::cloudRecord, u"00:03"_s, u"Stage"_s, 0.9, true, false, true},
                recordCapturing}),
    test::caseName);

// Rounding would turn 59.9 into "01:00", and an hour wrap would turn 3725 into "02:05". Minutes
// instead run on past 59.
TEST(CompactSessionClock, TruncatesAndDoesNotWrapMinutes) {
    EXPECT_EQ(CompactSession::clock(0), QStringLiteral("00:00"));
    EXPECT_EQ(CompactSession::clock(59.9), QStringLiteral("00:59"));
    EXPECT_EQ(CompactSession::clock(3725), QStringLiteral("62:05"));
}

} // namespace

namespace {

// The line starts empty and receives its text through append, so the tests work on a line filled
// the way growing text is.
TalkLine lineOf(int id, const char* text) {
    TalkLine line(id, VoiceTranscriptSpeaker::user, QString());
    line.append(QString::fromUtf8(text));
    return line;
}

TEST(CompactTalkViewRules, ShowsTheNewestTwelveEntriesInTheirOrder) {
    std::vector<TalkEntry> entries;
    // Thirteen is one more than the limit, so exactly one entry, id 1, has to fall away.
    for (int id = 1; id <= 13; ++id) entries.push_back({lineOf(id, "word")});
    const auto shown = CompactTalkView::newest(entries);
    // Fatal on purpose: front() and back() below are undefined on an empty result.
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown.front().line()->id, 2) << "the oldest goes";
    EXPECT_EQ(shown.back().line()->id, 13);
    // Below the limit nothing is cut: ids 1 to 3 come back equal and in the same order.
    entries.resize(3);
    EXPECT_EQ(CompactTalkView::newest(entries), entries);
}

// The key joins the number of lines, the length of the last line, the number of changes and the
// state of the last change. "Hello" and "Milk" with one running change give 2-4-1-running; the 4
// is "Milk" alone, not the sum of both lines. Text swapped for other text of equal length
// therefore leaves the key as it was.
TEST(CompactTalkViewRules, TheScrollKeyChangesWithNewContentOnly) {
    const std::vector<TalkLine> lines{lineOf(1, "Hello"), lineOf(2, "Milk")};
    std::vector<TalkChange> changes{TalkChange(u"c1"_s, std::nullopt, std::nullopt, TalkChange::State::running, {}, std::nullopt,
                                               {}, std::nullopt, std::nullopt)};
    EXPECT_EQ(CompactTalkView::scrollKey({}, {}), u"0-0-0-"_s);
    EXPECT_EQ(CompactTalkView::scrollKey(lines, changes), u"2-4-1-running"_s);
    EXPECT_EQ(CompactTalkView::scrollKey({lineOf(1, "Hello"), lineOf(2, "Eggs")}, changes), u"2-4-1-running"_s)
        << "the same counts with other text";
    EXPECT_EQ(CompactTalkView::scrollKey({lineOf(1, "Hello"), lineOf(2, "Milks")}, changes), u"2-5-1-running"_s);
    // The counts stay at 2-4-1, so only the state can make this key differ.
    changes.back().state = TalkChange::State::undoUnavailable;
    EXPECT_EQ(CompactTalkView::scrollKey(lines, changes), u"2-4-1-undoUnavailable"_s);
}

} // namespace
