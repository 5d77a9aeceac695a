/*
 * Drives CloudTranscriptionSession through opening, live use, loss, stop and settlement against a
 * fake HTTP service and a scripted peer. An opening posts to the service, gives the SDP answer to
 * the peer and waits for a first event, which a test plays with deliver once answered() holds. The
 * ledger on disk holds first the opening and then the session entry, and the cases check which of
 * them a failure leaves behind. Sessions from make() sleep on two manual clocks, so a test waits
 * until the sleep is pending and only then advances the clock.
 */
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptionSession.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"

#include "CloudVoiceTestSupport.h"
#include "DroppingServer.h"
#include "FakeRealtimeRoutes.h"
#include "FakeService.h"
#include "RecordingLogSink.h"
#include "ScriptedLivePeer.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Session = CloudTranscriptionSession;
using Phase = Session::Phase;
using Ledger = CloudVoiceOpenSessions;

// The stored credentials, the account and the fake routes share this one token; a test that
// changes it in one place must change it in the others.
const QString token = u"realtime-token"_s;
const QString tenant = u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s;
const QString user = u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s;
const QString sessionID = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
const QStringList keywords{u"Vellora"_s};
const QString prompt = u"Meeting notes"_s;
// One sentence covers several ends of the wait for the first event: the timeout, a provider error,
// a lost connection and a stop during the opening.
const QString notStarted = u"The transcription service did not start the session. Try again, or record on this computer."_s;

AccountSession account() {
    AccountSession s;
    s.token = token;
    s.expiresAt = u"2030-01-01T00:00:00Z"_s;
    s.user = AccountUser{user, u"someone@example.com"_s, std::nullopt, tenant};
    s.tenant = AccountTenant{tenant, u"Someone"_s, u"pro"_s};
    return s;
}

QByteArray event(const char* json) { return QByteArray(json); }
const QByteArray created = event(R"({"type":"session.created"})");
// The arguments go into the JSON without escaping, so a quote or backslash in them would break the
// message.
QByteArray delta(const char* item, const char* text) {
    return QByteArray(R"({"type":"conversation.item.input_audio_transcription.delta","item_id":")") + item + R"(","delta":")"
           + text + R"("})";
}
QByteArray completed(const char* item, const char* text, std::optional<double> seconds = std::nullopt) {
    QByteArray out = QByteArray(R"({"type":"conversation.item.input_audio_transcription.completed","item_id":")") + item
                     + R"(","transcript":")" + text + "\"";
    // Without seconds the usage object is left out entirely, which is how a turn that reports no
    // billed duration looks to the session.
    if (seconds) out += R"(,"usage":{"type":"duration","seconds":)" + QByteArray::number(*seconds) + "}";
    return out + "}";
}

class TranscriptionSession : public ::testing::Test {
public:
    // Lets the coroutines of released sessions see them gone and end.
    void TearDown() override {
        // gtest destroys the fixture only after TearDown, so the fake, the ledger and the clocks
        // still exist for a coroutine that resumes here.
        runEventsFor(std::chrono::milliseconds(20));
        QNetworkAccessManager().clearConnectionCache();
    }

    VoiceCloudClient client() const {
        // The ProductService is a temporary that is gone when this returns, so the client has to
        // work without it.
        return ProductService(fakeServiceConfiguration(fake), storage)
            .voiceCloud(account(), std::make_shared<NativeCloudVoiceTransport>());
    }

    std::unique_ptr<Session> make(ScriptedLivePeer::Script script = {}, bool withLedger = true) {
        Session::Configuration config{client(), ScriptedLivePeer::factory(peer, script),
                                      [] { return QDateTime::currentDateTimeUtc(); }};
        // The session gets a plain pointer, so the ledger must outlive it; as a fixture member it
        // does.
        config.ledger = withLedger ? &ledger : nullptr;
        // Tenant and user match account(), and the ledger checks below look openings up under the
        // same pair.
        config.account = Session::Account{tenant, user};
        config.continuousSleep = continuous.sleeper();
        config.monotonicSleep = monotonic.sleeper();
        auto session = std::make_unique<Session>(std::move(config));
        // Set before any opening starts, so changes counts from the first notification on.
        session->setOnChange([this] { ++changes; });
        return session;
    }

