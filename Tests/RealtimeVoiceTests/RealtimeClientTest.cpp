/*
 * Drives a VoiceCloudClient, built by ProductService over the native transport, against fake
 * servers, and checks both the requests that go out and the VoiceCloudFailure that comes back. The
 * session's token has to match the stored one when the client is built and again when a call is
 * made. Bad arguments must fail before anything is sent, so the refusal tests also expect a
 * request count of zero. The fixture owns the fake service, its routes and the storage, and builds
 * a new client on request.
 */
#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/BearerTokenCases.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

#include "DroppingServer.h"
#include "FakeRealtimeRoutes.h"
#include "FakeService.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// The account, the stored session and the fake routes all get this token, so a call is authorised
// unless a test changes one of them.
const QString token = u"realtime-token"_s;
const QString tenant = u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s;
const QString user = u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s;
const QString operationID = u"2a3b4c5d-6e7f-4a8b-9c0d-1e2f3a4b5c6d"_s;
const QString offer = u"v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"_s;

// Only the user's tenant follows the parameter. The session's own tenant stays fixed, so
// account(user) yields a session whose two tenants disagree.
AccountSession account(const QString& userTenant = tenant) {
    AccountSession s;
    s.token = token;
    s.expiresAt = u"2030-01-01T00:00:00Z"_s;
    s.user = AccountUser{user, u"someone@example.com"_s, std::nullopt, userTenant};
    s.tenant = AccountTenant{tenant, u"Someone"_s, u"pro"_s};
    return s;
}

class RealtimeClient : public ::testing::Test {
protected:
    void TearDown() override { QNetworkAccessManager().clearConnectionCache(); }

    // Each call builds a new client. The ProductService is a temporary and is gone before the
    // client is used, while the storage is shared, so a token saved later still affects a client
    // built earlier.
    VoiceCloudClient client() const {
        return ProductService(fakeServiceConfiguration(fake), storage)
            .voiceCloud(account(), std::make_shared<NativeCloudVoiceTransport>());
    }
    VoiceCloudClient::LiveRequest live() const { return {operationID, offer, u"auto"_s, u"Be brief."_s}; }
    std::size_t voiceRequests() const { return fake.requestCount(); }

    // Runs the task and returns the VoiceCloudFailure it threw. Other exception types are not
    // caught and fail the test on their own.
    template <typename T>
    VoiceCloudFailure failureOf(QCoro::Task<T>&& task) {
        try {
            runTask(std::move(task));
        } catch (const VoiceCloudFailure& failure) {
            return failure;
        }
        ADD_FAILURE() << "no failure";
        // Reached only after the test has been marked as failed, so a caller that expects
        // invalidRequest cannot pass by receiving this value.
        return VoiceCloudFailure::invalidRequest();
    }

    // The fake must be declared before the routes: they are built from it, and members are
    // destroyed in reverse order, so it also outlives them.
    FakeService fake;
    FakeRealtimeRoutes routes{fake, token.toStdString()};
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>(token);
};

TEST_F(RealtimeClient, FactoryRefusesAnotherTenantOrAnotherStoredToken) {
    const ProductService service(fakeServiceConfiguration(fake), storage);
    auto transport = std::make_shared<NativeCloudVoiceTransport>();
    // The user's tenant differs from the session's tenant here, while the stored token still
    // matches.
    EXPECT_THROW(service.voiceCloud(account(user), transport), VoiceCloudFailure);
    // Replaces the stored token, so the otherwise valid account no longer matches it. The refusal
    // comes from the factory itself, with no task run.
    storage->save(AccountSession{u"other"_s, {}, {}, {}});
    try {
        service.voiceCloud(account(), transport);
        ADD_FAILURE();
    } catch (const VoiceCloudFailure& f) {
        EXPECT_EQ(f.status(), 401);
        EXPECT_EQ(f.message(), u"Sign in again to continue."_s);
    }
}

