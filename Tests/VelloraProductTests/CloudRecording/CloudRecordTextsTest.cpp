/*
 * Checks the cloud recording model's text functions by passing in plain values and comparing the
 * exact sentences, without building a model. The tables cover the bill, the credits warning and
 * the phase and status chosen for a service snapshot; a separate trial compares the transcript
 * kept up to date during a session with one joined from scratch. The expected strings are what a
 * user reads, so a change of wording has to be made here as well. Limits and roundings are tested
 * on both sides of the edge where they switch.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptText.h"

#include "TestCases.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudRecordModel::Phase;
using Receipt = CloudLiveRecordManifest::Receipt;

// Fractions are dropped, so 75.9 seconds are 75, one minute and 15 seconds. The minutes field
// grows past two digits instead of turning into hours: 6000 seconds read 100:00. A negative time
// is shown as zero.
TEST(CloudRecordTexts, TimerNeverRoundsUpAndDoesNotWrapHours) {
    EXPECT_EQ(CloudRecordModel::clockText(0), u"00:00"_s);
    EXPECT_EQ(CloudRecordModel::clockText(59.99), u"00:59"_s);
    EXPECT_EQ(CloudRecordModel::clockText(75.9), u"01:15"_s);
    EXPECT_EQ(CloudRecordModel::clockText(6000), u"100:00"_s);
    EXPECT_EQ(CloudRecordModel::clockText(-3), u"00:00"_s);
}

// A started minute counts as a whole one: 61 seconds read as 2 minutes, while exactly 60 stay at
// 1. Minutes and credits choose their singular separately, hence "2 minutes (1 credit)" and "1
// minute (2 credits)". With no credits held there is no sentence at all, which differs from an
// empty one.
TEST(CloudRecordTexts, HoldRoundsMinutesUpAndCountsCreditsInTheSingularOnlyForOne) {
    EXPECT_EQ(CloudRecordModel::holdText(900, 45),
              u"This recording holds up to 15 minutes (45 credits) until it ends; what it does not use is returned."_s);
    EXPECT_EQ(CloudRecordModel::holdText(61, 1),
              u"This recording holds up to 2 minutes (1 credit) until it ends; what it does not use is returned."_s);
    EXPECT_EQ(CloudRecordModel::holdText(60, 2),
              u"This recording holds up to 1 minute (2 credits) until it ends; what it does not use is returned."_s);
    EXPECT_FALSE(CloudRecordModel::holdText(900, 0));
}

TEST(CloudRecordTexts, TranscriptJoinsTheCompletedTurnsWithWordsByABlankLine) {
    using Turn = CloudRecordModel::Turn;
    // The turns share one item ID on purpose: joining goes by the list's order and each turn's
    // text and completed flag, not by the ID.
    const auto turn = [](const char16_t* text, bool completed) {
        return Turn{u"item"_s, QString::fromUtf16(text), completed, std::nullopt};
    };
    EXPECT_EQ(CloudRecordModel::transcriptOf({}), QString());
    // Each turn fails one condition: the first is completed but blank, the second has words but is
    // still open. A turn needs both words and completion to be joined.
    EXPECT_EQ(CloudRecordModel::transcriptOf({turn(u"  \n ", true), turn(u"still speaking", false)}), QString());
    // Blank and open turns at either end or between add no separator; kept turns stay untrimmed.
    EXPECT_EQ(CloudRecordModel::transcriptOf({turn(u"", true), turn(u" First ", true), turn(u"\t", true), turn(u"open", false),
                                              turn(u"Second\n", true), turn(u"last words", false)}),
              u" First \n\nSecond\n"_s);
    EXPECT_EQ(CloudRecordModel::transcriptOf({turn(u"Only", true)}), u"Only"_s);
}

// The kept transcript against the one joined afresh, through changes as a
// session makes them: deltas of the open turn, completions in and out of
// order, a completion that replaces kept words, blank words, and a shorter
// list (a selection), each checked after the change.
TEST(CloudRecordTexts, TheKeptTranscriptIsAlwaysTheJoinedOne) {
    // The seed and the step are printed when a check fails, so the same run can be repeated.
    const quint32 seed = test::trialSeed();
    std::mt19937 random(seed);
    // Takes the remainder directly because the numbers of std::mt19937 are fixed by the standard,
    // while those of std::uniform_int_distribution may differ between libraries. n must be above
    // zero. The draws are made in separate statements or conditions, so their order is fixed too
    // and a seed replays the same changes.
    const auto pick = [&](int n) { return int(random() % quint32(n)); };
    // Two of the texts are blank and must not appear in the joined transcript; others carry spaces
    // or a line break at an end, which must survive.
    const QString words[] = {u"Milk"_s, u" Eggs "_s, u"  "_s, u""_s, u"bread\n"_s, u"Tomatoes, basil"_s};
    CloudTranscriptTurns turns;
    CloudTranscriptText kept;
    for (int step = 0; step < 400; ++step) {
        // Twelve IDs over 400 steps come up again and again, so deltas and completions also hit
        // items that already have words or are already complete.
        const QString item = u"item-"_s + QString::number(pick(12));
        const QString& text = words[pick(6)];
        switch (pick(5)) {
        case 0:
        case 1:
            turns.delta(item, text);
            break;
        case 2:
        case 3:
            turns.complete(item, text, std::nullopt);
            break;
        case 4:
            // Seven times in eight this changes nothing, so the update below also runs on an
            // unchanged list. The reset comes up about once in 40 steps (1/5 × 1/8), roughly ten
            // times in a run.
            if (pick(8) == 0) {
                // The list shrinks to one completed turn whose ID may have been used before with
                // other words. Text kept from the longer list must go, so neither the length nor
                // the ID is enough to tell what has changed.
                turns = {};
                turns.complete(u"item-0"_s, words[pick(6)], std::nullopt);
            }
            break;
        }
        // The same object is updated through the whole run, so an error left by one step carries
        // into the next. The checks below are ASSERTs for that reason: they stop at the first step
        // that differs, where the cause is.
        kept.update(turns.turns());
        ASSERT_EQ(kept.text(), CloudTranscriptText::join(turns.turns())) << "seed " << seed << ", step " << step;
        ASSERT_EQ(kept.turns(), turns.turns());
    }
    // Clearing must drop the turns as well as the text, or a later update could be compared with
    // turns from an earlier recording.
    kept.clear();
    EXPECT_TRUE(kept.text().isEmpty());
    EXPECT_TRUE(kept.turns().empty());
}

// An absent optional is different from zero only for the balance, which is then left out of the
// text; absent seconds and credits read as 00:00 and 0 credits. settling says whether the bill is
// still being waited for, and it changes the text of a "closing" settlement.
struct SettlementCase {
    const char* name;
    std::optional<QString> settlement;
    bool settling;
    std::optional<qint64> billedSeconds, billedCredits, balanceAfter;
    QString text;
};

class CloudRecordSettlement : public ::testing::TestWithParam<SettlementCase> {};

TEST_P(CloudRecordSettlement, ReadsAsTheBillSays) {
    const SettlementCase& c = GetParam();
    Receipt receipt;
    receipt.settlement = c.settlement;
    receipt.billedSeconds = c.billedSeconds;
    receipt.billedCredits = c.billedCredits;
    receipt.balanceAfter = c.balanceAfter;
    // The same for all cases and found in none of the expected texts: the reason for closing does
    // not affect how the bill reads.
    receipt.closeReason = u"user_stopped"_s;
    EXPECT_EQ(CloudRecordModel::settlementText(receipt, c.settling), c.text);
}

// 125 seconds read as 02:05 (2 × 60 + 5). "closing" gives either the short waiting text or a lower
// bound with a request to come back, depending on settling. The negativeBalanceReadsZero case has
// settling set too and still shows its bill, so the flag matters just for "closing". A balance of
// -4 is shown as 0. The settlement is matched exactly: "Closing" with a capital is treated like an
// unnamed one and gets the plain line.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudRecordSettlement,
    ::testing::Values(
        SettlementCase{"closingWhileSettling", u"closing"_s, true, 125, 3, 97, u"Settling the bill…"_s},
        SettlementCase{"closingAfterSettling", u"closing"_s, false, 125, 3, 97,
                       u"At least 02:05 billed · 3 credits so far · The bill is still being settled; reopen this "
                       u"recording later for the final amount."_s},
        SettlementCase{"unpaid", u"unpaid"_s, false, 125, 3, std::nullopt,
                       u"Credits ran out during this recording; your balance is 0. 02:05 billed; your note was kept."_s},
        SettlementCase{"free", u"free"_s, false, 61, 0, std::nullopt, u"01:01 billed · No credits charged"_s},
        SettlementCase{"noUsage", u"no_usage"_s, false, 0, 0, std::nullopt, u"No usage was billed"_s},
        SettlementCase{"pending", u"pending"_s, false, 125, 1, std::nullopt, u"02:05 billed · 1 credit are being settled"_s},
        SettlementCase{"failed", u"failed"_s, false, 125, 3, std::nullopt,
                       u"02:05 billed · 3 credits · The bill needs Dunmere's attention; nothing more is charged now."_s},
        SettlementCase{"settledWithBalance", u"settled"_s, false, 125, 3, 97, u"02:05 billed · 3 credits · 97 left"_s},
        SettlementCase{"absentCreditsArePlural", std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
                       u"00:00 billed · 0 credits"_s},
        SettlementCase{"negativeBalanceReadsZero", u"settled"_s, true, 60, 1, -4, u"01:00 billed · 1 credit · 0 left"_s},
        SettlementCase{"caseMatters", u"Closing"_s, true, 0, 0, std::nullopt, u"00:00 billed · 0 credits"_s}),
    caseName);

// An absent warning means that nothing is shown, because enough minutes are left.
struct WarningCase {
    const char* name;
    qint64 balance;
    std::optional<QString> warning;
};

class CloudRecordCreditsWarning : public ::testing::TestWithParam<WarningCase> {};

// The second argument is the price of a minute in credits, and the balance is divided by it.
TEST_P(CloudRecordCreditsWarning, CountsWholeMinutesAtTenCreditsAMinute) {
    EXPECT_EQ(CloudRecordModel::creditsWarningFor(GetParam().balance, 10), GetParam().warning);
}

// Part of a minute does not count: 95 credits at 10 a minute give 9 minutes, and 5 give none. A
// negative balance reads like an empty one and never as a negative number of minutes. At 100
// credits, ten whole minutes, the warning is gone.
INSTANTIATE_TEST_SUITE_P(Table, CloudRecordCreditsWarning,
                         ::testing::Values(WarningCase{"nineMinutes", 95, u"About 9 minutes of cloud voice left"_s},
                                           WarningCase{"oneMinute", 10, u"About 1 minute of cloud voice left"_s},
                                           WarningCase{"lessThanAMinute", 5,
                                                       u"No cloud voice minutes left after this recording."_s},
                                           WarningCase{"negative", -20, u"No cloud voice minutes left after this recording."_s},
                                           WarningCase{"tenMinutes", 100, std::nullopt}),
                         caseName);

TEST(CloudRecordTexts, KeywordsKeepTheFirstHundredAcceptableLabelNamesInOrder) {
    // "é" takes two bytes in UTF-8, so 50 of them fill 100 bytes with just 50 characters. Adding
    // "x" makes 101 bytes and the name is refused, which shows that the limit counts bytes.
    const QString hundredBytes = QString(u"é"_s).repeated(50);
    ASSERT_EQ(hundredBytes.toUtf8().size(), 100);
    // A name that is empty or contains an angle bracket, a line break or a NUL is dropped whole
    // rather than repaired: "a<b" does not turn into "ab". The names that pass keep their order.
    const QStringList sent = CloudRecordModel::keywords({u""_s, hundredBytes, hundredBytes + u"x"_s, u"a<b"_s, u"a>b"_s,
                                                         u"a\nb"_s, u"a\rb"_s, u"a"_s + QChar(u'\0') + u"b"_s, u"Work"_s});
    EXPECT_EQ(sent, (QStringList{hundredBytes, u"Work"_s}));

    // With 150 acceptable names the list is cut after the hundredth, so it runs from "label 0" to
    // "label 99". The labels' own order decides which are kept; an alphabetical sort would put
    // "label 10" before "label 2".
    QStringList many;
    for (int i = 0; i < 150; ++i) many.push_back(u"label "_s + QString::number(i));
    const QStringList first = CloudRecordModel::keywords(many);
    ASSERT_EQ(first.size(), 100);
    EXPECT_EQ(first.front(), u"label 0"_s);
    EXPECT_EQ(first.back(), u"label 99"_s);
}

// One service snapshot and what it should show. undone and withNotes count only when a disposition
// is given, since without one the snapshot has no record result. The job is likewise left out
// unless one of its three fields is set.
struct PresentCase {
    const char* name;
    QString state;
    std::optional<QString> disposition;
    bool undone = false;
    bool withNotes = true;
    std::optional<QString> jobState;
    std::optional<QString> billingState;
    bool resumable = false;
    Phase phase;
    QString status;
};

class CloudRecordPresentation : public ::testing::TestWithParam<PresentCase> {};

TEST_P(CloudRecordPresentation, ShowsTheServiceState) {
    const PresentCase& c = GetParam();
    CloudVoiceSnapshot snapshot;
    snapshot.session.id = u"3c9a1f6e-2b4d-4e8a-9c7b-1d2e3f4a5b6c"_s;
    snapshot.session.state = c.state;
    if (c.disposition) {
        CloudRecordResult result;
        result.disposition = *c.disposition;
        result.undone = c.undone;
        // Without this the result has no note IDs, and even a "saved" disposition is then shown as
        // an undone note.
        if (c.withNotes) result.noteIDs = {u"n1"_s};
        snapshot.recordResult = result;
    }
    // Snapshots without a job must be readable too, so a job is added only for the cases that
    // describe one.
    if (c.jobState || c.billingState || c.resumable) {
        CloudVoiceJob job;
        // The stand-by values let a case name just the field it is about: the retry cases give a
        // job state and get "settled" billing, so no usage verification comes into play.
        job.state = c.jobState.value_or(u"running"_s);
        job.billingState = c.billingState.value_or(u"settled"_s);
        job.resumable = c.resumable;
        snapshot.job = job;
    }
    const auto [phase, status] = CloudRecordModel::presentation(snapshot);
    EXPECT_EQ(phase, c.phase);
    EXPECT_EQ(status, c.status);
}

// A record result decides before the session state: "transcribed" alone is still saving the note,
// but with a "saved" result it is done. An unfamiliar disposition such as "merged" reads as no
// changes made. For a session state with no text of its own, the job decides two things
// separately: "retry_wait" keeps the phase at processing, and resumable selects the request for
// approval. The last three cases cover those combinations. Billing that needs verification adds to
// the saved text without changing the phase.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudRecordPresentation,
    ::testing::Values(
        PresentCase{"saved", u"transcribed"_s, u"saved"_s, false, true, {}, {}, false, Phase::saved, u"Note saved"_s},
        PresentCase{"savedUnverified", u"transcribed"_s, u"saved"_s, false, true, u"done"_s, u"reconciliation_required"_s, false,
                    Phase::saved, u"Note saved · Usage verification pending"_s},
        PresentCase{"undone",
                    u"transcribed"_s,
                    u"saved"_s,
                    true,
                    true,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"The saved note was undone. The original transcript is kept."_s},
        PresentCase{"savedWithoutNotes",
                    u"transcribed"_s,
                    u"saved"_s,
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"The saved note was undone. The original transcript is kept."_s},
        PresentCase{"noSpeech",
                    u"transcribed"_s,
                    u"no_speech"_s,
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"No speech was detected. Audio was kept; no empty note was created."_s},
        PresentCase{"tooLarge",
                    u"transcribed"_s,
                    u"too_large"_s,
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"The transcript exceeds the note size limit. Your transcript and audio were kept."_s},
        PresentCase{"permission",
                    u"transcribed"_s,
                    u"permission_changed"_s,
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"Your account can no longer save this note. Your source was kept."_s},
        PresentCase{"resultCancelled",
                    u"cancelled"_s,
                    u"cancelled"_s,
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::cancelled,
                    u"Recording cancelled. Its saved audio was kept."_s},
        PresentCase{"otherDisposition",
                    u"transcribed"_s,
                    u"merged"_s,
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"No note changes were made. Your source was kept."_s},
        PresentCase{"capturing",
                    u"capturing"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"Saved recording available · Recover to finish uploading"_s},
        PresentCase{"queued",
                    u"queued"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::processing,
                    u"Audio verified · Waiting for cloud transcription"_s},
        PresentCase{"transcribing",
                    u"transcribing"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::processing,
                    u"Transcribing in the cloud…"_s},
        PresentCase{"transcribed",
                    u"transcribed"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::processing,
                    u"Transcript ready · Saving your note…"_s},
        PresentCase{"cancelled",
                    u"cancelled"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::cancelled,
                    u"Recording cancelled. Its saved audio was kept."_s},
        PresentCase{"reconciliation",
                    u"reconciliation_required"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"Cloud usage needs verification before processing can continue. Your audio was kept."_s},
        PresentCase{"unknownWithoutJob",
                    u"failed"_s,
                    {},
                    false,
                    false,
                    {},
                    {},
                    false,
                    Phase::attention,
                    u"Cloud processing needs attention. Your audio was kept."_s},
        PresentCase{"retryWaitResumable",
                    u"failed"_s,
                    {},
                    false,
                    false,
                    u"retry_wait"_s,
                    {},
                    true,
                    Phase::processing,
                    u"The remaining audio needs your approval to continue with Pro credits."_s},
        PresentCase{"retryWaitNotResumable",
                    u"failed"_s,
                    {},
                    false,
                    false,
                    u"retry_wait"_s,
                    {},
                    false,
                    Phase::processing,
                    u"Cloud processing needs attention. Your audio was kept."_s},
        PresentCase{"resumableNotWaiting",
                    u"failed"_s,
                    {},
                    false,
                    false,
                    u"stopped"_s,
                    {},
                    true,
                    Phase::attention,
                    u"The remaining audio needs your approval to continue with Pro credits."_s}),
    caseName);

} // namespace
} // namespace vellora::test