    static std::shared_ptr<OpeningOutcome> startOpening(Session& session) {
        // The namespace is needed because this member hides the free function of the same name;
        // unqualified, the call would find only the member.
        return test::startOpening(session, keywords, prompt);
    }

    bool answered() {
        // The inner pointer is empty until the factory has made a peer, so it is tested first.
        // deliver has no such test and must wait for this or for another sign that the peer
        // exists.
        return waitUntil([&] { return *peer && !(*peer)->answers().empty(); });
    }
    void deliver(const QByteArray& message) { (*peer)->deliver(LiveVoicePeerEvent::message(message)); }

    // A session that is live.
    std::unique_ptr<Session> live() {
        // Plays the shortest successful opening: wait for the answer, deliver session.created,
        // wait for the end. The opening's own timeout never runs out because no clock is advanced.
        auto session = make();
        auto opening = startOpening(*session);
        EXPECT_TRUE(answered());
        deliver(created);
        EXPECT_TRUE(waitUntil([&] { return opening->done; }));
        // gtest evaluates the streamed part only when the check fails, so the empty error is not
        // dereferenced on success.
        EXPECT_FALSE(opening->error) << opening->error->toStdString();
        return session;
    }

    size_t closeRequests() const {
        // Counts over the whole test and includes retries, so one stop that retries four times
        // gives 5.
        size_t n = 0;
        for (const auto& r : fake.requests())
            if (r.path.ends_with("/close")) ++n;
        return n;
    }

    ScopedRecordingSink logs;
    FakeService fake;
    // Members are built in the order declared: routes needs fake, and ledger needs folder for its
    // path. Keep both pairs in this order.
    FakeRealtimeRoutes routes{fake, token.toStdString()};
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>(token);
    // Two levels of pointer let the fixture share a slot with the factory before a peer exists;
    // the factory fills the inner one when the session asks for its peer.
    std::shared_ptr<std::shared_ptr<ScriptedLivePeer>> peer = std::make_shared<std::shared_ptr<ScriptedLivePeer>>();
    TempFolder folder;
    Ledger ledger{folder.file(u"CloudVoice"_s)};
    // The session sleeps on continuous for the final-turn wait, the close retries and the
    // settlement polls, and on monotonic for the opening timeout, the first-event grace and the
    // interruption grace. Advancing the wrong one leaves the session waiting.
    ManualClock continuous, monotonic;
    int changes = 0;
};

TEST_F(TranscriptionSession, GoesLiveOnTheFirstEventWithTheEntryOnDiskAndTheOpeningGone) {
    auto session = make();
    auto opening = startOpening(*session);
    ASSERT_TRUE(answered());
    // The answer alone does not make the session live, yet the ledger already has the entry in
    // place of the opening. A process that ended at this point would still leave the session's ID
    // on disk.
    EXPECT_EQ(session->phase(), Phase::connecting);
    ASSERT_EQ(ledger.entries().size(), 1u);
    EXPECT_TRUE(ledger.openings().empty());
    EXPECT_EQ(changes, 0);
    deliver(created);
    ASSERT_TRUE(waitUntil([&] { return opening->done; }));
    EXPECT_FALSE(opening->error);
    EXPECT_EQ(session->phase(), Phase::live);
    EXPECT_EQ(session->balance(), 39);
    ASSERT_TRUE(session->startedAt());
    const auto entry = ledger.entry(sessionID);
    ASSERT_TRUE(entry);
    // Going live sets both times to the same moment; touch later moves lastSeenAt on.
    EXPECT_EQ(entry->startedAt, entry->lastSeenAt);
    EXPECT_EQ(entry->kind, u"transcription"_s);
    EXPECT_EQ(entry->tenantID, tenant);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloud, u"Cloud transcription live after "_s));
}

TEST_F(TranscriptionSession, GoesLiveTwoSecondsAfterTheChannelOpensWithoutAFirstEvent) {
    auto session = make();
    auto opening = startOpening(*session);
    ASSERT_TRUE(answered());
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::channelOpen));
    // Both sleeps must be registered before the clock moves, since time that passes before the
    // grace begins does not count towards it.
    ASSERT_TRUE(waitUntil([&] { return monotonic.pending() == 2; })) << "the timeout and the grace";
    // 1.9 seconds is just short of the grace; the further 0.1 below makes exactly 2.0 and ends it,
    // far from the 20-second timeout.
    monotonic.advance(1.9);
    expectNothingFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(opening->done);
    monotonic.advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return opening->done; }));
    EXPECT_FALSE(opening->error);
    EXPECT_EQ(session->phase(), Phase::live);
}