TEST_F(RealtimeClient, OpensLiveWithTheBodyInDeclarationOrderAndTheContractHeader) {
    VoiceCloudClient::LiveRequest request = live();
    request.sessionPolicy = VoiceCloudSessionPolicy(1800);
    // Talk history is sent as a client capability and is accepted only together with a session
    // policy, which is why the policy is set first.
    request.talkHistory = true;
    const VoiceCloudLiveOpening opening = runTask(client().openLive(request));
    EXPECT_EQ(opening.session.id, QString::fromLatin1(FakeRealtimeRoutes::sessionID));
    const auto sent = fake.requests().back();
    EXPECT_EQ(sent.header("X-Vellora-Tool-Contract"), "3");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // The body is compared as text, so the member order counts. The policy of 1800 becomes version
    // 1 with autoStopSeconds 1800, and the talkHistory flag becomes the number 1.
    EXPECT_EQ(
        sent.body,
        R"({"operationId":")" + operationID.toStdString()
            + R"(","sdp":"v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n","language":"auto","instructions":"Be brief.","sessionPolicy":{"version":1,"autoStopSeconds":1800},"clientCapabilities":{"talkHistory":1}})");
    // The same operation again is a replay.
    EXPECT_TRUE(runTask(client().openLive(request)).replayed);
}

class RealtimeClientTokens : public ::testing::TestWithParam<BearerTokenCase> {};

// The token rule the session vault keeps to: a token it holds is sent, one
// it refuses is refused here too, before anything goes out.
TEST_P(RealtimeClientTokens, SendExactlyTheTokensTheVaultKeeps) {
    const BearerTokenCase& c = GetParam();
    // This server records a request but gives no answer, so a token that was sent shows up as an
    // offline failure plus one recorded request.
    DroppingServer server;
    AccountSession session = account();
    session.token = c.token;
    std::optional<VoiceCloudFailure> failure;
    try {
        // Storage and session hold the same token, so the check for a matching stored token cannot
        // be what refuses it; only the rule for the token's form is left.
        const ProductService service(fakeServiceConfiguration(server), std::make_shared<MemoryStorage>(c.token));
        runTask(service.voiceCloud(session, std::make_shared<NativeCloudVoiceTransport>()).availability(false));
    } catch (const VoiceCloudFailure& f) {
        failure = f;
    }
    // Stops the test here, because the checks below dereference the failure.
    ASSERT_TRUE(failure) << "the server answers nothing";
    if (c.sendable) {
        EXPECT_EQ(failure->kind().kind, VoiceCloudFailure::Case::offline);
        ASSERT_EQ(server.requestCount(), 1u);
        // The line breaks on both sides pin the whole header line, so an altered or extended token
        // would not match.
        EXPECT_NE(server.requests().front().find("\r\nAuthorization: Bearer " + c.token.toStdString() + "\r\n"),
                  std::string::npos);
    } else {
        // A refused token counts as signed out with status 401, although no server was asked.
        EXPECT_EQ(failure->kind().kind, VoiceCloudFailure::Case::signedOut);
        EXPECT_EQ(failure->status(), 401);
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Tokens, RealtimeClientTokens, bearerTokenCases(), caseName);

// One change that spoils a valid live request. `talkSentence` chooses between the message about
// language and preferences and the general refusal.
struct LiveRefusal {
    const char* name;
    std::function<void(VoiceCloudClient::LiveRequest&)> change;
    bool talkSentence;
};

// RealtimeClient already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LiveOpeningRefusals : public RealtimeClient, public ::testing::WithParamInterface<LiveRefusal> {};

TEST_P(LiveOpeningRefusals, SendNothing) {
    VoiceCloudClient::LiveRequest request = live();
    GetParam().change(request);
    const VoiceCloudFailure failure = failureOf(client().openLive(request));
    EXPECT_EQ(failure.kind().kind, VoiceCloudFailure::Case::invalidRequest);
    EXPECT_EQ(failure.message(),
              GetParam().talkSentence
                  ? u"Choose automatic, English or Romanian and keep your agent preferences under 4,000 characters."_s
                  : u"Cloud voice refused this request."_s);
    EXPECT_EQ(voiceRequests(), 0u);
}

// Each row alters a request that would otherwise open. An auto stop of 900 seconds is refused
// although 1800 is accepted, and a continuation or talk history needs a session policy. The offer,
// language and instructions rows give the longer sentence; the others give the general one.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LiveOpeningRefusals,
    ::testing::Values(LiveRefusal{"autoStop900", [](auto& r) { r.sessionPolicy = VoiceCloudSessionPolicy(1, 900, nullptr); },
                                  false},
                      LiveRefusal{"continuationWithoutPolicy", [](auto& r) { r.continuationOf = operationID; }, false},
                      LiveRefusal{"contextNeedsContract3",
                                  [](auto& r) {
                                      // A context note with the tool contract lowered to 2 is the
                                      // refused combination.
                                      r.contextNoteID = operationID;
                                      r.toolContract = 2;
                                  },
                                  false},
                      LiveRefusal{"historyWithoutPolicy", [](auto& r) { r.talkHistory = true; }, false},
                      LiveRefusal{"resume129",
                                  [](auto& r) {
                                      // The policy and the continuation are filled in so that the
                                      // 129 turns are what remains to refuse; without a policy the
                                      // continuation alone would already fail.
                                      r.sessionPolicy = VoiceCloudSessionPolicy(1800);
                                      r.continuationOf = operationID;
                                      r.resumeHistory = std::vector<VoiceCloudTalkHistory::ResumeTurn>(129);
                                  },
                                  false},
                      LiveRefusal{"offerNotSdp", [](auto& r) { r.sdp = u"x=0"_s; }, true},
                      LiveRefusal{"language", [](auto& r) { r.language = u"de"_s; }, true},
                      LiveRefusal{"instructions4001", [](auto& r) { r.instructions = QString(4001, u'a'); }, true}),
    caseName);

