/*
 * Checks the functions that turn a TalkPanelSnapshot into what the Talk panel shows: body, gate,
 * indicator, footer, notices, receipts, clock and scroll key. Each test fills a snapshot by hand,
 * passes it to those functions and compares the results, so no window or service is involved.
 * Tables cover the choices by availability and by phase, and single tests cover rules where
 * several fields meet. A snapshot's fields are set one by one, so a test that changes the phase
 * also has to set the fields that go with it. The last test covers snapshots made by forcedBy,
 * which follow rules of their own.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/TalkViews/TalkPanelPresentation.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vellora;
using namespace Qt::StringLiterals;
namespace P = TalkPanelPresentation;
using Phase = CloudTalkModel::Phase;
using Availability = TalkAvailability::State;
using Kind = P::Footer::Kind;

namespace {

// Joins the notice keys with spaces in the order they are returned, so one string in a table
// checks both which notices show and their order. No notices give an empty string.
QString keys(const TalkPanelSnapshot& s) {
    QStringList list;
    for (const auto& notice : P::notices(s)) list << notice.key;
    return list.join(u' ');
}

// The engine's gate sentence for each availability, as startBlocker gives it.
TalkPanelSnapshot idle(Availability availability, std::optional<QString> problem = std::nullopt,
                       std::optional<QString> localBlocker = std::nullopt) {
    // The phase and the line count keep their defaults, which the tests below rely on as idle with
    // no lines.
    TalkPanelSnapshot s;
    s.availability = availability;
    s.availabilityProblem = problem;
    // While checking, a reported problem takes the place of the general message. When ready, only
    // localBlocker can block, and nullopt means a start is allowed. In the other states the
    // message always blocks and localBlocker is ignored.
    if (availability == Availability::checking)
        s.startBlocker = problem ? problem : std::optional(TalkAvailability(availability).message());
    else if (availability == Availability::ready)
        s.startBlocker = localBlocker;
    else
        s.startBlocker = TalkAvailability(availability).message();
    return s;
}

// ---- Idle with no lines, by availability ---------------------------------------

struct IdleCase : test::NamedCase {
    TalkPanelSnapshot snapshot;
    P::Body body;
    // Expected keys in the form keys() returns. Not compared when the body is the gate, so the
    // empty string in those rows claims nothing.
    const char* notices;
    Kind footer;
    bool enabled;
};

// Each row is an idle panel before any line, where availability and its problem decide what is
// shown.
class IdleByAvailability : public testing::TestWithParam<IdleCase> {};

TEST_P(IdleByAvailability, BodyNoticeAndFooter) {
    const auto& c = GetParam();
    EXPECT_EQ(P::body(c.snapshot), c.body);
    // The gate carries no notices of its own; the view draws none there.
    if (c.body != P::Body::gate) {
        EXPECT_EQ(keys(c.snapshot), QString::fromLatin1(c.notices));
    }
    // Kind and enabled are checked apart because a blocked start may keep its button: readyBlocked
    // still expects startTalking, but disabled.
    EXPECT_EQ(P::footer(c.snapshot).kind, c.footer);
    EXPECT_EQ(P::footer(c.snapshot).enabled, c.enabled);
}

// Checking appears twice: without a problem it stays in the introduction with a blocker notice,
// and with one it becomes the gate. A missing account or plan never leads to the gate, only to a
// notice. Whenever Talk isn't ready, the footer offers recordInstead and stays enabled.
INSTANTIATE_TEST_SUITE_P(
    Table, IdleByAvailability,
    testing::Values(
        IdleCase{{"needsAccount"}, idle(Availability::needsAccount), P::Body::introduction, "blocker", Kind::recordInstead, true},
        IdleCase{{"needsPro"}, idle(Availability::needsPro), P::Body::introduction, "blocker", Kind::recordInstead, true},
        IdleCase{
            {"checkingNoProblem"}, idle(Availability::checking), P::Body::introduction, "blocker", Kind::recordInstead, true},
        IdleCase{{"checkingWithProblem"},
                 idle(Availability::checking, u"Could not reach Vellora."_s),
                 P::Body::gate,
                 "",
                 Kind::recordInstead,
                 true},
        IdleCase{{"notInThisApp"}, idle(Availability::notInThisApp), P::Body::gate, "", Kind::recordInstead, true},
        IdleCase{{"ready"}, idle(Availability::ready), P::Body::introduction, "", Kind::startTalking, true},
        IdleCase{{"readyBlocked"},
                 idle(Availability::ready, std::nullopt, u"Finish the current conversation before starting another."_s),
                 P::Body::introduction,
                 "blocker",
                 Kind::startTalking,
                 false}),
    test::caseName);

// The gate has two forms: a final one, with neither button nor progress, for an app without Talk,
// and one for a check that met a problem, which can be run again.
TEST(TalkPanelGate, BothFaces) {
    const P::Gate later = P::gate(idle(Availability::notInThisApp));
    EXPECT_EQ(later.title, u"Talk is coming to this app."_s);
    EXPECT_EQ(later.text, TalkAvailability(Availability::notInThisApp).message());
    EXPECT_FALSE(later.checkAgain);
    EXPECT_FALSE(later.progress);

    TalkPanelSnapshot failed = idle(Availability::checking, u"Could not reach Vellora."_s);
    // The last two values of Gate are progress and checkAgain, in that order. They swap when
    // checkingAvailability is set, so the button and the progress are not shown together.
    EXPECT_EQ(P::gate(failed), (P::Gate{u"Checking Talk\u2026"_s, u"Could not reach Vellora."_s, false, true}));
    // While the new check runs the button gives way to the progress.
    failed.checkingAvailability = true;
    EXPECT_EQ(P::gate(failed), (P::Gate{u"Checking Talk\u2026"_s, u"Could not reach Vellora."_s, true, false}));
}

// ---- Phases --------------------------------------------------------------------

struct PhaseCase : test::NamedCase {
    Phase phase;
    // Number of transcript lines. Together with the phase it decides between introduction and
    // conversation.
    int lines;
    bool muted;
    bool working;
    P::Body body;
    P::Indicator indicator;
    Kind footer;
    bool enabled;
};

class PanelPhases : public testing::TestWithParam<PhaseCase> {};

TEST_P(PanelPhases, BodyIndicatorFooter) {
    const auto& c = GetParam();
    TalkPanelSnapshot s;
    s.phase = c.phase;
    s.lineCount = c.lines;
    s.muted = c.muted;
    s.working = c.working;
    // The snapshot doesn't derive isBusy from the phase, so it is set here to agree with it: true
    // for connecting, live and finalizing, false for idle, ended and failed. A new phase has to be
    // placed on one side here as well.
    s.isBusy = c.phase == Phase::connecting || c.phase == Phase::live || c.phase == Phase::finalizing;
    EXPECT_EQ(P::body(s), c.body);
    EXPECT_EQ(P::indicator(s), c.indicator);
    EXPECT_EQ(P::footer(s).kind, c.footer);
    EXPECT_EQ(P::footer(s).enabled, c.enabled);
}

// The conversation body shows once a line exists, or as soon as the phase is live: connecting with
// 0 lines is the introduction, with 1 line the conversation, and live with 0 lines already the
// conversation. In liveWorking both muted and working are set, and progress wins over the muted
// dot. Finalizing already offers newConversation but keeps it disabled until the conversation has
// ended.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelPhases,
    testing::Values(
        PhaseCase{
            {"idleWithLines"}, Phase::idle, 2, false, false, P::Body::conversation, P::Indicator::none, Kind::startTalking, true},
        PhaseCase{{"connecting"},
                  Phase::connecting,
                  0,
                  false,
                  false,
                  P::Body::introduction,
                  P::Indicator::progress,
                  Kind::connecting,
                  true},
        PhaseCase{{"connectingFirstLine"},
                  Phase::connecting,
                  1,
                  false,
                  false,
                  P::Body::conversation,
                  P::Indicator::progress,
                  Kind::connecting,
                  true},
        PhaseCase{
            {"liveNoLines"}, Phase::live, 0, false, false, P::Body::conversation, P::Indicator::accentDot, Kind::live, true},
        PhaseCase{{"liveMuted"}, Phase::live, 3, true, false, P::Body::conversation, P::Indicator::mutedDot, Kind::live, true},
        PhaseCase{{"liveWorking"}, Phase::live, 3, true, true, P::Body::conversation, P::Indicator::progress, Kind::live, true},
        PhaseCase{{"finalizing"},
                  Phase::finalizing,
                  3,
                  false,
                  false,
                  P::Body::conversation,
                  P::Indicator::none,
                  Kind::newConversation,
                  false},
        PhaseCase{{"finalizingNoLines"},
                  Phase::finalizing,
                  0,
                  false,
                  false,
                  P::Body::introduction,
                  P::Indicator::none,
                  Kind::newConversation,
                  false},
        PhaseCase{
            {"ended"}, Phase::ended, 3, false, false, P::Body::conversation, P::Indicator::none, Kind::newConversation, true},
        PhaseCase{
            {"failed"}, Phase::failed, 0, false, false, P::Body::introduction, P::Indicator::none, Kind::newConversation, true}),
    test::caseName);

// The label names what a press would do, while the symbol shows the present state: a muted
// microphone reads "Unmute" beside mic.slash. During changingMute the button is disabled, so a
// second press can't overtake the first.
TEST(TalkPanelFooter, MuteButtonFollowsTheEngine) {
    TalkPanelSnapshot s;
    s.phase = Phase::live;
    EXPECT_EQ(P::footer(s), (P::Footer{Kind::live, true, u"Mute"_s, u"mic"_s}));
    s.muted = true;
    s.changingMute = true;
    EXPECT_EQ(P::footer(s), (P::Footer{Kind::live, false, u"Unmute"_s, u"mic.slash"_s}));
}

// ---- Notices -------------------------------------------------------------------

struct NoticeCase : test::NamedCase {
    Phase phase;
    // Expected keys in display order, as keys() joins them.
    const char* notices;
};

class NoticesByPhase : public testing::TestWithParam<NoticeCase> {};

// Everything the engine can report at once: the blocker only while idle,
// the credits only before the end, the rest in every phase.
TEST_P(NoticesByPhase, InTheirOrder) {
    // The same fields are filled for every row, so any difference between the rows comes from the
    // phase alone. status is left unset, and the failed row accordingly lists no failure key.
    TalkPanelSnapshot s;
    s.phase = GetParam().phase;
    s.startBlocker = u"Finish the current conversation before starting another."_s;
    s.expiryWarning = u"2 minutes left."_s;
    s.reconnecting = true;
    s.holdSummary = u"8 credits held."_s;
    s.creditsWarning = u"3 minutes of cloud voice left."_s;
    EXPECT_EQ(keys(s), QString::fromLatin1(GetParam().notices));
}

// Going from idle to connecting drops the blocker although startBlocker is still set. Ended drops
// the credits warning but keeps the hold, whereas failed keeps both.
INSTANTIATE_TEST_SUITE_P(Table, NoticesByPhase,
                         testing::Values(NoticeCase{{"idle"}, Phase::idle, "blocker expiry reconnecting hold credits"},
                                         NoticeCase{{"connecting"}, Phase::connecting, "expiry reconnecting hold credits"},
                                         NoticeCase{{"live"}, Phase::live, "expiry reconnecting hold credits"},
                                         NoticeCase{{"finalizing"}, Phase::finalizing, "expiry reconnecting hold credits"},
                                         NoticeCase{{"ended"}, Phase::ended, "expiry reconnecting hold"},
                                         NoticeCase{{"failed"}, Phase::failed, "expiry reconnecting hold credits"}),
                         test::caseName);

TEST(TalkPanelNotices, TonesSymbolsAndTexts) {
    TalkPanelSnapshot s;
    s.reconnecting = true;
    s.creditsWarning = u"No cloud voice minutes left. Add credits to talk again."_s;
    const auto notices = P::notices(s);
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(notices.size(), 2u);
    // The reconnecting text comes from the presentation's own constant, while the credits text is
    // passed through from the snapshot unchanged.
    EXPECT_EQ(notices[0], (P::Notice{u"reconnecting"_s, true, u"wifi.exclamationmark"_s, P::reconnectingMessage}));
    EXPECT_EQ(notices[1], (P::Notice{u"credits"_s, true, u"creditcard"_s, *s.creditsWarning}));
}

// A start that failed before any line: the introduction shows the engine's
// sentence; once lines exist the status row carries it.
TEST(TalkPanelNotices, AFailedStartTellsWhyInTheIntroduction) {
    TalkPanelSnapshot s;
    s.phase = Phase::failed;
    s.status = u"Not enough credits for a cloud voice session. Add credits or wait for your monthly renewal."_s;
    ASSERT_EQ(P::body(s), P::Body::introduction);
    const auto notices = P::notices(s);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (P::Notice{u"failure"_s, true, u"exclamationmark.triangle"_s, s.status}));
    // With two lines the body is the conversation, so the same status no longer gives a notice and
    // isn't told twice.
    s.lineCount = 2;
    EXPECT_TRUE(P::notices(s).empty());
    // The line count goes back to 0 first, otherwise the lines alone would explain the empty list.
    // The status text is still set, so it is the phase that decides: ended shows no failure.
    s.lineCount = 0;
    s.phase = Phase::ended;
    EXPECT_TRUE(P::notices(s).empty());
}

// A start refused for want of credits before the conversation went live:
// the refusal is the credits notice, said once, and the start is offered
// again rather than a new conversation.
TEST(TalkPanelNotices, AStartRefusedForCreditsIsOneCreditsNoticeAndTryAgain) {
    TalkPanelSnapshot s;
    s.phase = Phase::failed;
    s.startFailed = true;
    s.refusedForCredits = true;
    s.status = u"Not enough credits for a cloud voice session. Add credits or wait for your monthly renewal."_s;
    // Both a refusal and a low balance are reported here, which would otherwise make two notices
    // about the same lack of credits.
    s.creditsWarning = u"No cloud voice minutes left. Add credits to talk again."_s;
    const auto notices = P::notices(s);
    ASSERT_EQ(notices.size(), 1u);
    // The merged notice has the credits key, but takes its text from status and its symbol from
    // the failure notice. The text of creditsWarning is dropped.
    EXPECT_EQ(notices[0], (P::Notice{u"credits"_s, true, u"exclamationmark.triangle"_s, s.status}));
    EXPECT_EQ(P::footer(s).kind, Kind::tryAgain);
    // Without this flag the two are separate again, failure first and then credits.
    s.refusedForCredits = false;
    EXPECT_EQ(keys(s), u"failure credits"_s) << "another refusal leaves the balance's own notice";
    // startFailed alone separates tryAgain from newConversation here, as the phase is failed in
    // both checks.
    s.startFailed = false;
    EXPECT_EQ(P::footer(s).kind, Kind::newConversation) << "a conversation that began and failed";
}

// ---- Receipt, undo note, clock and scroll key ----------------------------------

struct ReceiptCase : test::NamedCase {
    Phase phase;
    bool pending;
    bool settling;
    bool awaiting;
    // Expected receipt in each of the two places. nullopt means that no receipt is shown there.
    std::optional<P::Receipt> introduction;
    std::optional<P::Receipt> conversation;
};

class Receipts : public testing::TestWithParam<ReceiptCase> {};

TEST_P(Receipts, WhereAndHow) {
    const auto& c = GetParam();
    TalkPanelSnapshot s;
    s.phase = c.phase;
    // The settled bill is set in every row, even beside a pending receipt, so the pending row also
    // shows that the pending text wins over the bill.
    if (c.pending) s.pendingReceipt = u"Billed time and credits appear here when the service answers."_s;
    s.settlementSummary = u"4 minutes · 40 credits"_s;
    s.receiptIsSettling = c.settling;
    s.awaitingFinalBill = c.awaiting;
    EXPECT_EQ(P::introductionReceipt(s), c.introduction);
    EXPECT_EQ(P::conversationReceipt(s), c.conversation);
}

// These have to match the literals in the test body above; a change to one needs the same change
// to the other.
const QString pendingText = u"Billed time and credits appear here when the service answers."_s;
const QString billText = u"4 minutes · 40 credits"_s;

// After the text come three flags. In this table the first is true only for a pending receipt, the
// second for a pending one or one awaiting the final bill, and the third only while a settled bill
// is still settling. With none of these set, as in lastBillWhileLive, all three are false.
INSTANTIATE_TEST_SUITE_P(
    Table, Receipts,
    testing::Values(
        ReceiptCase{{"pendingShowsSettling"},
                    Phase::finalizing,
                    true,
                    false,
                    false,
                    P::Receipt{pendingText, true, true, false},
                    P::Receipt{pendingText, true, true, false}},
        ReceiptCase{{"settledStillSettling"},
                    Phase::ended,
                    false,
                    true,
                    false,
                    P::Receipt{billText, false, false, true},
                    P::Receipt{billText, false, false, true}},
        ReceiptCase{{"settledAwaitingBill"},
                    Phase::failed,
                    false,
                    false,
                    true,
                    P::Receipt{billText, false, true, false},
                    P::Receipt{billText, false, true, false}},
        // The last conversation's bill shows in the introduction, never
        // under a live one.
        ReceiptCase{
            {"lastBillWhileLive"}, Phase::live, false, false, false, P::Receipt{billText, false, false, false}, std::nullopt}),
    test::caseName);

TEST(TalkPanelConversation, UndoNoteOnlyAfterAnEndWithUndoableChanges) {
    TalkPanelSnapshot s;
    s.phase = Phase::ended;
    // Both changes are applied and name the same note, so only the tool tells them apart:
    // appendNote alters a note, searchNotes only reads it.
    const auto written =
        TalkChange(u"a"_s, VoiceCloudTool(VoiceCloudTool::Case::appendNote), std::nullopt, TalkChange::State::applied,
                   {{u"n1"_s, u"Groceries"_s, std::nullopt, false}}, std::nullopt, {}, 1, std::nullopt);
    const auto read =
        TalkChange(u"b"_s, VoiceCloudTool(VoiceCloudTool::Case::searchNotes), std::nullopt, TalkChange::State::applied,
                   {{u"n1"_s, u"Groceries"_s, std::nullopt, false}}, std::nullopt, {}, 1, std::nullopt);
    s.take({}, {read});
    EXPECT_FALSE(P::showsUndoNote(s));
    // One change that wrote is enough, even beside one that only read.
    s.take({}, {read, written});
    EXPECT_TRUE(P::showsUndoNote(s));
    auto refused = written;
    // A change whose undo is no longer available still brings up the note.
    refused.state = TalkChange::State::undoUnavailable;
    s.take({}, {refused});
    EXPECT_TRUE(P::showsUndoNote(s));
    s.phase = Phase::live;
    // The same written change gives no note during a live conversation, so the phase is needed as
    // well as the change.
    s.take({}, {written});
    EXPECT_FALSE(P::showsUndoNote(s));
}

TEST(TalkPanelConversation, ClockDropsTheLeadingZero) {
    TalkPanelSnapshot s;
    for (const auto& [seconds, shown] :
         std::vector<std::pair<double, QString>>{{0, u"0:00"_s}, {65, u"1:05"_s}, {605, u"10:05"_s}}) {
        // The timer text is made by the engine's own clock, so the two formats are tested
        // together. 65 seconds show as 1:05, 605 keep both minute digits as 10:05, and 0 gives
        // 0:00, so a zero minute never vanishes altogether.
        s.timer = CloudTalkModel::clock(seconds);
        EXPECT_EQ(P::clock(s), shown) << seconds;
    }
}

// The view can compare this key to learn that something visible changed. The test alters one thing
// at a time and reads the key after each step: longer text, a new change, that change's state,
// then the phase.
TEST(TalkPanelConversation, ScrollKeyMovesWithEveryChangeThatShows) {
    TalkPanelSnapshot s;
    std::vector<TalkLine> lines{TalkLine(1, VoiceTranscriptSpeaker::user, u"Hello"_s)};
    std::vector<TalkChange> changes;
    s.take(lines, changes);
    QStringList keys{P::scrollKey(s)};
    lines.back().append(u" there"_s);
    // The lines and changes are edited outside the snapshot, so take has to hand them over again
    // before the next key is read.
    s.take(lines, changes);
    keys << P::scrollKey(s);
    changes.push_back(
        TalkChange(u"c"_s, std::nullopt, std::nullopt, TalkChange::State::running, {}, std::nullopt, {}, 1, std::nullopt));
    s.take(lines, changes);
    keys << P::scrollKey(s);
    changes.back().state = TalkChange::State::applied;
    s.take(lines, changes);
    keys << P::scrollKey(s);
    s.phase = Phase::live;
    keys << P::scrollKey(s);
    // removeDuplicates returns how many entries it removed, so 0 means that all five keys differ.
    // It also keeps the order, so last() below is still the final key.
    EXPECT_EQ(keys.removeDuplicates(), 0) << keys.join(u" | ").toStdString();
    // One line, the 11 characters of "Hello there", one change, its state, and the phase.
    EXPECT_EQ(keys.last(), u"1-11-1-applied-live"_s);
}

// ---- A forced rendering state --------------------------------------------------

TEST(TalkPanelForced, PicturesNeitherGateNorWarn) {
    // A forced snapshot is given its phase, texts, flags and lines directly, and the functions
    // then leave out availability and warnings.
    TalkPanelSnapshot s = TalkPanelSnapshot::forcedBy(Phase::idle, u"00:00"_s, u"Ready"_s, false, false, false, {}, {},
                                                      u"4 minutes · 40 credits"_s);
    s.availability = Availability::notInThisApp; // ignored for a forced state
    // In an ordinary snapshot this flag alone produces a reconnecting notice; here the list has to
    // stay empty.
    s.reconnecting = true;
    EXPECT_EQ(P::body(s), P::Body::introduction);
    EXPECT_TRUE(P::notices(s).empty());
    // Unforced, notInThisApp would give the gate and recordInstead. Here the start button shows
    // and is enabled.
    EXPECT_EQ(P::footer(s), (P::Footer{Kind::startTalking, true, {}, {}}));
    EXPECT_EQ(P::introductionReceipt(s), (P::Receipt{u"4 minutes · 40 credits"_s, false, false, false}));

    // The third flag is the one that differs from the call above, and it turns the indicator to
    // speaking instead of the plain dot of a live conversation.
    s = TalkPanelSnapshot::forcedBy(Phase::live, u"01:05"_s, u"Listening"_s, false, false, true,
                                    {TalkLine(1, VoiceTranscriptSpeaker::user, u"Hi"_s)}, {}, std::nullopt);
    EXPECT_EQ(P::indicator(s), P::Indicator::speaking);
    EXPECT_EQ(P::clock(s), u"1:05"_s);

    s = TalkPanelSnapshot::forcedBy(Phase::finalizing, {}, {}, false, false, false,
                                    {TalkLine(1, VoiceTranscriptSpeaker::user, u"Hi"_s)}, {}, u"Settling the bill"_s);
    // The settlement text was given as a finished summary, yet in a forced finalizing phase it is
    // shown as pending, with the same flags as pendingShowsSettling in the table above.
    EXPECT_EQ(P::conversationReceipt(s), (P::Receipt{u"Settling the bill"_s, true, true, false}));
    EXPECT_FALSE(P::footer(s).enabled);
    // Only the phase changes. The same text then counts as a settled bill with no flag set, and
    // the footer is enabled again.
    s.phase = Phase::ended;
    EXPECT_EQ(P::conversationReceipt(s), (P::Receipt{u"Settling the bill"_s, false, false, false}));
    EXPECT_TRUE(P::footer(s).enabled);
}

} // namespace