// One way an opening can go, with what it must leave behind. An entry stands for a session whose
// ID is known; an opening stands for a request that may have opened a session without a usable
// answer to say which.
struct OpeningCase : NamedCase {
    // Runs before the session is made, so it can both change the fake's routes and fill in the
    // script the peer is built from.
    std::function<void(TranscriptionSession&, ScriptedLivePeer::Script&)> arrange;
    // Run once the answer was applied (or nothing when the opening fails before).
    std::function<void(TranscriptionSession&)> afterAnswer;
    std::optional<QString> error; // the sentence; none for success
    int closes;                   // close requests sent
    bool entryKept;
    bool openingKept;
    // Stays null where only the number of close requests matters, and the body is then not looked
    // at.
    const char* closeReason = nullptr; // of the one close request, when checked
};

// Openings answered by the fake with the given session state, with or
// without an SDP answer, as a replay or not.
void answerOpenings(TranscriptionSession& t, const std::string& state, bool sdp, bool replayed = false) {
    const std::string session = FakeRealtimeRoutes::sessionJson(sessionID.toStdString(), "transcription", state);
    // Without SDP the key is absent, not empty. The session object and the balance are there
    // either way, so a replay without SDP still names the session to close.
    const std::string body = R"({"session":)" + session + (sdp ? R"(,"sdp":"v=0\r\n")" : "") + R"(,"balance":39,"replayed":)"
                             + (replayed ? "true" : "false") + "}";
    // Registered after the fixture's own routes; the cases rely on this handler answering in their
    // place.
    t.fake.on("POST", "/api/v1/voice/transcription-session",
              [body](const FakeService::Request&) { return FakeService::Response::json(201, body); });
}

class TranscriptionOpenings : public TranscriptionSession, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(TranscriptionOpenings, FailOrSucceedWithTheLedgerCoveringWhatMayBeOpen) {
    ScriptedLivePeer::Script script;
    // A case passes {} where it has nothing to arrange or play; an empty std::function tests false
    // and calling it would throw.
    if (GetParam().arrange) GetParam().arrange(*this, script);
    auto session = make(script);
    auto opening = startOpening(*session);
    if (GetParam().afterAnswer) {
        ASSERT_TRUE(answered());
        GetParam().afterAnswer(*this);
    }
    ASSERT_TRUE(waitUntil([&] { return opening->done; }));
    EXPECT_EQ(opening->error, GetParam().error);
    // Waits for the expected count, then for a quiet spell, then counts again, so that a surplus
    // close sent late is caught. For 0 closes the first wait passes at once and the quiet spell
    // does all the work.
    ASSERT_TRUE(waitUntil([&] { return closeRequests() == size_t(GetParam().closes); }));
    expectNothingFor(std::chrono::milliseconds(50));
    EXPECT_EQ(closeRequests(), size_t(GetParam().closes));
    EXPECT_EQ(ledger.entry(sessionID).has_value(), GetParam().entryKept);
    EXPECT_EQ(ledger.openings().size(), GetParam().openingKept ? 1u : 0u);
    // openings() shows that the record exists; this shows that it is also released for a later
    // sweep. A failed opening still marked as in flight would appear in the first list but not
    // here.
    EXPECT_EQ(ledger.pendingOpenings(tenant, user).size(), GetParam().openingKept ? 1u : 0u) << "not left in flight";
    if (GetParam().closeReason) {
        // Takes the last request as the close, which holds because the cases that name a reason
        // expect one close and nothing after it.
        const auto body = QJsonDocument::fromJson(QByteArray::fromStdString(fake.requests().back().body)).object();
        EXPECT_EQ(body.value(u"reason"_s).toString(), QString::fromLatin1(GetParam().closeReason));
        // The default of -1 tells a missing figure from a reported 0; a session that never went
        // live must report 0 explicitly.
        EXPECT_EQ(body.value(u"reportedSeconds"_s).toDouble(-1), 0);
    }
    if (GetParam().error) {
        // A failed opening does not become lost or closed; those phases belong to a session that
        // was live or was stopped.
        EXPECT_EQ(session->phase(), Phase::connecting);
    }
}

