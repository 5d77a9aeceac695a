// The engine's state without a conversation: its gates, preferences,
// availability and the readings the talk panel shows.
#include "CloudTalkTestSupport.h"

#include "VelloraProduct/Models/Talk/CloudTalkRules.h"
#include "VelloraProduct/Presenters/TalkViews/TalkPanelPresentation.h"
#include "VelloraProduct/Presenters/TalkViews/TalkSettingsPresentation.h"

#include <QStringList>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;
using Outcome = CloudTalkModel::Outcome;

class CloudTalkModelTest : public CloudTalkFixture {};

TEST_F(CloudTalkModelTest, AFreshEngineIsIdleAndWaitsForItsPeerFactory) {
    // Built without talk(), which would already put a peer factory in and hide the last gate.
    NotesModel& notes = voiceModel();
    CloudTalkModel& engine = notes.cloudTalk();
    EXPECT_EQ(engine.phase(), Phase::idle);
    EXPECT_EQ(engine.status(), u"Ready to talk \u00b7 Cloud \u00b7 Uses Vellora Pro credits"_s);
    EXPECT_EQ(engine.language(), u"auto"_s);
    EXPECT_TRUE(engine.instructions().isEmpty());
    EXPECT_EQ(engine.autoStopSeconds(), 1800);
    runTask(engine.refreshAvailability(false));
    EXPECT_EQ(engine.cloudVoiceEnabled(), true);
    // Availability is known and positive by now, so the missing factory is the one thing left that
    // blocks a start. Setting it opens the gate without another check.
    EXPECT_EQ(engine.startBlocker(), u"This build of Vellora cannot run Talk: the cloud voice engine is missing."_s);
    engine.setPeerFactory(ScriptedLivePeer::factory(peer, {}));
    EXPECT_TRUE(engine.canStart());
}

TEST_F(CloudTalkModelTest, LocalGateSentences) {
    CloudTalkModel& engine = talk();
    runTask(engine.refreshAvailability(false));
    const QString tooLong = u"Shorten your agent preferences to 4,000 characters before starting."_s;
    struct Case {
        const char* name;
        QString instructions;
        qint64 autoStop;
        std::optional<QString> blocker;
    };
    // The limit counts UTF-8 bytes, not characters: 4,000 letters "a" are 4,000 bytes and pass,
    // while 4,000 letters "é" are 8,000 bytes and block. Both cases are needed, since a plain
    // length check would let the second through. The literal with the NUL keeps its full length of
    // three.
    const std::vector<Case> cases{
        {"4,000 bytes pass", QString(4000, u'a'), 1800, std::nullopt},
        {"4,001 bytes block", QString(4001, u'a'), 1800, tooLong},
        {"4,000 characters of two bytes block", QString(4000, u'\u00e9'), 1800, tooLong},
        {"a NUL blocks a short text", u"a\u0000b"_s, 1800, tooLong},
        {"no auto-stop passes", QString(), 0, std::nullopt},
        {"an auto-stop outside the choices", QString(), 900, u"Choose a valid Talk auto-stop setting before starting."_s}};
    for (const Case& c : cases) {
        // Both values are set on each pass, because one engine serves all the cases and would
        // otherwise carry the last one over.
        engine.setInstructions(c.instructions);
        engine.setAutoStopSeconds(c.autoStop);
        EXPECT_EQ(engine.localBlocker(), c.blocker) << c.name;
    }
}

TEST_F(CloudTalkModelTest, ASignedOutStartShowsTheAccountSentenceAndAsksNothing) {
    // A model without an account. The gate has to answer from that alone, so the availability
    // request is never made and the phase stays idle.
    NotesModel& notes = cloudModel(std::nullopt);
    CloudTalkModel& engine = notes.cloudTalk();
    engine.configure(options());
    engine.setPeerFactory(ScriptedLivePeer::factory(peer, {}));
    runTask(engine.start());
    EXPECT_EQ(engine.status(), TalkAvailability(TalkAvailability::State::needsAccount).message());
    EXPECT_EQ(engine.phase(), Phase::idle);
    EXPECT_TRUE(requestsTo("GET", "voice/availability").empty());
    // A blocked start leaves exactly one line in the log, the one that gives the reason.
    EXPECT_EQ(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"Cloud Talk"_s).size(), 1);
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::cloudTalk, u"Cloud Talk start blocked: "_s));
}

