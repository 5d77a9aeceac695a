/*
 * Follows a cloud voice failure from the HTTP answer to the questions a caller asks about it. The
 * first table sends status, body and retry header through VoiceCloudClient::failure and checks
 * kind, code and sentence. The second tests the header's number format on its own, and the third
 * builds failures directly and reads their retry and session predicates. The last test shows where
 * the sentence comes from and what counts as equality. Kinds can carry values such as seconds or
 * credits, and those values take part in the comparisons.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using K = VoiceCloudFailure::Kind;
using C = VoiceCloudFailure::Case;

// An empty retryAfter means the header is left out altogether, which is not the same as a header
// reading 0. The code is empty when the body yields none.
struct ClassificationCase {
    const char* name;
    int status;
    QByteArray body;
    std::optional<QString> retryAfter;
    K kind;
    std::optional<QString> code;
    QString message;
};

class FailureClassification : public ::testing::TestWithParam<ClassificationCase> {};

TEST_P(FailureClassification, StatusCodeAndHeaderGiveKindCodeAndSentence) {
    const auto& c = GetParam();
    CloudVoiceHTTPResponse response{c.status, c.body, {}};
    // The header goes in under its lower-case name, and just for rows that have one.
    if (c.retryAfter) response.headers[QStringLiteral("retry-after")] = *c.retryAfter;
    // The status picks the family and the body's code refines it. For 409, voice_cloud_limit gives
    // openSessionLimit, voice_cloud_closed gives sessionClosed, and the other codes in the table
    // give a conflict. For 402, insufficient_credits has its own kind and plan_required means
    // notEntitled.
    const VoiceCloudFailure failure = VoiceCloudClient::failure(response);
    // The kind is compared with its payload, so a dailyLimit(120) does not match a
    // dailyLimit(3600).
    EXPECT_EQ(failure.kind(), c.kind);
    EXPECT_EQ(failure.status(), c.status);
    EXPECT_EQ(failure.code(), c.code);
    EXPECT_EQ(failure.message(), c.message);
}

// Builds the server's error envelope. The details are spliced in as raw JSON, so they must be
// valid by themselves: plan_required with a free plan gives
// {"error":{"code":"plan_required","message":"ignored","details":{"plan":"free"}}}. The message is
// fixed text that no row expects back, which shows that the sentence is not taken from the server.
QByteArray body(const char* code, const char* details = nullptr) {
    QByteArray b = QByteArray(R"({"error":{"code":")") + code + R"(","message":"ignored")";
    if (details) b += QByteArray(R"(,"details":)") + details;
    return b + "}}";
}

// The sentence of a conflict whose code adds nothing more precise. The table and the sentence test
// below both compare with it.
const QString busy = QStringLiteral("Cloud voice is busy with an earlier request. Try again in a moment.");

// A daily limit without a header waits 3600 seconds; with 120 it waits 120. A header of 86401 is
// over a day and is dropped, leaving rateLimited without a delay. A balance of 1.5 makes the whole
// body unreadable, so the code is lost as well and the bare 402 falls back to notEntitled. HTML,
// plain text and empty bodies give no code but still classify by status. Among the server errors,
// 502 and 503 have kinds of their own, while 500 and 504 become other. Codes match by exact case,
// so VOICE_CLOUD_LIMIT is an ordinary conflict.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FailureClassification,
    ::testing::Values(
        ClassificationCase{"dailyLimitDefaultsToAnHour", 429, body("voice_cloud_daily_limit"), std::nullopt, K::dailyLimit(3600),
                           QStringLiteral("voice_cloud_daily_limit"), VoiceCloudFailure::copy(K::dailyLimit())},
        ClassificationCase{"dailyLimitTakesTheHeader", 429, body("voice_cloud_daily_limit"), QStringLiteral("120"),
                           K::dailyLimit(120), QStringLiteral("voice_cloud_daily_limit"),
                           VoiceCloudFailure::copy(K::dailyLimit())},
        ClassificationCase{"rateLimitedBeyondADayDropsTheHeader",
                           429,
                           {},
                           QStringLiteral("86401"),
                           K::rateLimited(),
                           std::nullopt,
                           VoiceCloudFailure::copy(K::rateLimited())},
        ClassificationCase{"insufficientCreditsWithoutDetails", 402, body("insufficient_credits"), std::nullopt,
                           K::insufficientCredits(), QStringLiteral("insufficient_credits"),
                           VoiceCloudFailure::copy(K::insufficientCredits())},
        ClassificationCase{"fractionalBalanceDropsTheWholeBody", 402, body("insufficient_credits", R"({"balance":1.5})"),
                           std::nullopt, K::notEntitled(), std::nullopt, QStringLiteral("Cloud voice needs Vellora Pro.")},
        ClassificationCase{"notEntitledCarriesThePlan", 402, body("plan_required", R"({"plan":"free"})"), std::nullopt,
                           K::notEntitled(QStringLiteral("free")), QStringLiteral("plan_required"),
                           QStringLiteral("Cloud voice needs Vellora Pro.")},
        ClassificationCase{"forbiddenIsSignedOutKeepingTheCode", 403, body("nope"), std::nullopt, K::of(C::signedOut),
                           QStringLiteral("nope"), QStringLiteral("Sign in again to continue.")},
        ClassificationCase{"notFound", 404, body("voice_cloud_session_not_found"), std::nullopt, K::of(C::notAvailable),
                           QStringLiteral("voice_cloud_session_not_found"),
                           QStringLiteral("Talk runs in the cloud with Pro — coming in this app soon.")},
        ClassificationCase{"openSessionLimit", 409, body("voice_cloud_limit"), std::nullopt, K::of(C::openSessionLimit),
                           QStringLiteral("voice_cloud_limit"), VoiceCloudFailure::copy(K::of(C::openSessionLimit))},
        ClassificationCase{"sessionClosed", 409, body("voice_cloud_closed"), std::nullopt, K::of(C::sessionClosed),
                           QStringLiteral("voice_cloud_closed"), QStringLiteral("This conversation has ended.")},
        ClassificationCase{"conflictBeingSetUp", 409, body("voice_cloud_conflict"), QStringLiteral("1.5"), K::conflict(1.5),
                           QStringLiteral("voice_cloud_conflict"),
                           QStringLiteral("The conversation is still being set up. Try again in a moment.")},
        ClassificationCase{"codesCompareCaseSensitively", 409, body("VOICE_CLOUD_LIMIT"), std::nullopt, K::conflict(),
                           QStringLiteral("VOICE_CLOUD_LIMIT"), busy},
        ClassificationCase{"serverErrorIsOther", 500, "<html>oops</html>", std::nullopt, K::other(500), std::nullopt,
                           VoiceCloudFailure::copy(K::other(500))},
        ClassificationCase{
            "gatewayTimeoutIsOther", 504, {}, std::nullopt, K::other(504), std::nullopt, VoiceCloudFailure::copy(K::other(504))},
        ClassificationCase{"badGatewayIsProviderRejected", 502, "plain text", std::nullopt, K::of(C::providerRejected),
                           std::nullopt, VoiceCloudFailure::copy(K::of(C::providerRejected))},
        ClassificationCase{"unavailable",
                           503,
                           {},
                           QStringLiteral("0"),
                           K::unavailable(0),
                           std::nullopt,
                           QStringLiteral("Cloud voice is unavailable right now. Try again in a moment.")},
        ClassificationCase{"badRequest",
                           400,
                           {},
                           std::nullopt,
                           K::of(C::invalidRequest),
                           std::nullopt,
                           QStringLiteral("Cloud voice refused this request.")}),
    caseName);

// An empty value means the header is refused; 0 is a real answer meaning no wait.
struct RetryCase {
    const char* name;
    const char* header;
    std::optional<double> seconds;
};

class RetryAfterForms : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryAfterForms, OnlyAWholeCLocaleNumberWithinADayReads) {
    // Comparing doubles exactly is sound here because values such as 1.5 and 86400 have exact
    // binary forms.
    EXPECT_EQ(VoiceCloudClient::retryAfter(QString::fromUtf8(GetParam().header)), GetParam().seconds);
}

// The range runs from 0 to 86400 with both ends included. The text must be a number from first to
// last character: a blank on either side or a unit such as 120s refuses it, and an HTTP date is
// not converted to a delay. Hexadecimal and exponent forms do read, so 0x10 gives 16 and 1e2 gives
// 100.
INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterForms,
    ::testing::Values(RetryCase{"whole", "120", 120}, RetryCase{"fraction", "1.5", 1.5}, RetryCase{"zero", "0", 0},
                      RetryCase{"aDay", "86400", 86400}, RetryCase{"beyondADay", "86401", std::nullopt},
                      RetryCase{"unit", "120s", std::nullopt}, RetryCase{"leadingBlank", " 120", std::nullopt},
                      RetryCase{"trailingBlank", "120 ", std::nullopt}, RetryCase{"negative", "-1", std::nullopt},
                      RetryCase{"notANumber", "NaN", std::nullopt},
                      RetryCase{"httpDate", "Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt}, RetryCase{"hexadecimal", "0x10", 16},
                      RetryCase{"exponent", "1e2", 100}),
    caseName);

struct ReaderCase {
    const char* name;
    VoiceCloudFailure failure;
    // These flags are filled by position in the table below, and swapping two of them still
    // compiles, so keep the order in step with the rows.
    bool transient, offlineLike, openedNothing, gone;
    std::optional<double> retryAfter;
};

class FailureReaders : public ::testing::TestWithParam<ReaderCase> {};

// The failures are built directly, not parsed from an answer, so a row can pair a kind, status and
// code freely.
TEST_P(FailureReaders, ReadTheKindStatusAndCode) {
    const auto& c = GetParam();
    EXPECT_EQ(c.failure.isTransient(), c.transient);
    EXPECT_EQ(c.failure.isOfflineLike(), c.offlineLike);
    EXPECT_EQ(c.failure.openedNothing(), c.openedNothing);
    EXPECT_EQ(c.failure.sessionGone(), c.gone);
    EXPECT_EQ(c.failure.retryAfter(), c.retryAfter);
}

// Kind and status alone don't settle the answers. Of two 409 conflicts, tool_call_in_progress is
// transient and idempotency_conflict is not. Both report that nothing was opened, whereas a 409
// without a code does not. In the same way a 404 counts as a lost session only with the
// sessionNotFound code. A daily limit carries 3600 seconds to wait and is still not transient, so
// a delay must not be read as leave to retry at once. An unreadable 201 answer is transient but
// does not claim that nothing was opened.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailureReaders,
    ::testing::Values(
        ReaderCase{"toolCallInProgress", VoiceCloudFailure(K::conflict(), 409, QStringLiteral("tool_call_in_progress")), true,
                   false, true, false, std::nullopt},
        ReaderCase{"idempotencyConflict", VoiceCloudFailure(K::conflict(), 409, QStringLiteral("idempotency_conflict")), false,
                   false, true, false, std::nullopt},
        ReaderCase{"conflictWithoutCode", VoiceCloudFailure(K::conflict(0), 409), true, false, false, false, 0.0},
        ReaderCase{"limit", VoiceCloudFailure(K::of(C::openSessionLimit), 409, QStringLiteral("voice_cloud_limit")), false, false,
                   true, false, std::nullopt},
        ReaderCase{"unavailableWithoutCode", VoiceCloudFailure(K::unavailable(), 503), true, true, false, false, std::nullopt},
        ReaderCase{"openLost", VoiceCloudFailure(K::of(C::providerRejected), 502, VoiceCloudFailure::openLost), true, true, false,
                   false, std::nullopt},
        ReaderCase{"offline", VoiceCloudFailure::offline(), true, true, false, false, std::nullopt},
        ReaderCase{"refusedBeforeSending", VoiceCloudFailure::invalidRequest(), false, false, true, false, std::nullopt},
        ReaderCase{"refusedOpeningAnswer", VoiceCloudFailure::invalidResponse(201), true, false, false, false, std::nullopt},
        ReaderCase{"transportUnsupported", VoiceCloudFailure(K::unavailable(), 201, VoiceCloudFailure::transportUnsupported),
                   true, true, false, false, std::nullopt},
        ReaderCase{"sessionGone", VoiceCloudFailure(K::of(C::notAvailable), 404, VoiceCloudFailure::sessionNotFound), false,
                   false, true, true, std::nullopt},
        ReaderCase{"notFoundWithoutCode", VoiceCloudFailure(K::of(C::notAvailable), 404), false, false, false, false,
                   std::nullopt},
        ReaderCase{"otherHasNoRetry", VoiceCloudFailure(K::other(500), 500), true, false, false, false, std::nullopt},
        ReaderCase{"dailyLimitRetry", VoiceCloudFailure(K::dailyLimit(3600), 429), false, false, false, false, 3600.0}),
    caseName);

TEST(FailureSentences, TheKindBuilderIgnoresTheCodeWhileCopyForCodeUsesIt) {
    // With no sentence passed in, the constructor derives one from the kind and leaves the code
    // out of it.
    const VoiceCloudFailure built(K::conflict(), 409, QStringLiteral("tool_call_in_progress"));
    EXPECT_EQ(built.message(), busy);
    // Passing the code to copy() gives the more precise sentence, so a caller who wants it has to
    // ask for it this way.
    EXPECT_EQ(VoiceCloudFailure::copy(K::conflict(), QStringLiteral("tool_call_in_progress")),
              QStringLiteral("The agent's earlier request is still running. Try again in a moment."));
    EXPECT_EQ(VoiceCloudFailure::copy(K::conflict(), QStringLiteral("idempotency_conflict")),
              QStringLiteral("This request conflicts with an earlier one. Start again."));
    // Without a plan the sentence is the same as for the row above that carries the free plan.
    EXPECT_EQ(VoiceCloudFailure(K::of(C::notEntitled), 402).message(), QStringLiteral("Cloud voice needs Vellora Pro."));
    // The fourth argument replaces the derived sentence, and the sentence is part of equality:
    // kind, status and code match here, yet the failures differ.
    EXPECT_NE(built, VoiceCloudFailure(K::conflict(), 409, QStringLiteral("tool_call_in_progress"), QStringLiteral("other")));
    // No delay and a delay of zero are different kinds, so code must not fold a missing retry time
    // into 0.
    EXPECT_NE(K::conflict(), K::conflict(0));
}

} // namespace
} // namespace vellora::test