const QString offlineLost =
    u"Could not reach Vellora, so cloud transcription did not start. If the service opened it before the connection dropped, Vellora closes it the next time it reaches the service. Record on this computer instead; it stays free and works offline."_s;
const QString openLost =
    u"The connection dropped while cloud transcription was opening, so nothing was recorded. The service bills its short minimum for the session it opened."_s;

// After the sentence, the values are the close count, entryKept, openingKept and, in some cases,
// the close reason. OfferFails has 0, false, false because it fails before anything reaches the
// service. The two cutNextOpeningAnswers cases differ in the flag: with false the second request
// opens normally and the session goes live, with true it gets a replay, which fails the opening
// and is closed once.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptionOpenings,
    ::testing::Values(
        OpeningCase{
            {"OfferFails"},
            [](TranscriptionSession&, ScriptedLivePeer::Script& s) { s.offerFailure = LiveVoicePeerError(u"No microphone."_s); },
            {},
            u"No microphone."_s,
            0,
            false,
            false},
        OpeningCase{{"FirstOfflineThenAnswered"},
                    [](TranscriptionSession& t, ScriptedLivePeer::Script&) { t.routes.cutNextOpeningAnswers(1, false); },
                    [](TranscriptionSession& t) { t.deliver(created); },
                    std::nullopt,
                    0,
                    true,
                    false},
        OpeningCase{{"FirstLostThenConflict"},
                    [](TranscriptionSession& t, ScriptedLivePeer::Script&) {
                        // The handler outlives this arrange call and may be copied, so the count
                        // is shared through a pointer instead of living on the stack.
                        auto calls = std::make_shared<std::atomic<int>>(0);
                        t.fake.on("POST", "/api/v1/voice/transcription-session", [calls](const FakeService::Request&) {
                            if (++*calls == 1) {
                                // The body is cut off in transit, so the session cannot tell
                                // whether the service opened anything and asks again.
                                FakeService::Response lost = FakeService::Response::json(201, std::string(256, ' '));
                                lost.truncate = true;
                                return lost;
                            }
                            // The conflict supplies the sentence to show but does not settle what
                            // the first request did, so the opening stays in the ledger.
                            return FakeService::Response::json(409, R"({"error":{"code":"voice_cloud_busy"}})");
                        });
                    },
                    {},
                    u"Cloud voice is busy with an earlier request. Try again in a moment."_s,
                    0,
                    false,
                    true},
        OpeningCase{{"ReplayedAnswer"},
                    [](TranscriptionSession& t, ScriptedLivePeer::Script&) { t.routes.cutNextOpeningAnswers(1, true); },
                    {},
                    openLost,
                    1,
                    false,
                    false,
                    "open_lost"},
        OpeningCase{{"ReplayWithoutSdp"},
                    [](TranscriptionSession& t, ScriptedLivePeer::Script&) { answerOpenings(t, "open", false, true); },
                    {},
                    openLost,
                    1,
                    false,
                    false,
                    "open_lost"},
        // Only a replay is handed over as it came: a first answer without
        // SDP is unreadable, and what it may have opened stays as its opening.
        OpeningCase{{"FirstAnswerWithoutSdp"},
                    [](TranscriptionSession& t, ScriptedLivePeer::Script&) { answerOpenings(t, "open", false); },
                    {},
                    u"Cloud voice returned an unreadable response."_s,
                    0,
                    false,
                    true},
        OpeningCase{{"AnswerNotOpenIsNotClosed"},
                    [](TranscriptionSession& t, ScriptedLivePeer::Script& s) {
                        // The SDP is present, so the opening gets as far as the peer, which
                        // refuses it. As the state is not open, no close is sent and the entry
                        // stays; AcceptFails has an open session and ends with one close and no
                        // entry.
                        answerOpenings(t, "closing", true);
                        s.acceptFailure = LiveVoicePeerError(u"Bad answer."_s);
                    },
                    {},
                    u"Bad answer."_s,
                    0,
                    true,
                    false},
        OpeningCase{
            {"AcceptFails"},
            [](TranscriptionSession&, ScriptedLivePeer::Script& s) { s.acceptFailure = LiveVoicePeerError(u"Bad answer."_s); },
            {},
            u"Bad answer."_s,
            1,
            false,
            false,
            "connect_failed"},
        OpeningCase{{"NoFirstEventIn20s"},
                    {},
                    [](TranscriptionSession& t) {
                        // One pending sleep means the session has begun to wait for its first
                        // event, with the timeout running. The channel has not opened, so there is
                        // no grace beside it.
                        ASSERT_TRUE(waitUntil([&] { return t.monotonic.pending() == 1; }));
                        t.monotonic.advance(20);
                    },
                    notStarted,
                    1,
                    false,
                    false},
        OpeningCase{{"ProviderErrorWhileWaiting"},
                    {},
                    [](TranscriptionSession& t) {
                        // Waiting for the timeout to be pending places the error inside the wait
                        // for the first event, not before it.
                        ASSERT_TRUE(waitUntil([&] { return t.monotonic.pending() == 1; }));
                        t.deliver(R"({"type":"error","error":{"code":"bad_audio"}})");
                    },
                    notStarted,
                    1,
                    false,
                    false},
        OpeningCase{{"ConnectionLostWhileWaiting"},
                    {},
                    [](TranscriptionSession& t) {
                        // As above, the loss has to arrive while the session is waiting, or
                        // another step of the opening would meet it.
                        ASSERT_TRUE(waitUntil([&] { return t.monotonic.pending() == 1; }));
                        (*t.peer)->deliver(LiveVoicePeerEvent::disconnected(u"gone"_s));
                    },
                    notStarted,
                    1,
                    false,
                    false}),
    caseName);

