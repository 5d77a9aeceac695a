/*
 * Checks how the close retry loop answers failures: which ones it repeats, how long it waits
 * before each new request, and when it gives up and throws. Most cases go through one helper,
 * which plays a list of failures, ends real waiting by an instant sleeper and hands back what the
 * loop did. The remaining tests call the loop directly for foreign errors and stopped waits, and
 * the last one tries the real sleeper.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceCloseRetry.h"

#include "CloudVoiceTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Kind = VoiceCloudFailure::Kind;
using Case = VoiceCloudFailure::Case;

// Without arguments this is the plain conflict: no hint and no code. The code matters to the loop,
// which puts a conflict with a foreign code on the transient list.
VoiceCloudFailure conflict(std::optional<double> hint = std::nullopt, std::optional<QString> code = std::nullopt) {
    return VoiceCloudFailure(Kind::conflict(hint), 409, code);
}
VoiceCloudFailure rateLimited(std::optional<double> hint = std::nullopt) {
    return VoiceCloudFailure(Kind::rateLimited(hint), 429);
}
VoiceCloudFailure unavailable() { return VoiceCloudFailure(Kind::unavailable(), 503); }
VoiceCloudFailure signedOut() { return VoiceCloudFailure(Kind::of(Case::signedOut), 401); }

VoiceCloudCloseReceipt receipt() {
    VoiceCloudCloseReceipt r;
    r.session.id = u"s"_s;
    r.session.state = u"closed"_s;
    return r;
}

// Runs one loop over the scripted failures (then a receipt), recording the
// waits, the attempts and the requests.
struct Loop {
    std::vector<double> waits;
    std::vector<int> attempts;
    int requests = 0;
    int asked = 0;
    std::optional<VoiceCloudFailure> thrown;
};

// An empty `proceed` stands for a steady yes, and the questions are counted either way. With
// `endsInReceipt` false the last failure repeats once the list is used up, so `failures` must then
// hold at least one.
Loop loop(std::vector<VoiceCloudFailure> failures, std::function<bool()> proceed = {}, bool endsInReceipt = true) {
    Loop result;
    auto waits = std::make_shared<std::vector<double>>();
    CloudVoiceCloseRetry::Options options{{1, 2, 4, 8}, CloudVoiceCloseRetry::conflictDelays, {}, {}, instantSleeper(waits)};
    options.proceed = proceed ? std::function<bool()>([&] {
        ++result.asked;
        return proceed();
    })
                              : std::function<bool()>([&] {
                                    ++result.asked;
                                    return true;
                                });
    options.retried = [&](int attempt, const VoiceCloudFailure&) { result.attempts.push_back(attempt); };
    std::size_t next = 0;
    try {
        // The request lambda is a coroutine that reaches its captures through the lambda object.
        // That temporary lives until the end of this full expression, and `runTask` finishes the
        // loop within it.
        runTask(CloudVoiceCloseRetry::send(options, [&]() -> QCoro::Task<VoiceCloudCloseReceipt> {
            ++result.requests;
            if (next < failures.size()) throw failures[next++];
            if (!endsInReceipt) throw failures.back();
            co_return receipt();
        }));
    } catch (const VoiceCloudFailure& f) {
        // Other exceptions pass through and fail the test that called.
        result.thrown = f;
    }
    result.waits = *waits;
    return result;
}

TEST(CloseRetry, TheFirstReceiptEndsTheLoopWithoutAskingAnything) {
    const Loop r = loop({});
    EXPECT_EQ(r.requests, 1);
    EXPECT_EQ(r.asked, 0);
    EXPECT_TRUE(r.attempts.empty());
    EXPECT_FALSE(r.thrown);
}

struct RetryCase : NamedCase {
    std::vector<VoiceCloudFailure> failures;
    std::vector<double> waits;
    bool thrown;
};

class CloseRetryWaits : public ::testing::TestWithParam<RetryCase> {};

TEST_P(CloseRetryWaits, WaitsByKindAndHintAndGivesUpWhenItsListIsUsed) {
    // A case that expects a throw never gets a receipt, so a loop that retried once too often
    // would show up as an extra wait instead of a success.
    const Loop r = loop(GetParam().failures, {}, !GetParam().thrown);
    EXPECT_EQ(r.waits, GetParam().waits);
    EXPECT_EQ(r.thrown.has_value(), GetParam().thrown);
    std::vector<int> numbers;
    // Attempts are numbered from 1 across both kinds of failure: waits of 1, 1, 2 still give
    // attempts 1, 2, 3.
    for (std::size_t i = 0; i < GetParam().waits.size(); ++i) numbers.push_back(int(i) + 1);
    EXPECT_EQ(r.attempts, numbers);
}

std::vector<VoiceCloudFailure> repeated(const VoiceCloudFailure& f, int n) { return std::vector<VoiceCloudFailure>(n, f); }

std::vector<VoiceCloudFailure> concat(std::vector<VoiceCloudFailure> a, const std::vector<VoiceCloudFailure>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CloseRetryWaits,
    ::testing::Values(
        RetryCase{{"NinthPlainConflictIsThrown"}, repeated(conflict(), 9), {1, 2, 4, 8, 10, 10, 10, 10}, true},
        RetryCase{{"ConflictHintOfThree"}, {conflict(3, u"voice_cloud_conflict"_s)}, {3}, false},
        RetryCase{{"ConflictHintCutToFive"}, {conflict(30)}, {5}, false},
        RetryCase{{"FifthConflictKeepsItsTen"}, concat(repeated(conflict(), 4), {conflict(3)}), {1, 2, 4, 8, 10}, false},
        RetryCase{{"OtherConflictCodeIsTransient"},
                  {conflict(std::nullopt, u"tool_call_in_progress"_s), conflict(0.1, u"tool_call_in_progress"_s)},
                  {1, 0.2},
                  false},
        RetryCase{{"RateLimitHints"}, {rateLimited(0), rateLimited(60), rateLimited()}, {0.2, 5, 4}, false},
        RetryCase{{"FifthTransientIsThrown"}, repeated(unavailable(), 5), {1, 2, 4, 8}, true},
        RetryCase{{"ConflictAfterFourTransients"}, concat(repeated(unavailable(), 4), {conflict()}), {1, 2, 4, 8, 1}, false},
        RetryCase{{"CountersApart"}, {unavailable(), conflict(), unavailable()}, {1, 1, 2}, false},
        RetryCase{{"NotTransientAtOnce"}, {signedOut()}, {}, true}),
    caseName);

TEST(CloseRetry, ProceedFalseThrowsTheFirstFailureWithoutWaiting) {
    const Loop r = loop({unavailable()}, [] { return false; });
    // The question comes before the wait and before the retry is reported, so a no leaves both
    // lists empty.
    EXPECT_EQ(r.asked, 1);
    EXPECT_TRUE(r.waits.empty());
    EXPECT_TRUE(r.attempts.empty());
    ASSERT_TRUE(r.thrown);
    EXPECT_EQ(*r.thrown, unavailable());
}

TEST(CloseRetry, OtherErrorsEndTheLoopUnchangedWithoutAsking) {
    int asked = 0, requests = 0;
    CloudVoiceCloseRetry::Options options{{1}};
    // Counts, then answers yes, so it's the kind of error that ends the loop here and not a
    // refusal.
    options.proceed = [&] { return ++asked, true; };
    EXPECT_THROW(runTask(CloudVoiceCloseRetry::send(options,
                                                    [&]() -> QCoro::Task<VoiceCloudCloseReceipt> {
                                                        ++requests;
                                                        throw std::runtime_error("not a failure");
                                                        // Never reached, but it makes the lambda a
                                                        // coroutine; without it the error would leave the
                                                        // call itself instead of the awaited task.
                                                        co_return receipt();
                                                    })),
                 std::runtime_error);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(requests, 1);
}

TEST(CloseRetry, AStoppedWaitSendsTheNextRequestAtOnceAndStillEndsAfterThirteen) {
    ManualClock clock;
    std::stop_source stop;
    // Stopped before the loop begins: the manual clock then records each sleep and returns without
    // queueing it. Nothing advances this clock, so a sleep that ignored the stop would never end.
    stop.request_stop();
    CloudVoiceCloseRetry::Options options{{1, 2, 4, 8},    CloudVoiceCloseRetry::conflictDelays, {}, {}, clock.sleeper(),
                                          stop.get_token()};
    int requests = 0;
    EXPECT_THROW(runTask(CloudVoiceCloseRetry::send(options,
                                                    [&]() -> QCoro::Task<VoiceCloudCloseReceipt> {
                                                        ++requests;
                                                        // Eight conflicts use up the eight conflict waits,
                                                        // the next four failures use up the transient ones,
                                                        // and the thirteenth finds none left and is thrown.
                                                        // Stopping the waits shortens the time, not the
                                                        // count.
                                                        throw(requests <= 8 ? conflict() : unavailable());
                                                        co_return receipt();
                                                    })),
                 VoiceCloudFailure);
    EXPECT_EQ(requests, 13);
    EXPECT_EQ(clock.now(), 0) << "no wait ran its course";
}

TEST(CloseRetry, WaitsOnTheBootClock) {
    // The real sleeper: a short boot-clock wait ends, and a stopped one at once.
    const auto start = std::chrono::steady_clock::now();
    runTask(sleepContinuously(0.05));
    // Allows 5 ms less than the 50 asked for, as timers may fire slightly early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    std::stop_source stop;
    stop.request_stop();
    // An hour's sleep under a five second limit passes only if the stop ends it.
    runTask(sleepContinuously(3600, stop.get_token()), std::chrono::seconds(5));
}

} // namespace
} // namespace vellora::test
