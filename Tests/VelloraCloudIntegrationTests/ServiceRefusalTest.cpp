/*
 * Checks two small decisions made on text: how a JSON error body turns into a ServiceRefusal, and
 * which region strings are accepted. The decoding half is a table of bodies, each with the outcome
 * and fields expected, run through one parameterised test. The other tests call static functions
 * directly and share no state.
 */
#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "TestCases.h"
#include "VelloraCloudIntegration/ServiceRefusal.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// Table rows print as their names in test output.
struct RefusalCase : test::NamedCase {
    QByteArray body;
    // When this is false, the test ends after checking that decode returned nothing, so the three
    // expectations below are not compared.
    bool decodes;
    // For these fields nullopt means that the key is missing or null in the body. An empty string
    // is a different, present value.
    std::optional<QString> code = std::nullopt;
    std::optional<QString> message = std::nullopt;
    std::optional<QString> reason = std::nullopt;
};

class ServiceRefusalCases : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ServiceRefusalCases, ReadsTheFiveKeysOrNothing) {
    const RefusalCase& c = GetParam();
    const auto refusal = ServiceRefusal::decode(c.body);
    ASSERT_EQ(refusal.has_value(), c.decodes);
    if (!refusal) return;
    const auto& error = refusal->error;
    // A missing error object counts as a missing code, message and reason, so "{}" and an empty
    // error object expect the same result.
    EXPECT_EQ(error ? error->code : std::nullopt, c.code);
    EXPECT_EQ(error ? error->message : std::nullopt, c.message);
    EXPECT_EQ(error && error->details ? error->details->reason : std::nullopt, c.reason);
}

const QString unavailable = QStringLiteral("credit_packs_unavailable");

// A missing or null key only leaves its field empty, and unknown keys are skipped. A known key of
// the wrong type fails the whole decode: codeNumber gives nothing, although its message is a valid
// string.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ServiceRefusalCases,
    ::testing::Values(
        RefusalCase{"full",
                    R"({"error":{"code":"credit_packs_unavailable","message":"M","details":{"reason":"voice_unavailable"}}})",
                    true, unavailable, QStringLiteral("M"), QStringLiteral("voice_unavailable")},
        RefusalCase{"emptyObject", "{}", true}, RefusalCase{"errorNull", R"({"error":null})", true},
        RefusalCase{"emptyError", R"({"error":{}})", true},
        RefusalCase{"codeNullMessageString", R"({"error":{"code":null,"message":"M"}})", true, std::nullopt, QStringLiteral("M")},
        RefusalCase{"codeNumber", R"({"error":{"code":5,"message":"M"}})", false},
        RefusalCase{"errorString", R"({"error":"boom"})", false},
        RefusalCase{"detailsString", R"({"error":{"code":"c","details":"x"}})", false},
        RefusalCase{"reasonArray", R"({"error":{"code":"c","details":{"reason":[]}}})", false},
        RefusalCase{"unknownKeysIgnored", R"({"x":1,"error":{"y":[1],"code":"c","details":{"z":{},"reason":"r"}}})", true,
                    QStringLiteral("c"), std::nullopt, QStringLiteral("r")},
        RefusalCase{"emptyCodeIsPresent", R"({"error":{"code":""}})", true, QString()}, RefusalCase{"noBytes", "", false},
        RefusalCase{"notJson", "Internal error", false}, RefusalCase{"array", "[]", false},
        RefusalCase{"cutOff", R"({"error":{"code":"c")", false}),
    test::caseName);

TEST(ServiceRefusal, OnlyThreeReasonsAreAccepted) {
    EXPECT_TRUE(ServiceRefusal::isAcceptedReason(QStringLiteral("unavailable_in_country")));
    EXPECT_TRUE(ServiceRefusal::isAcceptedReason(QStringLiteral("voice_unavailable")));
    EXPECT_TRUE(ServiceRefusal::isAcceptedReason(QStringLiteral("update_required")));
    // The match is case-sensitive.
    EXPECT_FALSE(ServiceRefusal::isAcceptedReason(QStringLiteral("Update_required")));
    EXPECT_FALSE(ServiceRefusal::isAcceptedReason(QString()));
}

TEST(BillingPriceDisplay, RegionHeaderIsTwoAsciiLettersUpperCased) {
    EXPECT_EQ(BillingPriceDisplay::regionHeader(QStringLiteral("de")), QStringLiteral("DE"));
    EXPECT_EQ(BillingPriceDisplay::regionHeader(QStringLiteral("Us")), QStringLiteral("US"));
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(std::nullopt));
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QStringLiteral("001")));
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QStringLiteral("DEU")));
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QStringLiteral("D")));
    // Length two is not enough; both characters must be letters.
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QStringLiteral("1A")));
    // Letters outside ASCII, also when the UTF-16 length happens to be two.
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QString::fromUtf8("\xc3\x84T")));
}

} // namespace
} // namespace vellora