// The peer is made before the request is sent and before the ledger is touched, so a throwing
// factory leaves no request and not even the ledger's directory.
TEST_F(TranscriptionSession, AFactoryThatThrowsFailsTheOpeningWithItsErrorAndWritesNothing) {
    Session::Configuration config{
        client(),
        [](LiveVoicePeer::EventHandler) -> std::shared_ptr<LiveVoicePeer> { throw LiveVoicePeerError(u"No audio device."_s); },
        [] { return QDateTime::currentDateTimeUtc(); }};
    config.ledger = &ledger;
    config.account = Session::Account{tenant, user};
    Session session(std::move(config));
    auto opening = startOpening(session);
    ASSERT_TRUE(waitUntil([&] { return opening->done; }));
    EXPECT_EQ(opening->error, u"No audio device."_s);
    EXPECT_EQ(fake.requestCount(), 0u);
    EXPECT_FALSE(QFileInfo::exists(ledger.directory()));
}

// The server never answers, so both the request and its one replay end without a session ID. That
// is why an opening is kept here and no entry.
TEST_F(TranscriptionSession, TwoUnansweredOpeningsFailAsOpenLostAndKeepTheOpeningForTheSweep) {
    DroppingServer dropping;
    Session::Configuration config{ProductService(fakeServiceConfiguration(dropping), storage)
                                      .voiceCloud(account(), std::make_shared<NativeCloudVoiceTransport>()),
                                  ScriptedLivePeer::factory(peer, {}), [] { return QDateTime::currentDateTimeUtc(); }};
    config.ledger = &ledger;
    config.account = Session::Account{tenant, user};
    Session session(std::move(config));
    auto opening = startOpening(session);
    // No manual clocks are set in this configuration, so nothing can be advanced; the longer limit
    // leaves room for two failed connections.
    ASSERT_TRUE(waitUntil([&] { return opening->done; }, std::chrono::seconds(20)));
    EXPECT_EQ(
        opening->error,
        u"Could not reach Vellora, so cloud transcription did not start. If the service opened it before the connection dropped, Vellora closes it the next time it reaches the service. Record on this computer instead; it stays free and works offline."_s);
    // The code lets a caller tell an opening with an unknown result from a plain failure without
    // comparing sentences.
    EXPECT_EQ(opening->errorCode, "voice_cloud_open_lost");
    EXPECT_EQ(dropping.requestCount(), 2u) << "one replay, never a third request";
    const auto kept = ledger.pendingOpenings(tenant, user);
    ASSERT_EQ(kept.size(), 1u);
    // The peer was created for the offer and must not stay open after the opening has failed.
    EXPECT_TRUE((*peer)->isClosed());
    const QString sent = QString::fromStdString(dropping.requests()[0]);
    EXPECT_TRUE(sent.startsWith(u"POST /api/v1/voice/transcription-session"_s));
}

