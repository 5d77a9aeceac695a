/*
 * Pins the parts of the sign-in handshake that need no network: the random values, the challenge
 * derived from a verifier, the redirect address and the check of the returned callback.
 * callbackCode() compares an address with the expected scheme and state and either returns the
 * code or throws a CloudError with a fixed sentence. The table runs it for both roads, browser and
 * e-mail code, which differ in how they treat an empty code and an error item.
 */
#include "VelloraSupport/CloudError.h"
#include "TestCases.h"
#include "VelloraCloudIntegration/NativeSignInHandshake.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using vellora::CloudError;
using vellora::NativeSignInHandshake;
using Road = NativeSignInHandshake::Road;

namespace {

// The rows below are checked against this scheme and state, so an address has to repeat both
// exactly to yield its code.
const QString scheme = QStringLiteral("com.dunmere.vellora");
const QString state = QStringLiteral("s7aTe");

TEST(NativeSignInHandshake, VerifierStateAndChallengeAreFresh43CharacterBase64Url) {
    // A SHA-256 digest has 256 bits; at six bits a character that makes 43 characters once the '='
    // padding is left off.
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString verifier = NativeSignInHandshake::opaque();
    const QString secondState = NativeSignInHandshake::opaque();
    EXPECT_TRUE(alphabet.match(verifier).hasMatch()) << verifier.toStdString();
    EXPECT_TRUE(alphabet.match(NativeSignInHandshake::codeChallenge(verifier)).hasMatch());
    EXPECT_NE(verifier, secondState);
    EXPECT_NE(NativeSignInHandshake::opaque(), verifier);
}

// A fixed pair catches what the length check cannot, such as hashing the bytes the verifier
// decodes to instead of its text.
TEST(NativeSignInHandshake, ChallengeIsTheS256OfTheVerifier) {
    // The example verifier and challenge of RFC 7636, appendix B.
    EXPECT_EQ(NativeSignInHandshake::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(NativeSignInHandshake, RedirectUriHasNoAuthority) {
    // The single slash after the colon matters: with two, "auth" would become the host and only
    // "/callback" would remain as the path.
    EXPECT_EQ(NativeSignInHandshake::redirectUri(QStringLiteral("com.dunmere.vellora.dev")),
              QStringLiteral("com.dunmere.vellora.dev:/auth/callback"));
}

// `code` and `sentence` are alternatives; a row sets one and leaves the other null.
struct CallbackCase : vellora::test::NamedCase {
    const char* url;
    Road road;
    const char* code;     // expected code, or nullptr when it must fail
    const char* sentence; // expected sentence when it fails
};

class CallbackCheck : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(CallbackCheck, AcceptsOnlyTheExactCallback) {
    const CallbackCase& c = GetParam();
    const QString url = QString::fromUtf8(c.url);
    // Tests the pointer, not the text: the row expecting "" is a success with an empty code, while
    // nullptr asks for a failure.
    if (c.code) {
        EXPECT_EQ(NativeSignInHandshake::callbackCode(url, scheme, state, c.road), QString::fromUtf8(c.code));
        return;
    }
    try {
        // The result is dropped because this call has to throw. An exception of another type
        // passes the handler and fails the test.
        NativeSignInHandshake::callbackCode(url, scheme, state, c.road);
        FAIL() << "accepted " << c.url;
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message().toStdString(), std::string(c.sentence));
        // Status 0 says that no HTTP answer was involved; EmailCodeText::handshakeFailure() turns
        // such an error into the network kind.
        EXPECT_EQ(error.status(), 0);
    }
}

constexpr const char* invalid = "Invalid sign-in callback. Start again.";
constexpr const char* mismatch = "Sign-in state did not match. Start again.";
constexpr const char* missing = "Sign-in code was missing. Start again.";
constexpr const char* cancelled = "Sign-in cancelled.";

// The rows also fix the order of the checks. Shape comes first, and since QUrl lower-cases a
// scheme, the "COM." row has to be refused from the text as received. The state comes next, so an
// error item with a wrong state ends as a mismatch, not as cancelled, and two equal states are a
// mismatch too. The code is last: a third item makes it count as missing. On the e-mail road an
// error item does not mean cancelled, and an empty code is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackCheck,
    ::testing::Values(
        CallbackCase{"stateThenCode", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=abc", Road::browser, "abc", nullptr},
        CallbackCase{"codeThenState", "com.dunmere.vellora:/auth/callback?code=abc&state=s7aTe", Road::browser, "abc", nullptr},
        CallbackCase{"percentEncodedCode", "com.dunmere.vellora:/auth/callback?code=a%2Fb&state=s7aTe", Road::browser, "a/b",
                     nullptr},
        CallbackCase{"twoSlashesMakeAHost", "com.dunmere.vellora://auth/callback?state=s7aTe&code=abc", Road::browser, nullptr,
                     invalid},
        CallbackCase{"otherScheme", "https:/auth/callback?state=s7aTe&code=abc", Road::browser, nullptr, invalid},
        CallbackCase{"developmentSchemeInProduction", "com.dunmere.vellora.dev:/auth/callback?state=s7aTe&code=abc",
                     Road::browser, nullptr, invalid},
        CallbackCase{"schemeInOtherCase", "COM.dunmere.vellora:/auth/callback?state=s7aTe&code=abc", Road::browser, nullptr,
                     invalid},
        CallbackCase{"fragment", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=abc#", Road::browser, nullptr, invalid},
        CallbackCase{"otherPath", "com.dunmere.vellora:/auth/callback/?state=s7aTe&code=abc", Road::browser, nullptr, invalid},
        CallbackCase{"notAUrl", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=a b", Road::browser, nullptr, invalid},
        CallbackCase{"thirdItem", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=abc&x=1", Road::browser, nullptr, missing},
        CallbackCase{"errorWithRightState", "com.dunmere.vellora:/auth/callback?state=s7aTe&error=access_denied", Road::browser,
                     nullptr, cancelled},
        CallbackCase{"errorWithWrongState", "com.dunmere.vellora:/auth/callback?state=other&error=access_denied", Road::browser,
                     nullptr, mismatch},
        CallbackCase{"twoRightStates", "com.dunmere.vellora:/auth/callback?state=s7aTe&state=s7aTe", Road::browser, nullptr,
                     mismatch},
        CallbackCase{"stateWithoutValue", "com.dunmere.vellora:/auth/callback?state&code=abc", Road::browser, nullptr, mismatch},
        CallbackCase{"codeWithoutValue", "com.dunmere.vellora:/auth/callback?state=s7aTe&code", Road::browser, nullptr, missing},
        CallbackCase{"emptyCodePassesInTheBrowser", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=", Road::browser, "",
                     nullptr},
        CallbackCase{"noQuery", "com.dunmere.vellora:/auth/callback", Road::browser, nullptr, mismatch},
        CallbackCase{"emptyCodeFailsByEmail", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=", Road::emailCode, nullptr,
                     missing},
        CallbackCase{"errorIsAnItemByEmail", "com.dunmere.vellora:/auth/callback?state=s7aTe&error=x", Road::emailCode, nullptr,
                     missing},
        CallbackCase{"codeByEmail", "com.dunmere.vellora:/auth/callback?state=s7aTe&code=abc", Road::emailCode, "abc", nullptr}),
    vellora::test::caseName);

} // namespace