TEST_F(CloudTalkModelTest, PreferencesLoadPerAccountAndSaveOnlyValidValues) {
    CloudTalkModel& engine = talk();
    // Preferences are stored under the bundle id, the tenant and the user, so two accounts on one
    // computer keep separate values. The keys are spelled out here to check the stored form
    // itself.
    const QString prefix = configuration->bundleID() + u".cloudTalk."_s + tenant + u'.' + user;
    // The three stored values each test another rule of loading. The language is not accepted and
    // falls back to "auto", the text is over the limit but loads whole so that it can be
    // shortened, and the number has the wrong type and gives way to the default of 1,800.
    defaults->setValue(prefix + u".language", u"de"_s);
    defaults->setValue(prefix + u".instructions", QString(4100, u'x'));
    defaults->setValue(prefix + u".autoStopSeconds", u"3600"_s);
    engine.loadPreferences();
    EXPECT_EQ(engine.language(), u"auto"_s);
    EXPECT_EQ(engine.instructions().size(), 4100) << "stored text loads unchanged";
    EXPECT_EQ(engine.autoStopSeconds(), 1800) << "an auto-stop stored as text counts for nothing";

    engine.setLanguage(u"ro"_s);
    // Loading happens once for an account. If this call read the store again, the edit to "ro"
    // would be lost.
    engine.loadPreferences();
    EXPECT_EQ(engine.language(), u"ro"_s) << "a second load for the same account keeps edits";

    // Text over the limit stops the whole save, so the language beside it, though valid, is not
    // written either.
    engine.savePreferences();
    EXPECT_EQ(defaults->value(prefix + u".language").toString(), u"de"_s) << "too long: nothing saved";

    engine.setInstructions(u"Be brief."_s);
    // 900 is not among the choices. Unlike the text, it holds back only itself: language and
    // instructions are saved, and the old "3600" stays where it was.
    engine.setAutoStopSeconds(900);
    engine.savePreferences();
    EXPECT_EQ(defaults->value(prefix + u".language").toString(), u"ro"_s);
    EXPECT_EQ(defaults->value(prefix + u".instructions").toString(), u"Be brief."_s);
    EXPECT_EQ(defaults->value(prefix + u".autoStopSeconds").toString(), u"3600"_s) << "an invalid auto-stop is not saved";

    engine.setAutoStopSeconds(7200);
    engine.savePreferences();
    // The type matters as much as the value: loading ignores an auto-stop stored as text, so a
    // save has to write a 64-bit integer for the number to come back.
    EXPECT_EQ(defaults->value(prefix + u".autoStopSeconds").typeId(), QMetaType::LongLong);
    // Resets the preferences to their defaults and lets the next load read the store again, which
    // is how the saved values are checked on their way back.
    engine.clearWorkspacePresentation();
    EXPECT_EQ(engine.language(), u"auto"_s);
    engine.loadPreferences();
    EXPECT_EQ(engine.autoStopSeconds(), 7200);
    EXPECT_EQ(engine.instructions(), u"Be brief."_s);
}