TEST_F(TranscriptionSession, AStopDuringTheOpeningSendsOneCloseReport) {
    auto session = make();
    auto opening = startOpening(*session);
    ASSERT_TRUE(answered());
    // The session exists at the service and the opening is waiting for its first event, so both
    // the stop and the failing opening have cause to close it. Together they may send only one
    // request.
    ASSERT_TRUE(waitUntil([&] { return monotonic.pending() == 1; }));
    // Returns without the continuous clock being advanced, so a stop during the opening skips the
    // three-second wait for a final turn.
    const Session::StopOutcome outcome = runTask(session->stop(0, u"cancelled"_s));
    ASSERT_TRUE(waitUntil([&] { return opening->done; }));
    EXPECT_EQ(opening->error, notStarted);
    EXPECT_TRUE(outcome.receipt);
    EXPECT_FALSE(outcome.failure) << "no false close-failure sentence";
    expectNothingFor(std::chrono::milliseconds(50));
    EXPECT_EQ(closeRequests(), 1u);
    EXPECT_EQ(session->phase(), Phase::closed);
    EXPECT_FALSE(ledger.entry(sessionID));
}

TEST_F(TranscriptionSession, BuildsTurnsFromDeltasAndCompletions) {
    auto session = live();
    deliver(delta("a", "Hel"));
    deliver(delta("a", "lo"));
    ASSERT_TRUE(waitUntil([&] { return session->liveText() == u"Hello"_s; }));
    deliver(completed("a", "Hello.", 1.5));
    // A blank completion with no usage: it counts as a turn, so turns() reaches 3, but
    // completedTurns() leaves it out and returns 2.
    deliver(completed("b", "  \n"));
    deliver(delta("c", "x"));
    deliver(completed("c", "Bye.", 2.0));
    ASSERT_TRUE(waitUntil([&] { return session->turns().size() == 3 && session->turns()[2].completed; }));
    // liveText covers only turns still in progress, so it empties when the last one completes.
    EXPECT_EQ(session->liveText(), QString());
    const auto done = session->completedTurns();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].text, u"Hello."_s);
    // 1.5 from the first turn and 2.0 from the third; the blank one reported no duration and adds
    // nothing.
    EXPECT_EQ(session->providerSeconds(), 3.5);
}

// An event that ends a live session and the exact sentence lostReason() must then give.
struct LossCase : NamedCase {
    LiveVoicePeerEvent event;
    QString sentence;
};

class TranscriptionLoss : public TranscriptionSession, public ::testing::WithParamInterface<LossCase> {};

TEST_P(TranscriptionLoss, MakesALiveSessionLostWithItsSentence) {
    auto session = live();
    (*peer)->deliver(GetParam().event);
    ASSERT_TRUE(waitUntil([&] { return session->phase() == Phase::lost; }));
    EXPECT_EQ(session->lostReason(), GetParam().sentence);
    // The level falls back to 0 with the loss, so a meter does not stay at its last reading.
    EXPECT_EQ(session->level(), 0);
}

// A disconnect and a closed channel share one sentence. For session.closed the reason decides:
// expired names the time limit, and a message without a reason gets the general sentence.
INSTANTIATE_TEST_SUITE_P(Events, TranscriptionLoss,
                         ::testing::Values(LossCase{{"Disconnected"},
                                                    LiveVoicePeerEvent::disconnected(u"x"_s),
                                                    u"The transcription connection was lost."_s},
                                           LossCase{{"ChannelClosed"},
                                                    LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::channelClosed),
                                                    u"The transcription connection was lost."_s},
                                           LossCase{
                                               {"Expired"},
                                               LiveVoicePeerEvent::message(R"({"type":"session.closed","reason":"expired"})"),
                                               u"The cloud transcription reached its time limit."_s},
                                           LossCase{{"ServiceClosed"},
                                                    LiveVoicePeerEvent::message(R"({"type":"session.closed"})"),
                                                    u"The transcription service ended the session."_s}),
                         caseName);

TEST_F(TranscriptionSession, AnInterruptionLosesTheSessionOnlyAfterItsGrace) {
    auto session = live();
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
    ASSERT_TRUE(waitUntil([&] { return monotonic.pending() >= 1; }));
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::connected));
    // The log line shows that the recovery was handled. Moving the clock before that would let the
    // grace run out and lose the session.
    ASSERT_TRUE(
        waitUntil([&] { return logs.sink->contains(DiagnosticCategory::cloud, u"Cloud transcription media recovered"_s); }));
    monotonic.advance(6);
    expectNothingFor(std::chrono::milliseconds(50));
    EXPECT_EQ(session->phase(), Phase::live);
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
    expectNothingFor(std::chrono::milliseconds(50));
    // The interruption was reported twice, yet six seconds are enough: the repeat neither cancels
    // the grace nor pushes its end beyond them.
    monotonic.advance(6);
    ASSERT_TRUE(waitUntil([&] { return session->phase() == Phase::lost; }));
}