TEST_F(RealtimeClient, TranscriptionClientSecretIsClosedOnceThenUnavailable) {
    // Makes the fake answer the opening with a client secret, which this client does not support.
    routes.offerClientSecret(true);
    const VoiceCloudFailure failure =
        failureOf(client().openTranscription({operationID, offer, {u"en-US"_s, u"ron"_s}, {u"Vellora"_s}, QString()}));
    EXPECT_EQ(failure.kind().kind, VoiceCloudFailure::Case::unavailable);
    // The failure keeps the 201 of the answer: the service did open a session, and the client
    // turned it down.
    EXPECT_EQ(failure.status(), 201);
    EXPECT_EQ(failure.code(), VoiceCloudFailure::transportUnsupported);
    const auto requests = fake.requests();
    // Must hold before requests[1] is read. The first request opens the session and the second
    // closes it, with zero seconds reported, so it is not left open.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, std::string("/api/v1/voice/session/") + FakeRealtimeRoutes::sessionID + "/close");
    EXPECT_EQ(requests[1].body, R"({"reportedSeconds":0,"reason":"transport_unsupported"})");
}

TEST_F(RealtimeClient, TranscriptionArgumentRefusals) {
    // Nine well-formed codes, so the number of languages is what gets refused, not a single entry.
    const QStringList nine{u"en"_s, u"ro"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s, u"pt"_s, u"nl"_s, u"pl"_s};
    // After the nine languages come an upper-case code, an empty keyword, a keyword with an angle
    // bracket, one of 101 characters, and a last field set to "fast". All of them share one
    // message, so it does not tell which rule was broken.
    for (const VoiceCloudClient::TranscriptionRequest& request :
         {VoiceCloudClient::TranscriptionRequest{operationID, offer, nine, {}, QString()},
          VoiceCloudClient::TranscriptionRequest{operationID, offer, {u"EN"_s}, {}, QString()},
          VoiceCloudClient::TranscriptionRequest{operationID, offer, {}, {QString()}, QString()},
          VoiceCloudClient::TranscriptionRequest{operationID, offer, {}, {u"a<b"_s}, QString()},
          VoiceCloudClient::TranscriptionRequest{operationID, offer, {}, {QString(101, u'k')}, QString()},
          VoiceCloudClient::TranscriptionRequest{operationID, offer, {}, {}, QString(), u"fast"_s}})
        EXPECT_EQ(failureOf(client().openTranscription(request)).message(),
                  u"The transcription request has an invalid language, keyword or prompt."_s);
    EXPECT_EQ(voiceRequests(), 0u);
}

TEST_F(RealtimeClient, CloseRoundsReportedSecondsAndRefusesBadArguments) {
    const QString id = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    // Reported seconds are rounded to one decimal, with 0.25 going up to 0.3, and then kept within
    // 0 to 86400: -3 is sent as 0 and 90000 as 86400. Whole numbers are written without a decimal
    // point.
    for (const auto& [seconds, sent] : std::vector<std::pair<double, std::string>>{
             {12.34, "12.3"}, {12.36, "12.4"}, {0.25, "0.3"}, {-3, "0"}, {90000, "86400"}}) {
        runTask(client().close(id, seconds, std::nullopt, u"user_stopped"_s));
        EXPECT_EQ(fake.requests().back().body, R"({"reportedSeconds":)" + sent + R"(,"reason":"user_stopped"})");
    }
    // Forgets the closes that were sent above, so the count of zero below speaks only for the
    // refused calls.
    fake.clearRequests();
    // Infinity and NaN are refused rather than clamped. Provider seconds are not clamped either:
    // 86400.5 and -1 fail, where reported seconds would be adjusted. A reason may not contain a
    // capital, and one of 65 characters is too long.
    for (const auto& [seconds, provider, reason] : std::vector<std::tuple<double, std::optional<double>, QString>>{
             {std::numeric_limits<double>::infinity(), std::nullopt, u"r"_s},
             {std::nan(""), std::nullopt, u"r"_s},
             {1, 86400.5, u"r"_s},
             {1, -1.0, u"r"_s},
             {1, std::nullopt, u"Reason"_s},
             {1, std::nullopt, u"a"_s + QString(64, u'b')}})
        EXPECT_EQ(failureOf(client().close(id, seconds, provider, reason)).kind().kind, VoiceCloudFailure::Case::invalidRequest);
    EXPECT_EQ(voiceRequests(), 0u);
    // A malformed session id raises CloudVoiceError, a different type from the other refusals, so
    // failureOf would not catch it.
    EXPECT_THROW(runTask(client().close(u"NOT-A-UUID"_s, 1, std::nullopt, u"r"_s)), CloudVoiceError);
}

