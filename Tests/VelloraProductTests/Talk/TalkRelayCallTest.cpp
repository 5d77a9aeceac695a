/*
 * Checks how often and after which waits a tool call is sent again, and when it is given up. The
 * tests queue failures in the fake tool routes, pass a sleeper that returns at once, and compare
 * the waits and the request count with what is expected. The relay gets its client and its check
 * of the run as functions, so a test can change either between two attempts.
 */
#include "TalkRelayTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Talk/TalkRelayCall.h"

#include "VelloraProductTests/CloudVoice/CloudVoiceTestSupport.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using Failure = FakeTalkToolRoutes::Failure;

// A 503 without an error code; it draws on the budget of three waits, 0.5, 1 and 2 seconds.
Failure unavailable() { return {503, std::nullopt}; }
// The optional text is the service's hint, in seconds, for how long to wait.
Failure inProgress(std::optional<std::string> after = std::nullopt) { return {409, "tool_call_in_progress", after}; }

// In each case requests is one more than the number of waits, since no wait follows the last
// attempt.
struct RetryCase {
    const char* name;
    std::vector<Failure> failures;
    std::vector<double> waits;
    int requests;
    bool succeeds;
};

std::vector<Failure> repeat(int n, const Failure& f) { return std::vector<Failure>(std::size_t(n), f); }
std::vector<Failure> join(std::vector<Failure> a, const std::vector<Failure>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RelayCallRetries : public TalkFixture, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RelayCallRetries, WaitsAndStopsOnTheirOwnBudgets) {
    const RetryCase& c = GetParam();
    ConversationStub& talk = conversation();
    tools->fail(c.failures);
    auto waits = std::make_shared<std::vector<double>>();
    const QUuid run = talk.run;
    // The run is captured by value: the relay must compare with the run it began in, while talk is
    // read afresh each time.
    TalkRelayCall relay([&] { return talk.client(); }, [&, run] { return talk.isRunCurrent(run); },
                        {{0.5, 1.0, 2.0}, 10, instantSleeper(waits)});
    bool threw = false;
    try {
        const VoiceCloudToolReceipt receipt =
            runTask(relay.send({talkSessionID, QStringLiteral("call_1"), QStringLiteral("create_note"),
                                QStringLiteral(R"({"title":"Groceries"})")}));
        EXPECT_EQ(receipt.state, QStringLiteral("applied"));
    } catch (const VoiceCloudFailure&) {
        threw = true;
    }
    EXPECT_EQ(threw, !c.succeeds);
    EXPECT_EQ(*waits, c.waits);
    EXPECT_EQ(tools->requests(), c.requests);
    // Every attempt carried the same call id, and the note was made at most once.
    for (const auto& request : voiceRequests("tool-call"))
        EXPECT_NE(request.body.find(R"("callId":"call_1")"), std::string::npos);
    EXPECT_EQ(int(cloudNotes.notes().size()), c.succeeds ? 1 : 0);
}

// Parentheses matter: this is ten waits of 1.0, the wait used without a hint, while braces would
// make a list of two numbers.
const std::vector<double> tenSeconds(10, 1.0);

// Hints are held between 0.2 and 5 seconds: 30 becomes 5, and 0.05 becomes 0.2. In
// budgetsAreSeparate three 503 answers and ten conflicts use up both budgets in 13 waits, so the
// next 503, the 14th request, is thrown. Conflicts with another code are not retried.
INSTANTIATE_TEST_SUITE_P(
    Talk, RelayCallRetries,
    ::testing::Values(RetryCase{"firstAttemptSucceeds", {}, {}, 1, true},
                      RetryCase{"threeTransitRetriesThenThrown", repeat(4, unavailable()), {0.5, 1.0, 2.0}, 4, false},
                      RetryCase{"tenInProgressRetriesThenThrown", repeat(11, inProgress()), tenSeconds, 11, false},
                      RetryCase{"hintAboveFiveWaitsFive", {inProgress("30")}, {5.0}, 2, true},
                      RetryCase{"hintBelowAFifthWaitsAFifth", {inProgress("0.05")}, {0.2}, 2, true},
                      RetryCase{"budgetsAreSeparate",
                                join(join(repeat(3, unavailable()), repeat(10, inProgress())), {unavailable()}),
                                {0.5, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                14,
                                false},
                      RetryCase{"otherConflictThrownAtOnce", {{409, "note_conflict"}}, {}, 1, false},
                      RetryCase{"sessionClosedThrownAtOnce", {{409, "voice_cloud_closed"}}, {}, 1, false},
                      RetryCase{
                          "droppedAnswerRetriedAsTransit", {Failure{200, std::nullopt, std::nullopt, true}}, {0.5}, 2, true}),
    vellora::test::caseName);

TEST_F(TalkFixture, RelayCallStopsAfterTheWaitWhenTheRunChanged) {
    ConversationStub& talk = conversation();
    // More failures than needed, so a second attempt would show up in the request count.
    tools->fail(repeat(3, unavailable()));
    const QUuid run = talk.run;
    // Ends the run during the wait itself, so the relay has to look again after waiting and not
    // only before.
    Sleeper endsRun = [&](double, std::stop_token) -> QCoro::Task<> {
        talk.run = QUuid::createUuid();
        co_return;
    };
    TalkRelayCall relay([&] { return talk.client(); }, [&, run] { return talk.isRunCurrent(run); }, {{0.5, 1, 2}, 10, endsRun});
    EXPECT_THROW(
        runTask(relay.send({talkSessionID, QStringLiteral("call_1"), QStringLiteral("create_note"), QStringLiteral("{}")})),
        VoiceCloudFailure);
    EXPECT_EQ(tools->requests(), 1);
    // The retry is logged once although no second request follows.
    EXPECT_TRUE(waitUntil([&] {
        return log.sink->texts(DiagnosticCategory::cloudTalk, DiagnosticLevel::notice).filter(u"tool call retried").size() == 1;
    }));
}

// The failure comes from the client function, before any request exists. It must pass through
// unchanged, with no wait.
TEST_F(TalkFixture, RelayCallWithoutAnAccountFailsSignedOutOnce) {
    ConversationStub& talk = conversation();
    auto waits = std::make_shared<std::vector<double>>();
    TalkRelayCall relay([]() -> VoiceCloudClient { throw VoiceCloudFailure::signedOut(); }, [] { return true; },
                        {{0.5, 1, 2}, 10, instantSleeper(waits)});
    try {
        runTask(relay.send({talkSessionID, QStringLiteral("call_1"), QStringLiteral("create_note"), QStringLiteral("{}")}));
        ADD_FAILURE() << "no failure";
    } catch (const VoiceCloudFailure& failure) {
        EXPECT_EQ(failure.kind().kind, VoiceCloudFailure::Case::signedOut);
    }
    EXPECT_TRUE(waits->empty());
    EXPECT_EQ(tools->requests(), 0);
    Q_UNUSED(talk);
}

} // namespace
} // namespace vellora::test