// A stop sends the commit, waits for the open turn, closes at the service and returns a receipt in
// state closing; settle then polls until the state is closed.
TEST_F(TranscriptionSession, StopCommitsWaitsForTheLastTurnClosesAndSettles) {
    routes.settleAtPoll(3);
    auto session = live();
    deliver(delta("a", "Hi"));
    ASSERT_TRUE(waitUntil([&] { return !session->turns().empty(); }));
    bool stopped = false;
    Session::StopOutcome outcome;
    // The lambda captures nothing and takes references as parameters, because its closure is gone
    // after this statement while the coroutine still runs. QCoro starts the task at once, so the
    // test goes on while stop is waiting.
    [](Session& s, Session::StopOutcome& out, bool& stopped) -> QCoro::Task<> {
        out = co_await s.stop(12.5, u"user_stopped"_s);
        stopped = true;
    }(*session, outcome, stopped);
    ASSERT_TRUE(waitUntil([&] { return !(*peer)->sent().empty(); }));
    const QJsonObject commit = QJsonDocument::fromJson((*peer)->sent()[0]).object();
    // QJsonObject sorts its keys, so the order is fixed, and comparing the whole list also rules
    // out extra fields.
    EXPECT_EQ(commit.keys(), (QStringList{u"event_id"_s, u"type"_s}));
    EXPECT_EQ(commit.value(u"type"_s).toString(), u"input_audio_buffer.commit"_s);
    EXPECT_EQ(continuous.waits(), std::vector<double>{3});
    // Completes the only open turn, which ends the wait before its three seconds are up. Its 2.0
    // seconds are the providerSeconds in the close body.
    deliver(completed("a", "Hi there.", 2.0));
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    ASSERT_TRUE(outcome.receipt);
    EXPECT_EQ(outcome.receipt->session.state, u"closing"_s);
    EXPECT_TRUE((*peer)->isClosed());
    EXPECT_EQ(session->phase(), Phase::closed);
    EXPECT_FALSE(ledger.entry(sessionID)) << "removed once the close was accepted";
    const auto closeBody = fake.requests().back().body;
    EXPECT_NE(closeBody.find("\"reason\":\"user_stopped\""), std::string::npos);
    EXPECT_NE(closeBody.find("\"providerSeconds\":2"), std::string::npos);

    // Clearing the old timer matters for the loop below, where one pending sleep has to mean a
    // settlement poll.
    continuous.advance(3); // the final-turn timer, already outrun by the completion
    auto settled = [](Session& s) -> QCoro::Task<std::optional<VoiceCloudCloseReceipt>> {
        co_return co_await s.settle();
    }(*session);
    // Each poll follows a sleep of up to two seconds, and the route settles at the third, so three
    // rounds are needed.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntil([&] { return continuous.pending() == 1; }));
        continuous.advance(2);
    }
    const auto receipt = runTask(std::move(settled));
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->replayed);
    EXPECT_FALSE(receipt->balanceAfter);
    EXPECT_EQ(receipt->session.state, u"closed"_s);
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloud, u"Cloud transcription settled after 3 poll(s)"_s));
}

