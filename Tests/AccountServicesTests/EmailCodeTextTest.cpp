/*
 * Tabulates how a typed e-mail address and a typed code are judged, and how a failed request
 * becomes an error for the sign-in sheet. Each table row is a small struct passed to a
 * parameterised test, and its name becomes part of the test's name. The failure table feeds one
 * CloudError to three mappings, because the code request, the code check and the handshake read
 * the same status differently.
 */
#include "VelloraSupport/CloudError.h"
#include "TestCases.h"
#include "VelloraCloudIntegration/EmailCodeSignInText.h"

#include <gtest/gtest.h>

using namespace vellora;
using Kind = EmailCodeError::Kind;

namespace {

// `length` counts the whole address. The domain part takes 12 characters, so 254 gives 242 letters
// before it; anything up to 12 would leave no local part.
QString addressOfLength(int length) {
    const QString domain = QStringLiteral("@example.com");
    return QString(length - domain.size(), QLatin1Char('a')) + domain;
}

// An aggregate with a base: the first value in a row's braces is the name for the base, the others
// fill these fields in order.
struct EmailCase : vellora::test::NamedCase {
    QString text;
    bool plausible;
};

class PlausibleEmail : public ::testing::TestWithParam<EmailCase> {};

TEST_P(PlausibleEmail, JudgesTheTypedAddress) {
    EXPECT_EQ(EmailCodeText::isPlausibleEmail(GetParam().text), GetParam().plausible);
}

// Blanks around the address are forgiven, blanks inside are not, a no-break space included. The
// domain needs a dot that is neither its first nor its last character, yet a double dot inside
// passes, as this is a plausibility check and not a full parser. The length limit is inclusive:
// 254 passes, 255 fails.
INSTANTIATE_TEST_SUITE_P(Cases, PlausibleEmail,
                         ::testing::Values(EmailCase{"plain", QStringLiteral("ada@example.com"), true},
                                           EmailCase{"blanksAround", QStringLiteral("  ada@example.com\n"), true},
                                           EmailCase{"noDotInDomain", QStringLiteral("ada@example"), false},
                                           EmailCase{"domainStartsWithDot", QStringLiteral("ada@.example.com"), false},
                                           EmailCase{"domainEndsWithDot", QStringLiteral("ada@example.com."), false},
                                           EmailCase{"nothingBeforeAt", QStringLiteral("@example.com"), false},
                                           EmailCase{"twoAtsTogether", QStringLiteral("ada@@example.com"), false},
                                           EmailCase{"twoAtsApart", QStringLiteral("a@da@example.com"), false},
                                           EmailCase{"blankInside", QStringLiteral("a da@example.com"), false},
                                           EmailCase{"noBreakSpaceInside", QString::fromUtf8("a\u00a0da@example.com"), false},
                                           EmailCase{"doubleDotInside", QStringLiteral("ada@example..com"), true},
                                           EmailCase{"length254", addressOfLength(254), true},
                                           EmailCase{"length255", addressOfLength(255), false}),
                         vellora::test::caseName);

// Other characters are dropped and the rest is cut at six, so the result can be shorter than a
// full code ("a1b2c3" gives "123") and the caller still has to check its length.
TEST(SanitizedCode, KeepsAtMostSixAsciiDigits) {
    EXPECT_EQ(EmailCodeText::sanitizedCode(QStringLiteral("123 456")), QStringLiteral("123456"));
    EXPECT_EQ(EmailCodeText::sanitizedCode(QStringLiteral("12-34-56")), QStringLiteral("123456"));
    EXPECT_EQ(EmailCodeText::sanitizedCode(QStringLiteral("1234567")), QStringLiteral("123456"));
    EXPECT_EQ(EmailCodeText::sanitizedCode(QStringLiteral("a1b2c3")), QStringLiteral("123"));
    // Full-width and Arabic-Indic digits count as digits for QChar::isDigit(), so the filter has
    // to compare with '0' to '9' instead.
    EXPECT_EQ(EmailCodeText::sanitizedCode(QString::fromUtf8("\uff11\uff12\uff13\u0661\u0662\u0663")), QString());
    EXPECT_EQ(EmailCodeText::sanitizedCode(QString()), QString());
}

// One HTTP status and the kind expected from each of the three steps; status 0 stands for a
// request that got no answer.
struct StatusCase : vellora::test::NamedCase {
    int status;
    Kind request;
    Kind check;
    Kind handshake;
};

class FailureMapping : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FailureMapping, EachStepHasItsOwnTable) {
    const StatusCase& c = GetParam();
    // The same text goes with every status, so the differences between the rows come from the
    // status alone.
    const CloudError error(QStringLiteral("Could not connect to Vellora. Check your connection and try again."), c.status);
    EXPECT_EQ(EmailCodeText::codeRequestFailure(error).kind(), c.request);
    EXPECT_EQ(EmailCodeText::codeCheckFailure(error).kind(), c.check);
    EXPECT_EQ(EmailCodeText::handshakeFailure(error).kind(), c.handshake);
}

// 400 and 422 blame what the user typed: the address in the first step, the code in the second.
// 401 and 403 mean a wrong code only while checking it, and the handshake, where nothing is typed,
// knows just network and unavailable.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureMapping,
    ::testing::Values(StatusCase{"noAnswer", 0, Kind::network, Kind::network, Kind::network},
                      StatusCase{"badRequest", 400, Kind::invalidEmail, Kind::mismatch, Kind::unavailable},
                      StatusCase{"unauthorized", 401, Kind::unavailable, Kind::mismatch, Kind::unavailable},
                      StatusCase{"forbidden", 403, Kind::unavailable, Kind::mismatch, Kind::unavailable},
                      StatusCase{"notFound", 404, Kind::unavailable, Kind::unavailable, Kind::unavailable},
                      StatusCase{"conflict", 409, Kind::unavailable, Kind::unavailable, Kind::unavailable},
                      StatusCase{"unprocessable", 422, Kind::invalidEmail, Kind::mismatch, Kind::unavailable},
                      StatusCase{"tooMany", 429, Kind::tooSoon, Kind::tooSoon, Kind::unavailable},
                      StatusCase{"serverError", 500, Kind::unavailable, Kind::unavailable, Kind::unavailable}),
    vellora::test::caseName);

TEST(FailureMapping, SentencesOfTheTooSoonCasesDiffer) {
    const CloudError tooMany(QStringLiteral("Too many requests. Please try again shortly."), 429);
    // Both steps give the kind tooSoon for 429 but word it differently, so the sentence cannot be
    // derived from the kind alone.
    EXPECT_EQ(EmailCodeText::codeRequestFailure(tooMany).message(),
              QStringLiteral("A code was sent a moment ago. Wait a minute, then ask for a new one."));
    EXPECT_EQ(EmailCodeText::codeCheckFailure(tooMany).message(),
              QStringLiteral("Too many attempts. Wait a minute, then try again."));
    const CloudError offline(QStringLiteral("Could not connect to Vellora. Check your connection and try again."), 0);
    // Without an answer the error's own message is passed on, whereas the 429 texts above replace
    // it.
    EXPECT_EQ(EmailCodeText::codeCheckFailure(offline).message(), offline.message());
}

} // namespace
