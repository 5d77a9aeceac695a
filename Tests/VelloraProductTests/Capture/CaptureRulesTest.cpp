/*
 * Checks the decisions CaptureRules makes from plain values: which stage is shown, what the main
 * button does, which notices appear, and what the record panel, compact window, microphone view
 * and composer say. Much of it is table driven: a case struct adds inputs and expected results to
 * NamedCase, a TEST_P body passes them to CaptureRules, and INSTANTIATE_TEST_SUITE_P supplies the
 * rows, named through caseName. The stage and main-button tables start from the readings of
 * localRecord() and let a row change what it is about, so a different result can be traced to that
 * change. The plain TEST blocks instead walk one set of readings through several steps, where
 * later expectations depend on the values set earlier.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Capture/CaptureRules.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;
using Phase = VoiceCaptureModel::Phase;
using Stage = CaptureRules::Stage;
using Action = CaptureRules::Primary::Action;
using Availability = TalkAvailability::State;

namespace {

// Builds a session whose live and canStop flags move together: running(true) is one the user can
// still stop, running(false) is one that is finishing. The status text is expected word for word
// by the finishing notice and by the NotLive row of the compact table, so a change here has to be
// made there too.
CompactSessionState running(bool canStop, CompactSessionState::Kind kind = CompactSessionState::Kind::record) {
    CompactSessionState s;
    s.kind = kind;
    s.timer = u"00:07"_s;
    s.status = u"Transcribing the recording…"_s;
    s.live = canStop;
    s.canStop = canStop;
    return s;
}

// The quiet baseline: local library, record surface open, model ready. Unchanged, it gives no
// stage, no notices and an enabled Record button. Fields not set here keep the defaults of
// CaptureReadings, so a change of those defaults can shift many rows at once.
CaptureReadings localRecord() {
    CaptureReadings r;
    r.surface = CaptureSurface::record;
    r.voiceCanStart = true;
    r.modelReady = true;
    return r;
}

// ---- Stage ------------------------------------------------------------------

struct StageCase : NamedCase {
    // Edits the baseline in place before the rule is asked. An empty lambda tests the baseline
    // itself.
    std::function<void(CaptureReadings&)> set;
    // std::nullopt means that no stage is shown and the empty state stays.
    std::optional<Stage> expected;
};

class StageRule : public testing::TestWithParam<StageCase> {};

TEST_P(StageRule, FirstRuleThatAnswers) {
    CaptureReadings r = localRecord();
    GetParam().set(r);
    // Compares optional with optional, so a row expecting std::nullopt fails on whatever stage is
    // returned, not just on a wrong one.
    EXPECT_EQ(CaptureRules::stage(r), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageRule,
    testing::Values(StageCase{{"ReadyLocalShowsNothing"}, [](auto&) {}, std::nullopt},
                    StageCase{{"FailedLocalShowsTheRecordPanel"}, [](auto& r) { r.phase = Phase::failed; }, Stage::record},
                    StageCase{{"SavedLocalLeavesTheEmptyState"}, [](auto& r) { r.phase = Phase::saved; }, std::nullopt},
                    StageCase{{"CancelledBeforeTheMicrophoneShowsTheRecordPanel"},
                              [](auto& r) { r.cancelledBeforeMicrophone = true; },
                              Stage::record},
                    StageCase{{"CancelledBeforeTheMicrophoneButClosed"},
                              [](auto& r) {
                                  // The flag alone gives Stage::record in the row above. Here the
                                  // hidden surface has to win over it.
                                  r.cancelledBeforeMicrophone = true;
                                  r.surface = CaptureSurface::hidden;
                              },
                              std::nullopt},
                    StageCase{{"FailedButSurfaceHidden"},
                              [](auto& r) {
                                  // A failed phase gives Stage::record only while the surface is
                                  // open, so closing the surface also puts the failure out of
                                  // view.
                                  r.phase = Phase::failed;
                                  r.surface = CaptureSurface::hidden;
                              },
                              std::nullopt},
                    StageCase{{"AnyRunningSessionHidesTheStage"},
                              [](auto& r) {
                                  // The failed phase on an open surface would give Stage::record
                                  // by itself, so the std::nullopt expected here proves that the
                                  // session is looked at first. The session is running(false),
                                  // which shows that even one that can no longer be stopped hides
                                  // the stage.
                                  r.phase = Phase::failed;
                                  r.session = running(false);
                              },
                              std::nullopt},
                    StageCase{{"CloudRecordingOutcome"},
                              [](auto& r) {
                                  // The phase is left alone, so the stage has to come from
                                  // cloudActive in a library that is not local, and not from the
                                  // local recorder's phase.
                                  r.isLocal = false;
                                  r.cloudActive = true;
                              },
                              Stage::cloudRecord},
                    StageCase{{"TalkOutcome"},
                              [](auto& r) {
                                  // Talk rows keep the record surface and local library of the
                                  // baseline; switching the mode is enough to move the decision to
                                  // the talk readings.
                                  r.mode = VoiceSessionMode::talk;
                                  r.talkHasOutcome = true;
                              },
                              Stage::talk},
                    StageCase{{"TalkNotInThisApp"},
                              [](auto& r) {
                                  r.mode = VoiceSessionMode::talk;
                                  r.talkAvailability = Availability::notInThisApp;
                              },
                              Stage::talk},
                    StageCase{{"TalkCheckingWithAProblem"},
                              [](auto& r) {
                                  // A problem counts while availability is still being checked.
                                  // Compare the next row, where the same flag is ignored.
                                  r.mode = VoiceSessionMode::talk;
                                  r.talkAvailability = Availability::checking;
                                  r.talkAvailabilityProblem = true;
                              },
                              Stage::talk},
                    StageCase{{"TalkReadyWithAnOldProblemShowsNothing"},
                              [](auto& r) {
                                  // Differs from the row above only in availability: once Talk is
                                  // ready, a leftover problem must not bring the stage back.
                                  r.mode = VoiceSessionMode::talk;
                                  r.talkAvailability = Availability::ready;
                                  r.talkAvailabilityProblem = true;
                              },
                              std::nullopt},
                    StageCase{{"TalkKeepsItsLines"},
                              [](auto& r) {
                                  // Ready availability gives no stage in the row above, so it is
                                  // the existing lines that keep the talk stage up here.
                                  r.mode = VoiceSessionMode::talk;
                                  r.talkAvailability = Availability::ready;
                                  r.talkHasLines = true;
                              },
                              Stage::talk}),
    caseName);

// ---- Primary action and Record's gate ----------------------------------------

struct PrimaryCase : NamedCase {
    std::function<void(CaptureReadings&)> set;
    // Expected even when the button is disabled: a disabled Record button still reports
    // Action::record and its usual help text.
    Action action;
    bool enabled;
    // UTF-8 text compared in full. It is empty for Action::showSession.
    const char* help;
};

class PrimaryRule : public testing::TestWithParam<PrimaryCase> {};

TEST_P(PrimaryRule, OneButtonForTheState) {
    CaptureReadings r = localRecord();
    GetParam().set(r);
    // Action, enabled state and help are read from one result, so a row fails if the rule pairs
    // the right action with the help of another state.
    const auto primary = CaptureRules::primary(r);
    EXPECT_EQ(primary.action, GetParam().action);
    EXPECT_EQ(primary.enabled, GetParam().enabled);
    EXPECT_EQ(primary.help, QString::fromUtf8(GetParam().help));
}

// Makes the setup step for a talk row. The availability is captured by value, so the returned
// lambda stays valid after this function ends; it can serve as a row's set member or be called
// inside another row's lambda.
auto talkIn(Availability availability) {
    return [availability](CaptureReadings& r) {
        r.mode = VoiceSessionMode::talk;
        // Ties library and account to the availability so the readings agree with each other. With
        // needsAccount, isLocal becomes true and signedIn false; with another state such as
        // needsPro, isLocal becomes false and signedIn true.
        r.isLocal = availability == Availability::needsAccount;
        r.signedIn = !r.isLocal;
        r.talkAvailability = availability;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrimaryRule,
    testing::Values(
        PrimaryCase{{"LocalRecord"}, [](auto&) {}, Action::record, true, "Record on this computer"},
        PrimaryCase{{"LocalRecordWhileTheModelCannotStart"},
                    [](auto& r) { r.voiceCanStart = false; },
                    Action::record,
                    false,
                    "Record on this computer"},
        PrimaryCase{{"CloudSignedOut"},
                    [](auto& r) {
                        // signedIn stays at its default of false, so cloudCanStart is not enough
                        // to enable the button. The baseline's voiceCanStart is still true and
                        // must not enable it either, because that reading belongs to local
                        // recording.
                        r.isLocal = false;
                        r.cloudCanStart = true;
                    },
                    Action::record,
                    false,
                    "Record in the cloud with Vellora Pro"},
        PrimaryCase{{"CloudSignedInWhileVoiceWorkRuns"},
                    [](auto& r) {
                        // The same readings as the next row plus voiceBusy, so the busy flag alone
                        // accounts for the disabled button.
                        r.isLocal = false;
                        r.signedIn = true;
                        r.cloudCanStart = true;
                        r.voiceBusy = true;
                    },
                    Action::record,
                    false,
                    "Record in the cloud with Vellora Pro"},
        PrimaryCase{{"CloudSignedInCanStart"},
                    [](auto& r) {
                        r.isLocal = false;
                        r.signedIn = true;
                        r.cloudCanStart = true;
                    },
                    Action::record,
                    true,
                    "Record in the cloud with Vellora Pro"},
        PrimaryCase{{"StoppableSessionWinsOverEverything"},
                    [](auto& r) {
                        // By itself this setup gives Action::seePro, as the TalkNeedsPro row
                        // shows. The session added after it has to replace that with
                        // Action::showSession.
                        talkIn(Availability::needsPro)(r);
                        // It matters that the session can be stopped: with running(false), as in
                        // the next row, the button goes back to the normal record action.
                        r.session = running(true);
                    },
                    Action::showSession,
                    true,
                    ""},
        PrimaryCase{{"FinishingSessionIsNotShown"},
                    [](auto& r) { r.session = running(false); },
                    Action::record,
                    true,
                    "Record on this computer"},
        PrimaryCase{
            {"TalkNeedsAccount"}, talkIn(Availability::needsAccount), Action::seePro, true, "Talk is part of Vellora Pro"},
        PrimaryCase{{"TalkNeedsPro"}, talkIn(Availability::needsPro), Action::seePro, true, "Talk is part of Vellora Pro"},
        PrimaryCase{{"TalkChecking"},
                    talkIn(Availability::checking),
                    Action::startTalking,
                    false,
                    "Start a conversation with your notes"},
        PrimaryCase{{"TalkNotInThisApp"},
                    talkIn(Availability::notInThisApp),
                    Action::startTalking,
                    false,
                    "Start a conversation with your notes"},
        PrimaryCase{
            {"TalkReady"}, talkIn(Availability::ready), Action::startTalking, true, "Start a conversation with your notes"},
        PrimaryCase{{"TalkReadyWithABlocker"},
                    [](auto& r) {
                        talkIn(Availability::ready)(r);
                        // A blocker text disables the button but changes neither action nor help.
                        // The reason itself is not expected in the help text.
                        r.talkStartBlocker = u"Add credits to talk."_s;
                    },
                    Action::startTalking,
                    false,
                    "Start a conversation with your notes"}),
    caseName);

// ---- Notices ------------------------------------------------------------------

QStringList keys(const std::vector<CaptureRules::Notice>& notices) {
    // Reduces notices to their keys in order, so comparing the lists checks which notices are
    // present, that there are no extra ones, and their sequence.
    QStringList list;
    for (const auto& notice : notices) list << notice.key;
    return list;
}

TEST(RunsMenu, OptionsEntryOnlyInTheSignedInCloudLibraryAndUngatedTalk) {
    // Starts from default readings rather than localRecord(), so the first two expectations also
    // rely on the defaults being a local library and signed out.
    CaptureReadings r;
    EXPECT_EQ(CaptureRules::optionsEntry(r), std::nullopt) << "local library";
    r.isLocal = false;
    EXPECT_EQ(CaptureRules::optionsEntry(r), std::nullopt) << "signed out";
    r.signedIn = true;
    EXPECT_EQ(CaptureRules::optionsEntry(r), std::optional(u"Recording Options…"_s));
    // The library is still the signed-in cloud one from the steps above, so from here on
    // availability decides: needsPro gives no entry, ready gives the talk wording.
    r.mode = VoiceSessionMode::talk;
    r.talkAvailability = Availability::needsPro;
    EXPECT_EQ(CaptureRules::optionsEntry(r), std::nullopt) << "Talk without the paid plan";
    r.talkAvailability = Availability::ready;
    EXPECT_EQ(CaptureRules::optionsEntry(r), std::optional(u"Talk Options…"_s));
}

TEST(CaptureNotices, FinishingSessionNamesItsKindAndStatus) {
    CaptureReadings r = localRecord();
    r.session = running(false);
    // The arguments are the readings, a message to show, and whether a stage is already on screen.
    // The message notice comes before the finishing one.
    auto shown = CaptureRules::notices(r, u"Could not save the note."_s, false);
    // ASSERT rather than EXPECT, because the next lines index the second notice and would read
    // past the end of a shorter list.
    ASSERT_EQ(keys(shown), (QStringList{u"message"_s, u"finishing"_s}));
    EXPECT_EQ(shown[1].title, u"Finishing a recording"_s);
    EXPECT_EQ(shown[1].message, u"Transcribing the recording…"_s);
    r.session = running(false, CompactSessionState::Kind::talk);
    // An empty message adds no notice, so the finishing notice moves from index 1 to index 0. The
    // session's kind selects the title.
    EXPECT_EQ(CaptureRules::notices(r, {}, false)[0].title, u"Ending the conversation"_s);
}

TEST(CaptureNotices, SpeechModelOnlyInTheLocalRecordModeWithNothingRunning) {
    CaptureReadings r = localRecord();
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, false)).isEmpty());
    // From here the model stays not ready. The later steps change stage, mode and library, and
    // each of them has to silence the notice.
    r.modelReady = false;
    EXPECT_EQ(keys(CaptureRules::notices(r, {}, false)), QStringList{u"speechModel"_s});
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, true)).isEmpty()) << "a stage is shown";
    r.mode = VoiceSessionMode::talk;
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, false)).isEmpty());
    // Back to record mode, so that only the library differs from the state that did show the
    // notice.
    r.mode = VoiceSessionMode::record;
    r.isLocal = false;
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, false)).isEmpty());
}

TEST(CaptureNotices, RecordLocallyOnlyInTheCloudRecordModeWithoutAStage) {
    CaptureReadings r = localRecord();
    r.isLocal = false;
    r.signedIn = true;
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, false)).isEmpty()) << "no offer made";
    // The offer depends on this flag: the same signed-in cloud readings gave no notice one step
    // earlier.
    r.cloudFallback = true;
    const auto shown = CaptureRules::notices(r, {}, false);
    ASSERT_EQ(keys(shown), QStringList{u"recordLocally"_s});
    EXPECT_EQ(shown[0].tone, u"warning"_s);
    EXPECT_EQ(shown[0].message, u"Record on this computer works without the cloud: free, offline, transcribed by the "
                                u"local speech model."_s);
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, true)).isEmpty()) << "the stage's panel carries the offer";
    r.mode = VoiceSessionMode::talk;
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, false)).isEmpty());
    r.mode = VoiceSessionMode::record;
    // cloudFallback is still set, so the local library alone has to suppress the offer.
    r.isLocal = true;
    EXPECT_TRUE(keys(CaptureRules::notices(r, {}, false)).isEmpty()) << "already on this computer";
}

TEST(CaptureNotices, EmptyStateSentenceByLibrary) {
    // Default readings again: local and signed out. Library and account are then changed one at a
    // time, giving one sentence for each of the three states.
    CaptureReadings r;
    EXPECT_EQ(CaptureRules::emptyMessage(r), u"Record a thought and it becomes a note. Everything stays on this computer."_s);
    r.isLocal = false;
    EXPECT_EQ(CaptureRules::emptyMessage(r), u"Sign in to record into your cloud library, or keep recording on this computer."_s);
    r.signedIn = true;
    EXPECT_EQ(CaptureRules::emptyMessage(r), u"Record a thought and it becomes a note in your cloud library."_s);
}

// ---- Record panel by phase ------------------------------------------------------

struct PanelCase : NamedCase {
    Phase phase;
    // In the failed rows this turns the tone from warning to neutral; the buttons stay the same.
    bool awaiting;
    // Adds the retry button after close. Whether that button can be pressed depends on the speech
    // model as well.
    bool retryable;
    // "Model status." marks rows where the caller's text is passed through. Ready, preparing and
    // capturing expect a fixed sentence instead.
    const char* status;
    const char* tone;
    bool busy;
    bool live;
    // Button keys in display order; empty when the phase offers none.
    QStringList buttons;
};

class RecordPanelRule : public testing::TestWithParam<PanelCase> {};

TEST_P(RecordPanelRule, ValuesOfThePhase) {
    const auto& c = GetParam();
    // After the status come the final words, the partial words and whether the model is ready.
    // Words are empty and the model is not ready for the whole table.
    const auto panel = CaptureRules::recordPanel(c.phase, u"Model status."_s, {}, {}, false, c.awaiting, c.retryable);
    EXPECT_EQ(panel.status, QString::fromUtf8(c.status));
    EXPECT_EQ(panel.tone, QString::fromUtf8(c.tone));
    EXPECT_EQ(panel.busy, c.busy);
    EXPECT_EQ(panel.live, c.live);
    // The panel holds its buttons in a std::vector, so they are copied into a QStringList to
    // compare with the expected list.
    QStringList buttons;
    for (const auto& b : panel.buttons) buttons << b;
    EXPECT_EQ(buttons, c.buttons);
    // Retry may be listed but must stay disabled while the model is not ready. For rows that are
    // not retryable this holds trivially.
    EXPECT_FALSE(panel.retryEnabled && c.retryable) << "no model is ready";
}

// A start Stop ended before any audio says how it ended, with Close.
TEST(RecordPanelRuleOfACancelledStart, ShowsTheStartsEndingAndClose) {
    // The last argument marks the cancelled start; other calls here omit it and get its default.
    // Without it, Phase::ready would replace the text with "Ready to record." and offer no
    // buttons.
    const auto panel = CaptureRules::recordPanel(Phase::ready, u"Recording cancelled before the microphone started."_s, {}, {},
                                                 true, false, false, true);
    EXPECT_EQ(panel.status, u"Recording cancelled before the microphone started."_s);
    EXPECT_EQ(panel.tone, u"neutral"_s);
    EXPECT_EQ(panel.buttons, std::vector<QString>{u"close"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Phases, RecordPanelRule,
    testing::Values(
        PanelCase{{"Ready"}, Phase::ready, false, false, "Ready to record.", "neutral", false, false, {}},
        PanelCase{
            {"Preparing"}, Phase::preparing, false, false, "Waiting for the microphone…", "neutral", true, false, {u"stop"_s}},
        PanelCase{{"Capturing"},
                  Phase::capturing,
                  false,
                  false,
                  "Listening on this computer.\nYour words become a note when you stop.",
                  "neutral",
                  false,
                  true,
                  {u"stop"_s}},
        PanelCase{{"Transcribing"}, Phase::transcribing, false, false, "Model status.", "neutral", true, false, {}},
        PanelCase{{"Saved"}, Phase::saved, false, false, "Model status.", "success", false, false, {u"close"_s, u"open"_s}},
        PanelCase{{"FailedWithoutAudio"}, Phase::failed, false, false, "Model status.", "warning", false, false, {u"close"_s}},
        PanelCase{{"FailedWithKeptAudio"},
                  Phase::failed,
                  false,
                  true,
                  "Model status.",
                  "warning",
                  false,
                  false,
                  {u"close"_s, u"retry"_s}},
        PanelCase{{"KeptForTheSpeechModel"},
                  Phase::failed,
                  true,
                  true,
                  "Model status.",
                  "neutral",
                  false,
                  false,
                  {u"close"_s, u"retry"_s}}),
    caseName);

TEST(RecordPanelWords, PreviewWhileCapturingThenTheTranscriptInAnyPhase) {
    auto panel = CaptureRules::recordPanel(Phase::capturing, {}, {}, {}, true, false, false);
    // With no preview text yet, the panel still shows a words area, filled with a placeholder and
    // flagged as listening. Real preview text replaces the placeholder and clears the flag.
    EXPECT_TRUE(panel.showsWords);
    EXPECT_EQ(panel.partialWords, u"Listening…"_s);
    EXPECT_TRUE(panel.listening);
    panel = CaptureRules::recordPanel(Phase::capturing, {}, {}, u"buy milk"_s, true, false, false);
    EXPECT_EQ(panel.partialWords, u"buy milk"_s);
    EXPECT_FALSE(panel.listening);
    // Final words appear even in the ready phase, and the partial words are then empty.
    panel = CaptureRules::recordPanel(Phase::ready, {}, u"Buy milk."_s, {}, true, false, false);
    EXPECT_EQ(panel.finalWords, u"Buy milk."_s);
    EXPECT_TRUE(panel.partialWords.isEmpty());
    // Preview text belongs to capturing: in the saved phase, partial words without a final
    // transcript show nothing.
    EXPECT_FALSE(CaptureRules::recordPanel(Phase::saved, {}, {}, u"x"_s, true, false, false).showsWords);
    // The counterpart of the check in the panel table: with the model ready and audio to retry,
    // the button is enabled.
    EXPECT_TRUE(CaptureRules::recordPanel(Phase::failed, {}, {}, {}, true, false, true).retryEnabled);
}

// ---- Compact window -----------------------------------------------------------

struct CompactCase : NamedCase {
    // std::nullopt stands for having no session summary, which still needs a status and a title.
    std::optional<CompactSessionState> session;
    bool modelReady;
    bool downloading;
    const char* status;
    // The title expected when the second argument of compactTitle is false.
    const char* title;
};

class CompactStatusRule : public testing::TestWithParam<CompactCase> {};

TEST_P(CompactStatusRule, SentenceAndTitle) {
    const auto& c = GetParam();
    EXPECT_EQ(CaptureRules::compactStatus(c.session, c.modelReady, c.downloading), QString::fromUtf8(c.status));
    EXPECT_EQ(CaptureRules::compactTitle(c.session, false), QString::fromUtf8(c.title));
    // With the flag set the title is "Talk" for whatever session the row has, even none or a
    // finishing one. A live talk session without the flag is titled "Recording", so the flag
    // decides and not the session's kind.
    EXPECT_EQ(CaptureRules::compactTitle(c.session, true), u"Talk"_s);
}

// Not live yet, and still stoppable: the microphone is starting.
CompactSessionState starting() {
    // Clears live but leaves canStop true, a pair running() cannot produce. The title therefore
    // stays "Recording", while a session that is neither live nor stoppable reads "Finishing".
    auto s = running(true);
    s.live = false;
    s.status = u"Starting microphone…"_s;
    return s;
}

// A live, stoppable session of the given kind. The "Listening" status is shown as it is for talk;
// for record and cloudRecord the rule replaces it with a sentence of its own.
CompactSessionState live(CompactSessionState::Kind kind) {
    auto s = running(true, kind);
    s.status = u"Listening"_s;
    return s;
}

// For a live local recording the two model flags choose the sentence: ready gives "Becomes a note
// when you stop.", downloading says the note follows, and neither says the recording is kept until
// the model is ready. The talk and cloud rows have both flags false and expect no mention of the
// speech model.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactStatusRule,
    testing::Values(CompactCase{{"NoSummary"}, std::nullopt, true, false, "Finishing…", "Recording"},
                    CompactCase{{"NotLive"}, running(false), true, false, "Transcribing the recording…", "Finishing"},
                    CompactCase{{"StartingMicrophone"}, starting(), true, false, "Starting microphone…", "Recording"},
                    CompactCase{{"LiveRecordModelReady"},
                                live(CompactSessionState::Kind::record),
                                true,
                                false,
                                "Becomes a note when you stop.",
                                "Recording"},
                    CompactCase{{"LiveRecordDownloading"},
                                live(CompactSessionState::Kind::record),
                                false,
                                true,
                                "The speech model is downloading; the note follows.",
                                "Recording"},
                    CompactCase{{"LiveRecordNoModel"},
                                live(CompactSessionState::Kind::record),
                                false,
                                false,
                                "Kept on this computer; the note follows once the speech model is ready.",
                                "Recording"},
                    CompactCase{{"LiveTalk"}, live(CompactSessionState::Kind::talk), false, false, "Listening", "Recording"},
                    CompactCase{{"LiveCloudRecord"},
                                live(CompactSessionState::Kind::cloudRecord),
                                false,
                                false,
                                "Transcribing as you speak.",
                                "Recording"}),
    caseName);

// ---- Microphone and composer -----------------------------------------------------

TEST(MicrophoneView, BannerOnlyWhileAccessIsOff) {
    EXPECT_FALSE(CaptureRules::microphoneBannerShown(MicrophoneAccess::allowed));
    // Access that was never asked for is not treated as switched off, so it brings up no banner;
    // the row style offers an allow button for it instead.
    EXPECT_FALSE(CaptureRules::microphoneBannerShown(MicrophoneAccess::notRequested));
    EXPECT_TRUE(CaptureRules::microphoneBannerShown(MicrophoneAccess::denied));
    EXPECT_TRUE(CaptureRules::microphoneBannerShown(MicrophoneAccess::restricted));
    EXPECT_EQ(CaptureRules::microphoneDetail(MicrophoneAccess::denied),
              u"The microphone could not be opened. Check the input in your system's Sound settings, under Input."_s);
    EXPECT_EQ(CaptureRules::microphoneDetail(MicrophoneAccess::allowed), u"An input was found and opened."_s);
}

struct MicrophoneCase : NamedCase {
    CaptureRules::MicrophoneStyle style;
    MicrophoneAccess access;
    bool capturing;
    bool requesting;
    // When false, the openSettings button is left out rather than shown disabled.
    bool settingsAvailable;
    bool shown;
    bool badge;
    const char* buttons; // keys, "!" before a disabled one
};

class MicrophoneViewRule : public testing::TestWithParam<MicrophoneCase> {};

TEST_P(MicrophoneViewRule, ShownBadgeAndButtons) {
    const auto& c = GetParam();
    const auto view = CaptureRules::microphoneView(c.style, c.access, c.capturing, c.requesting, c.settingsAvailable);
    EXPECT_EQ(view.shown, c.shown);
    EXPECT_EQ(view.allowedBadge, c.badge);
    QStringList buttons;
    // Prefixes the key of a disabled button with "!", so one string covers presence, order and
    // enabled state: two disabled buttons become "!allow !checkAgain". The parentheses keep the
    // conditional together before the key is appended.
    for (const auto& button : view.buttons) buttons << (button.enabled ? u""_s : u"!"_s) + button.key;
    EXPECT_EQ(buttons.join(u' '), QString::fromLatin1(c.buttons));
    // The detail text is compared only for a view that is shown; nothing is required of it in a
    // hidden one.
    if (c.shown) {
        EXPECT_EQ(view.detail, CaptureRules::microphoneDetail(c.access));
    }
}

constexpr auto banner = CaptureRules::MicrophoneStyle::banner;
constexpr auto row = CaptureRules::MicrophoneStyle::row;
using Access = MicrophoneAccess;

// The flags in a row are capturing, requesting and settingsAvailable, followed by the expected
// shown and badge. Capturing removes the buttons but leaves the view and its badge in place. A
// pending request disables allow and checkAgain, while openSettings stays enabled.
INSTANTIATE_TEST_SUITE_P(
    Table, MicrophoneViewRule,
    testing::Values(
        MicrophoneCase{{"BannerAllowedShowsNothing"}, banner, Access::allowed, false, false, true, false, false, ""},
        MicrophoneCase{{"BannerNotRequestedShowsNothing"}, banner, Access::notRequested, false, false, true, false, false, ""},
        MicrophoneCase{{"BannerDenied"}, banner, Access::denied, false, false, true, true, false, "openSettings checkAgain"},
        MicrophoneCase{
            {"BannerRestricted"}, banner, Access::restricted, false, false, true, true, false, "openSettings checkAgain"},
        MicrophoneCase{{"BannerDeniedWhileCapturingHasNoButtons"}, banner, Access::denied, true, false, true, true, false, ""},
        MicrophoneCase{
            {"BannerDeniedWithoutSettingsProgram"}, banner, Access::denied, false, false, false, true, false, "checkAgain"},
        MicrophoneCase{{"RowAllowedHasTheBadgeAndNoButton"}, row, Access::allowed, false, false, true, true, true, ""},
        MicrophoneCase{{"RowAllowedWhileCapturingKeepsTheBadge"}, row, Access::allowed, true, false, true, true, true, ""},
        MicrophoneCase{
            {"RowNotRequestedOffersAllow"}, row, Access::notRequested, false, false, true, true, false, "allow checkAgain"},
        MicrophoneCase{
            {"RowRequestingDisablesBoth"}, row, Access::notRequested, false, true, true, true, false, "!allow !checkAgain"},
        MicrophoneCase{{"RowDeniedOpenSettingsNeverDisabled"},
                       row,
                       Access::denied,
                       false,
                       true,
                       true,
                       true,
                       false,
                       "openSettings !checkAgain"},
        MicrophoneCase{{"RowDeniedWhileCapturing"}, row, Access::denied, true, false, true, true, false, ""}),
    caseName);

TEST(Composer, SavesTheTrimmedTextAndRefusesSilently) {
    // The second argument means a cloud library that is signed out, the third a busy notes model.
    // Spaces and the line break are trimmed from both ends, while the space inside the text stays.
    EXPECT_EQ(CaptureRules::draftToSave(u"  Call Ana \n"_s, false, false), std::optional(u"Call Ana"_s));
    // Text that is empty after trimming gives no draft. The refusals below return the same
    // std::nullopt, so a caller cannot tell the reasons apart.
    EXPECT_EQ(CaptureRules::draftToSave(u"   \n "_s, false, false), std::nullopt);
    EXPECT_EQ(CaptureRules::draftToSave(u"Call Ana"_s, true, false), std::nullopt) << "cloud library signed out";
    EXPECT_EQ(CaptureRules::draftToSave(u"Call Ana"_s, false, true), std::nullopt) << "notes model busy";
    EXPECT_EQ(CaptureRules::composerHint({}), u"Ctrl+Shift+R"_s);
    // A single space already switches the hint, although draftToSave would refuse that text.
    EXPECT_EQ(CaptureRules::composerHint(u" "_s), u"Return to save"_s) << "the hint tests the untrimmed text";
}

} // namespace