TEST_F(CloudTalkModelTest, AvailabilityChecksAreSharedByConcurrentCallers) {
    CloudTalkModel& engine = talk();
    bool first = false, second = false;
    // Starts a check without waiting for it. The task runs at once up to its first suspension, so
    // the second call finds the first one's request still under way.
    const auto call = [](CloudTalkModel& e, bool force, bool& done) -> QCoro::Task<> {
        co_await e.refreshAvailability(force);
        done = true;
    };
    call(engine, false, first);
    call(engine, true, second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    // Even the forced call joins the running request. Forcing asks again only when an answer is
    // already known, as the last call of this test does.
    EXPECT_EQ(requestsTo("GET", "voice/availability").size(), 1u);
    runTask(engine.refreshAvailability(false));
    EXPECT_EQ(requestsTo("GET", "voice/availability").size(), 1u) << "a known answer needs no request";
    runTask(engine.refreshAvailability(true));
    EXPECT_EQ(requestsTo("GET", "voice/availability").size(), 2u);
}

TEST_F(CloudTalkModelTest, AFailedAvailabilityCheckShowsItsSentenceInTheGate) {
    CloudTalkModel& engine = talk();
    // A failed check leaves the answer unknown, neither yes nor no, and its sentence becomes the
    // blocker. The same error code comes with both statuses, so the HTTP status alone selects the
    // sentence.
    const std::vector<std::pair<int, QString>> cases{
        {503, u"Cloud voice is unavailable right now. Try again in a moment."_s},
        {500, u"Could not reach Vellora to check cloud voice for your account. Check your connection and try again."_s}};
    for (const auto& [status, sentence] : cases) {
        realtime.refuseNext("voice/availability", status, "voice_cloud_unavailable");
        // Forced, because an answer already known would otherwise be used and the refusal never
        // met.
        runTask(engine.refreshAvailability(true));
        EXPECT_EQ(engine.cloudVoiceEnabled(), std::nullopt);
        EXPECT_EQ(engine.availabilityProblem(), sentence) << status;
        EXPECT_EQ(engine.startBlocker(), sentence);
        EXPECT_FALSE(engine.checkingAvailability());
    }
    // 404 is a definite answer and not a failure: the service has no cloud voice for this app. The
    // answer turns to false, the problem from the previous case is cleared and the gate shows the
    // matching sentence.
    realtime.refuseNext("voice/availability", 404);
    runTask(engine.refreshAvailability(true));
    EXPECT_EQ(engine.cloudVoiceEnabled(), false);
    EXPECT_EQ(engine.availabilityProblem(), std::nullopt);
    EXPECT_EQ(engine.startBlocker(), TalkAvailability(TalkAvailability::State::notInThisApp).message());
}

// The presentation and the decisions around the end, over readings built
// for each case.
TEST(CloudTalkRulesTest, MinutesLeftAndTheCreditsWarning) {
    CloudTalkReadings r;
    // Whole minutes are balance divided by rate, rounded down: 35 / 10 gives 3 and 99 / 10 gives
    // 9. A balance below zero counts as none.
    r.creditsPerMinute = 10;
    struct Case {
        std::optional<qint64> balance;
        bool busyWithSession;
        std::optional<qint64> minutes;
        std::optional<QString> warning;
    };
    // The warning starts below ten minutes, so 100 credits give none and 99 give the first. During
    // a conversation the sentences change, because the held time is already set aside and the
    // balance speaks only of what comes after it.
    const std::vector<Case> cases{
        {35, false, 3, u"About 3 minutes of cloud voice left"_s},
        {-5, false, 0, u"No cloud voice minutes left. Add credits to talk again."_s},
        {100, false, 10, std::nullopt},
        {99, false, 9, u"About 9 minutes of cloud voice left"_s},
        {10, false, 1, u"About 1 minute of cloud voice left"_s},
        {10, true, 1, u"About 1 minute of cloud voice left after this conversation"_s},
        {0, true, 0, u"No credits available beyond the time already held. Add credits to keep talking after that time."_s}};
    for (const Case& c : cases) {
        r.balance = c.balance;
        r.phase = c.busyWithSession ? Phase::live : Phase::idle;
        // Phase and session are set together, so that the readings describe either a running
        // conversation or none.
        r.session = c.busyWithSession ? std::optional(liveSession()) : std::nullopt;
        EXPECT_EQ(CloudTalkRules::minutesLeft(r), c.minutes) << c.balance.value_or(-1);
        EXPECT_EQ(CloudTalkRules::creditsWarning(r), c.warning) << c.balance.value_or(-1);
    }
    r.balance = std::nullopt;
    r.accountBalance = 35;
    EXPECT_EQ(CloudTalkRules::minutesLeft(r), 3) << "the account's balance when the conversation has none";
    r.creditsPerMinute = 0;
    // With a rate of zero there is no number of minutes to give, so the result is empty instead of
    // a division by zero.
    EXPECT_EQ(CloudTalkRules::minutesLeft(r), std::nullopt);
}

TEST(CloudTalkRulesTest, HoldSummaryAndHeldSeconds) {
    const VoiceCloudSession session = liveSession(); // minted 10:00:00, 1,800 s and 30 credits reserved
    CloudTalkReadings r;
    r.session = session;
    r.phase = Phase::live;
    struct Case {
        const char* name;
        std::optional<qint64> holdCredits;
        std::optional<QDateTime> endsAt;
        std::optional<qint64> version;
        QString summary;
    };
    // The held time runs from the minting at 10:00:00 to the end and is rounded up to whole
    // minutes: 61 s show as 2, 60 s as 1. The credits shown are the larger of hold and
    // reservation, so a hold of 45 shows 45 while a hold of 1 still shows the reserved 30.
    const std::vector<Case> cases{
        {"the reserved time", std::nullopt, std::nullopt, std::nullopt,
         u"This conversation holds up to 30 minutes (30 credits) until it ends; what it does not use is returned."_s},
        {"61 held seconds round up", 45, at("2026-01-01T10:01:01.000Z"), 3,
         u"This conversation holds up to 2 minutes (45 credits) until it ends; what it does not use is returned."_s},
        {"exactly 60 is one minute", 1, at("2026-01-01T10:01:00.000Z"), 3,
         u"This conversation holds up to 1 minute (30 credits) until it ends; what it does not use is returned."_s}};
    const auto hold = [&r](std::optional<qint64> credits, std::optional<QDateTime> endsAt, std::optional<qint64> version) {
        r.holdCredits = credits;
        r.endsAt = std::move(endsAt);
        r.holdVersion = version;
    };
    for (const Case& c : cases) {
        hold(c.holdCredits, c.endsAt, c.version);
        EXPECT_EQ(CloudTalkRules::holdSummary(r), c.summary) << c.name;
    }
    // This end lies an hour before the session was minted. The difference is cut off at zero, so
    // no negative time reaches the summary.
    hold(std::nullopt, at("2026-01-01T09:00:00.000Z"), 3);
    EXPECT_EQ(CloudTalkRules::heldSeconds(r, session), 0) << "never negative";
    // The session expires at 10:30:00. An end 0.75 s earlier counts as the same moment, and from a
    // full second on it counts as moved, so small differences in the timestamps do not look like a
    // shorter hold.
    hold(std::nullopt, at("2026-01-01T10:29:59.250Z"), std::nullopt);
    EXPECT_FALSE(CloudTalkRules::endMoved(r)) << "one second before the expiry";
    hold(std::nullopt, at("2026-01-01T10:29:59.000Z"), std::nullopt);
    EXPECT_TRUE(CloudTalkRules::endMoved(r));
    // Once the conversation is finishing, the hold is no longer described, whatever values remain
    // in the readings.
    r.phase = Phase::finalizing;
    EXPECT_EQ(CloudTalkRules::holdSummary(r), std::nullopt);
}

TEST(CloudTalkRulesTest, SettlementSummaries) {
    CloudTalkReadings r;
    r.phase = Phase::ended;
    // Each receipt wraps a session with the same id and differs only in state and billing fields.
    // The last test of this group depends on that shared id.
    const auto receipt = [](const std::string& state, const std::string& billing) {
        return VoiceCloudCloseReceipt{liveSession(state, billing), std::nullopt, false};
    };
    struct Case {
        const char* name;
        std::string state, billing;
        bool awaiting;
        std::optional<qint64> balance;
        QString summary;
    };
    // The parts of the sentence depend on what is known. 95 s read 01:35, one credit is singular,
    // and the remaining balance is left out when there is none. "free" and "no_usage" both charge
    // nothing but read differently, because only the first billed any time. An open bill says "At
    // least", since it can still grow.
    const std::vector<Case> cases{
        {"settled with a balance", "closed", R"(,"billedSeconds":95,"billedCredits":2,"settlement":"settled")", false, 12,
         u"01:35 billed \u00b7 2 credits \u00b7 12 left"_s},
        {"one credit, no balance", "closed", R"(,"billedSeconds":60,"billedCredits":1,"settlement":"settled")", false,
         std::nullopt, u"01:00 billed \u00b7 1 credit"_s},
        {"no usage", "closed", R"(,"billedSeconds":0,"billedCredits":0,"settlement":"no_usage")", false, std::nullopt,
         u"No usage was billed"_s},
        {"free", "closed", R"(,"billedSeconds":30,"billedCredits":0,"settlement":"free")", false, std::nullopt,
         u"00:30 billed \u00b7 No credits charged"_s},
        {"unpaid", "closed", R"(,"billedSeconds":30,"billedCredits":3,"settlement":"unpaid")", false, std::nullopt,
         u"Credits ran out during this conversation; your balance is 0. 00:30 billed; your notes were kept."_s},
        {"still settling, awaited", "closing", R"(,"billedSeconds":30,"billedCredits":3)", true, std::nullopt,
         u"At least 00:30 billed \u00b7 3 credits \u00b7 Settling the final bill\u2026"_s},
        {"failed bill", "closed", R"(,"billedSeconds":30,"billedCredits":0,"settlement":"failed")", false, std::nullopt,
         u"00:30 billed \u00b7 0 credits \u00b7 The bill needs Dunmere's attention; nothing more is charged now."_s}};
    for (const Case& c : cases) {
        r.receipt = receipt(c.state, c.billing);
        r.awaitingFinalBill = c.awaiting;
        r.balance = c.balance;
        EXPECT_EQ(CloudTalkRules::settlementSummary(r), c.summary) << c.name;
    }
    r.awaitingFinalBill = false;
    r.receipt = receipt("closed", R"(,"billedSeconds":60,"billedCredits":2,"settlement":"settled")");
    // The session now stands both in the current receipt and among the completed ones. Receipts
    // are counted by session, so the sum stays at 60 s and 2 credits and does not become 120 s and
    // 4.
    r.completedReceipts.push_back(receipt("closed", R"(,"billedSeconds":60,"billedCredits":2,"settlement":"settled")"));
    EXPECT_EQ(CloudTalkRules::settlementSummary(r), u"01:00 billed \u00b7 2 credits"_s) << "the same session counts once";
    // A live conversation has no settlement to show, even with receipts in the readings.
    r.phase = Phase::live;
    EXPECT_EQ(CloudTalkRules::settlementSummary(r), std::nullopt);
}

// What the Talk panel and the settings pane show of readings built for each
// case: the gate, the banners, the clock, the receipt and the footer.
TEST(CloudTalkRulesTest, TheTalkViewsDecideFromTheReadingsAlone) {
    namespace P = TalkPanelPresentation;
    using Kind = P::Footer::Kind;
    const auto settledReceipt = [] {
        return VoiceCloudCloseReceipt{liveSession("closed", R"(,"billedSeconds":60,"billedCredits":2,"settlement":"settled")"),
                                      std::nullopt, false};
    };
    // Each case starts from default readings and lets build change only what it is about. The
    // notices column lists the keys of the banners in their order, separated by spaces, and is
    // empty when none shows.
    struct Case {
        const char* name;
        std::function<void(CloudTalkReadings&)> build;
        const char* notices;
        QString timer;
        std::optional<QString> receipt;
        Kind footer;
        bool footerEnabled;
        QString availableNow;
    };
    const QString recording = u"Finish the current recording before starting Talk."_s;
    const std::vector<Case> cases{
        {"ready", [](CloudTalkReadings&) {}, "", u"00:00"_s, std::nullopt, Kind::startTalking, true, u"Not available"_s},
        {"blocked", [&](CloudTalkReadings& r) { r.startBlocker = recording; }, "blocker", u"00:00"_s, std::nullopt,
         Kind::startTalking, false, u"Not available"_s},
        {"not in this app",
         [](CloudTalkReadings& r) {
             // The blocker is set along with the availability because these views read ready-made
             // values and work out no gate themselves. Here the footer offers recording instead
             // and stays enabled, while the plain blocker above disables its button.
             r.availability = TalkAvailability::State::notInThisApp;
             r.startBlocker = TalkAvailability(r.availability).message();
         },
         "blocker", u"00:00"_s, std::nullopt, Kind::recordInstead, true, u"Not available"_s},
        {"the account's balance, idle",
         [](CloudTalkReadings& r) {
             // No conversation has set a balance, so the account's is used. 3 credits at 1 a
             // minute are 3 minutes, low enough for the credits banner.
             r.accountBalance = 3;
             r.creditsPerMinute = 1;
         },
         "credits", u"00:00"_s, std::nullopt, Kind::startTalking, true, u"3 credits"_s},
        {"live, low on credits",
         [](CloudTalkReadings& r) {
             r.phase = Phase::live;
             r.session = liveSession();
             // The clock drops the fraction: 65.5 s show as 01:05.
             r.seconds = 65.5;
             // The conversation's own balance goes before the account's, so the pane shows 5
             // credits and the banner warns although 1,200 stand beside it.
             r.balance = 5;
             r.accountBalance = 1200;
             r.creditsPerMinute = 1;
         },
         "hold credits", u"01:05"_s, std::nullopt, Kind::live, true, u"5 credits"_s},
        {"finalizing",
         [](CloudTalkReadings& r) {
             // Between the stop and the service's answer the receipt area holds a placeholder, and
             // a new conversation is offered but cannot be started yet.
             r.phase = Phase::finalizing;
             r.session = liveSession();
         },
         "", u"00:00"_s, u"Billed time and credits appear here when the service answers."_s, Kind::newConversation, false,
         u"Not available"_s},
        {"ended and settled",
         [&](CloudTalkReadings& r) {
             r.phase = Phase::ended;
             r.lines = {TalkLine(1, VoiceTranscriptSpeaker::user, u"Hello"_s)};
             r.receipt = settledReceipt();
             r.balance = 38;
             r.seconds = 60;
         },
         "", u"01:00"_s, u"01:00 billed \u00b7 2 credits \u00b7 38 left"_s, Kind::newConversation, true, u"38 credits"_s}};
    for (const Case& c : cases) {
        CloudTalkReadings r;
        c.build(r);
        // Panel and settings pane each take their own snapshot of the same readings, so one case
        // checks that the two agree.
        const TalkPanelSnapshot s = TalkPanelSnapshot::of(r);
        QStringList notices;
        for (const auto& notice : P::notices(s)) notices << notice.key;
        EXPECT_EQ(notices.join(u' '), QString::fromLatin1(c.notices)) << c.name;
        EXPECT_EQ(s.timer, c.timer) << c.name;
        const auto receipt = P::conversationReceipt(s);
        EXPECT_EQ(receipt ? std::optional(receipt->text) : std::nullopt, c.receipt) << c.name;
        EXPECT_EQ(P::footer(s).kind, c.footer) << c.name;
        EXPECT_EQ(P::footer(s).enabled, c.footerEnabled) << c.name;
        const TalkSettingsFace face = TalkSettingsPresentation::face(TalkSettingsSnapshot::of(r));
        EXPECT_EQ(face.availableNow, c.availableNow) << c.name;
        // The picker in the settings is locked for as long as the phase counts as busy.
        EXPECT_EQ(face.pickerEnabled, !CloudTalkRules::isBusy(r.phase)) << c.name;
    }
}

TEST(CloudTalkRulesTest, ConclusionPhasesAndSentences) {
    // The three receipts stand for a final bill, one still open and one that the credits did not
    // cover. They decide below whether the outcome's own sentence may be shown.
    const VoiceCloudCloseReceipt settled{liveSession("closed", R"(,"settlement":"settled")"), 3, false};
    const VoiceCloudCloseReceipt settling{liveSession("closing"), 3, false};
    const VoiceCloudCloseReceipt unpaid{liveSession("closed", R"(,"settlement":"unpaid")"), 0, false};
    const QString failure = u"Vellora could not tell the service this conversation ended."_s;
    struct Case {
        const char* name;
        Outcome outcome;
        std::optional<VoiceCloudCloseReceipt> receipt;
        std::optional<QString> failure;
        Phase phase;
        QString status;
    };
    // The cases fix which sentence wins. Unpaid credits go before everything, even a cancellation.
    // An open bill replaces the text of an ended conversation but not that of a cancelled one. A
    // cancellation goes back to idle only if there is neither a receipt nor a failed report;
    // otherwise it stays ended, so that the user can read what happened.
    const std::vector<Case> cases{
        {"ended", Outcome::ended(), settled, std::nullopt, Phase::ended, u"Conversation ended"_s},
        {"ended with a text", Outcome::ended(u"Limit."_s), settled, std::nullopt, Phase::ended, u"Limit."_s},
        {"failed", Outcome::failed(u"Dropped."_s), std::nullopt, std::nullopt, Phase::failed, u"Dropped."_s},
        {"idle", Outcome::idle(), std::nullopt, std::nullopt, Phase::idle, CloudTalkModel::readyStatus},
        {"cancelled with nothing to show", Outcome::cancelled(), std::nullopt, std::nullopt, Phase::idle,
         u"Conversation cancelled"_s},
        {"cancelled after a failed report", Outcome::cancelled(), std::nullopt, failure, Phase::ended,
         u"Conversation cancelled "_s + failure},
        {"still settling", Outcome::ended(u"Limit."_s), settling, std::nullopt, Phase::ended,
         u"Conversation ended \u00b7 The service is still settling it"_s},
        {"cancelled and still settling keeps its sentence", Outcome::cancelled(), settling, std::nullopt, Phase::ended,
         u"Conversation cancelled"_s},
        {"unpaid, also when cancelled", Outcome::cancelled(), unpaid, std::nullopt, Phase::ended,
         u"Conversation ended \u00b7 Credits ran out during it; your balance is 0. Your notes were kept."_s}};
    for (const Case& c : cases) {
        const auto shown = CloudTalkRules::conclusion(c.outcome, c.receipt.has_value(), c.receipt, c.failure);
        EXPECT_EQ(shown.phase, c.phase) << c.name;
        EXPECT_EQ(shown.status, c.status) << c.name;
    }
}

TEST(CloudTalkRulesTest, TimeLimitOutcomes) {
    // The policy stops the conversation 1,800 s after 10:00:00, thus at 10:30:00. The times below
    // are chosen by their distance from that moment.
    const QString policy = QStringLiteral(
        R"(,"talkPolicy":{"version":1,"logicalOperationId":"11111111-2222-4333-8444-555555555555","startedAt":"2026-01-01T10:00:00Z","autoStopSeconds":1800,"stopsAt":"2026-01-01T10:30:00Z","transportSafetySeconds":1700,"renewalWindowSeconds":300})");
    CloudTalkReadings r;
    r.session = liveSession("open", policy.toStdString());
    // Four seconds before the chosen stop counts as reaching it, since a close is rarely on the
    // exact second. Ten seconds before, as in the next case, does not, and the end is put down to
    // the funded time.
    QDateTime now = at("2026-01-01T10:29:56.000Z");
    EXPECT_EQ(CloudTalkRules::timeLimitOutcome(r, now), Outcome::ended(u"This conversation reached your selected Talk limit."_s));
    now = at("2026-01-01T10:29:50.000Z");
    EXPECT_EQ(CloudTalkRules::timeLimitOutcome(r, now),
              Outcome::ended(u"This conversation used its funded time. Add credits to talk longer."_s));
    // Ten seconds early, a hang-up by the service is a failure.
    EXPECT_EQ(CloudTalkRules::remoteCloseOutcome(r, u"remote_hangup"_s, now),
              Outcome::failed(u"The voice service ended the conversation."_s));
    now = at("2026-01-01T10:29:57.000Z");
    // The same hang-up 3 s before the end is taken for the time limit, so the user reads the
    // limit's sentence and not an error.
    EXPECT_EQ(CloudTalkRules::remoteCloseOutcome(r, u"remote_hangup"_s, now), CloudTalkRules::timeLimitOutcome(r, now))
        << "3 s before the end";
    // A close for content stays a failure even this near to the end: the closeness excuses only a
    // reason that the limit could explain.
    EXPECT_EQ(CloudTalkRules::remoteCloseOutcome(r, u"content"_s, now),
              Outcome::failed(u"The voice service ended this conversation."_s));

    r.session = liveSession();
    // Without a policy the session's own expiry of 10:30:00 is the measure. An end 30 s earlier
    // has moved, which means that the credits cover less than the reserved time.
    r.endsAt = at("2026-01-01T10:29:30.000Z");
    EXPECT_EQ(CloudTalkRules::timeLimitOutcome(r, now),
              Outcome::ended(u"This conversation used all the time its credits cover. Add credits to talk longer."_s));
    // With no moved end and no policy there is nothing particular to blame, so the general
    // sentence is left.
    r.endsAt = std::nullopt;
    EXPECT_EQ(CloudTalkRules::timeLimitOutcome(r, now),
              Outcome::ended(u"This conversation reached its time limit. Start a new one to continue."_s));

    r.session = liveSession("open", policy.toStdString());
    // A new connection is worth opening only with at least 60 s left before the stop. 10:29:01
    // leaves 59 s and is refused, 10:29:00 leaves exactly 60 s and is accepted.
    EXPECT_FALSE(CloudTalkRules::canContinueTransport(r, at("2026-01-01T10:29:01.000Z"))) << "59 s before the stop";
    EXPECT_TRUE(CloudTalkRules::canContinueTransport(r, at("2026-01-01T10:29:00.000Z")));
}

} // namespace
} // namespace vellora::test