TEST_F(RealtimeClient, RenewalBoundsAndToolCallRefusals) {
    const QString id = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    EXPECT_EQ(failureOf(client().renew(id, 0)).kind().kind, VoiceCloudFailure::Case::invalidRequest);
    EXPECT_EQ(failureOf(client().renew(id, 86401)).kind().kind, VoiceCloudFailure::Case::invalidRequest);
    // The rows hold a call id with a space, a call id of 201 characters, a tool name that starts
    // with a digit, one with a capital, and arguments one character over 128 * 1024 = 131072.
    for (const auto& [call, name, arguments] :
         std::vector<std::tuple<QString, QString, QString>>{{u"a b"_s, u"read_note"_s, u"{}"_s},
                                                            {QString(201, u'c'), u"read_note"_s, u"{}"_s},
                                                            {u"c"_s, u"1read"_s, u"{}"_s},
                                                            {u"c"_s, u"Read"_s, u"{}"_s},
                                                            {u"c"_s, u"read_note"_s, QString(131073, u'x')}})
        EXPECT_EQ(failureOf(client().toolCall(id, call, name, arguments)).message(),
                  u"The agent asked for a tool this app does not relay."_s);
    EXPECT_EQ(voiceRequests(), 0u);
    // The upper bound itself is accepted, and so is a well-formed tool call, which shows that the
    // refusals above came from the arguments and not from the session.
    EXPECT_EQ(runTask(client().renew(id, 86400)).balance, 38);
    EXPECT_EQ(runTask(client().toolCall(id, u"call_1"_s, u"read_note"_s, u"{}"_s)).callId, u"call_1"_s);
}

TEST_F(RealtimeClient, RefusedAnswersAreClassifiedAndAvailability404IsNothing) {
    // The refusal is used up by one request: the next availability call succeeds. A 404 here means
    // there is no cloud voice to report, so the result is an empty optional and not a failure.
    routes.refuseNext("/availability", 404);
    EXPECT_FALSE(runTask(client().availability(false)).has_value());
    // Without the talk policy no query is sent at all, rather than one with a zero.
    EXPECT_EQ(fake.requests().back().query, "");
    EXPECT_TRUE(runTask(client().availability(true)).has_value());
    EXPECT_EQ(fake.requests().back().query, "talkPolicy=1");
    routes.refuseNext("/live-session", 429, "voice_cloud_daily_limit", "120");
    const VoiceCloudFailure daily = failureOf(client().openLive(live()));
    // The "120" given to the fake route comes back as the number in the daily limit, and a refused
    // opening reports that no session was opened.
    EXPECT_EQ(daily.kind(), VoiceCloudFailure::Kind::dailyLimit(120));
    EXPECT_TRUE(daily.openedNothing());
    // The client is built while the stored token still matches. Calling client() after the save
    // would throw in the factory, so keeping this one is what tests the check made at the time of
    // the call.
    const VoiceCloudClient built = client();
    storage->save(AccountSession{u"someone-else"_s, {}, {}, {}});
    EXPECT_EQ(failureOf(built.availability(false)).status(), 401);
}

TEST_F(RealtimeClient, SnapshotSettlesAtTheArmedPoll) {
    // The first poll is still open and the second is settled. Each snapshot uses a new client, so
    // the count of polls is kept by the fake routes.
    routes.settleAtPoll(2);
    const QString id = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    EXPECT_FALSE(runTask(client().snapshot(id)).isSettled());
    EXPECT_TRUE(runTask(client().snapshot(id)).isSettled());
}

} // namespace
} // namespace vellora::test