TEST_F(TranscriptionSession, TheCloseFiguresAreOnDiskBeforeTheFirstCloseRequest) {
    auto session = live();
    std::optional<Ledger::Entry> seen;
    const QString file = ledger.file();
    fake.on("POST", "/api/v1/voice/session/[^/]+/close", [&, file](const FakeService::Request&) {
        // A second Ledger on the same folder reads what is on disk while the request is being
        // served, not what the session's own ledger holds in memory.
        seen = Ledger(QFileInfo(file).absolutePath()).entry(sessionID);
        return FakeService::Response::json(503, R"({"error":{"code":"down"}})");
    });
    auto outcome = std::make_shared<std::optional<Session::StopOutcome>>();
    // The pointer is passed by value, so the coroutine's frame keeps the result alive even if a
    // failed assertion ends the test first.
    [](Session& s, std::shared_ptr<std::optional<Session::StopOutcome>> out) -> QCoro::Task<> {
        *out = co_await s.stop(7, u"user_stopped"_s);
    }(*session, outcome);
    ASSERT_TRUE(waitUntil([&] { return continuous.pending() == 1; })) << "the final-turn wait";
    continuous.advance(3);
    // The retries wait 1, 2, 4 and 8 seconds. Advancing by 10 covers the longest, and waiting for
    // the next sleep each time releases them one by one.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(waitUntil([&] { return continuous.pending() == 1; }));
        continuous.advance(10);
    }
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->measuredSeconds, 7);
    EXPECT_EQ(seen->reason, u"user_stopped"_s);
    EXPECT_EQ(closeRequests(), 5u) << "one request and four transient retries";
    EXPECT_EQ(continuous.waits(), (std::vector<double>{3, 1, 2, 4, 8}));
    ASSERT_TRUE((*outcome)->failure);
    // Counts the stop as one failed close, although it took five requests.
    EXPECT_EQ(ledger.entry(sessionID)->failedCloses, 1);
    EXPECT_TRUE((*outcome)->failure->contains(u"up to its 30-minute limit (30 credits)."_s));
}

struct MinutesCase : NamedCase {
    qint64 reserved;
    qint64 minutes;
};

class CloseFailureSentence : public TranscriptionSession, public ::testing::WithParamInterface<MinutesCase> {};

TEST_P(CloseFailureSentence, NamesTheReservedMinutesRoundedUp) {
    const std::string session = FakeRealtimeRoutes::sessionJson(sessionID.toStdString(), "transcription", "open");
    std::string body = session;
    // 22 is the length of the text being replaced, including the digits 1800. If the fake's JSON
    // no longer contained it, find would return npos and replace would throw.
    body.replace(body.find("\"reservedSeconds\":1800"), 22, "\"reservedSeconds\":" + std::to_string(GetParam().reserved));
    fake.on("POST", "/api/v1/voice/transcription-session", [body](const FakeService::Request&) {
        return FakeService::Response::json(201, R"({"session":)" + body + R"(,"sdp":"v=0\r\n","balance":3,"replayed":false})");
    });
    // A 400 is final, unlike the 503 above: once the final-turn wait is over, the stop fails
    // without any retry sleep.
    routes.refuseNext("/close", 400, "bad");
    auto session2 = live();
    auto outcome = std::make_shared<std::optional<Session::StopOutcome>>();
    [](Session& s, std::shared_ptr<std::optional<Session::StopOutcome>> out) -> QCoro::Task<> {
        *out = co_await s.stop(1, u"user_stopped"_s);
    }(*session2, outcome);
    ASSERT_TRUE(waitUntil([&] { return continuous.pending() == 1; }));
    continuous.advance(3);
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
    // Only the minutes vary: the JSON edit changes the reserved seconds and nothing else, so the
    // credits stay at 30 in all three cases.
    EXPECT_EQ(
        (*outcome)->failure,
        u"Vellora could not tell the service this recording ended. It will keep trying when you are back online "
        u"and the next time you open the app; until the service hears it, it can bill this recording up to its %1-minute limit (30 credits)."_s
            .arg(GetParam().minutes));
}

// A started minute counts as a whole one: 1800 seconds give 30, 1801 give 31, and 59 give 1
// instead of 0.
INSTANTIATE_TEST_SUITE_P(Reservations, CloseFailureSentence,
                         ::testing::Values(MinutesCase{{"Exact30"}, 1800, 30}, MinutesCase{{"OneSecondOver"}, 1801, 31},
                                           MinutesCase{{"UnderAMinute"}, 59, 1}),
                         caseName);

TEST_F(TranscriptionSession, TouchRefreshesOnlyALiveEntry) {
    auto session = make();
    // This session was never opened, so it has no entry to refresh and the call must pass without
    // effect.
    session->touch(QDateTime::fromString(u"2026-02-01T10:00:00Z"_s, Qt::ISODate));
    auto s = live();
    const QDateTime at = QDateTime::fromString(u"2030-02-01T10:00:15Z"_s, Qt::ISODate);
    s->touch(at);
    // The entry takes exactly the time passed in, not the current time from the session's own
    // clock.
    EXPECT_EQ(ledger.entry(sessionID)->lastSeenAt, at);
}

} // namespace
} // namespace vellora::test
