/*
 * These tests pin down which service base, bundle, tenant and user a CloudVoiceIdentity accepts,
 * and how it is stored and read back. Two tables of cases drive the constructor, which must refuse
 * bad values at once with a fixed sentence and status 0. The plain tests then cover the storage
 * key and the JSON form, where reading checks only the shape and validate() has to be called to
 * check the values. Thrown errors pass through failureOf, which turns them into a message and
 * status that can be compared.
 */
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/RecordJson.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"

#include "TestCases.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test::voice;

namespace {

const QString production = ServiceConfiguration::productionBundleID;
const QString development = ServiceConfiguration::developmentBundleID;
// The sentences are compared as whole strings, so a change of wording in the library breaks these
// tests.
const std::string invalidService = "Invalid cloud voice service.";
const std::string invalidIdentifier = "Invalid voice session identifier.";

// The outcome does two jobs: it is the expected message, and "no error" also selects the branch
// that examines the accepted identity.
struct BaseCase {
    const char* name;
    QString base;
    QString bundleID;
    std::string outcome; // "no error" or the sentence
};

class VoiceIdentityBase : public ::testing::TestWithParam<BaseCase> {};

// Tenant and user are valid in every row, so a refusal can come only from the pair of base and
// bundle.
TEST_P(VoiceIdentityBase, AcceptsOnlyTheFlavoursServices) {
    const BaseCase& c = GetParam();
    const VoiceFailure made = failureOf([&] { CloudVoiceIdentity(c.base, c.bundleID, tenantID, userID); });
    EXPECT_EQ(made.message, c.outcome);
    if (c.outcome == "no error") {
        // The object built inside the lambda is gone by now, so an accepted pair is built again.
        // Its base must come back exactly as given, without any normalising.
        const CloudVoiceIdentity identity(c.base, c.bundleID, tenantID, userID);
        EXPECT_EQ(identity.apiBase(), c.base);
        EXPECT_NO_THROW(identity.validate());
    } else {
        // Status 0 marks a local refusal; a call that throws nothing is reported with -1 instead.
        EXPECT_EQ(made.status, 0);
    }
}

// With the production bundle, even a different letter case in the host is refused. The development
// bundle takes plain http for the three loopback spellings with or without a port, and https for
// other hosts, provided the path ends in a slash. A lone "?", "#" or "@" is refused although the
// query, fragment or user name it introduces is empty, and "a..b" is refused although it is not a
// parent step.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceIdentityBase,
    ::testing::Values(
        BaseCase{"productionBase", ServiceConfiguration::productionServiceBase, production, "no error"},
        BaseCase{"productionOtherHttps", QStringLiteral("https://api.example.com/api/v1/"), production, invalidService},
        BaseCase{"productionWithoutSlash", QStringLiteral("https://api.vellora.app/api/v1"), production, invalidService},
        BaseCase{"productionUpperCaseHost", QStringLiteral("https://API.vellora.app/api/v1/"), production, invalidService},
        BaseCase{"developmentIPv4Loopback", QStringLiteral("http://127.0.0.1:8123/api/v1/"), development, "no error"},
        BaseCase{"developmentLoopbackName", QStringLiteral("http://localhost/api/v1/"), development, "no error"},
        BaseCase{"developmentIPv6Loopback", QStringLiteral("http://[::1]:65000/api/v1/"), development, "no error"},
        BaseCase{"developmentHttpsAnyHost", QStringLiteral("https://staging.example.org/v/"), development, "no error"},
        BaseCase{"developmentHttpOtherHost", QStringLiteral("http://example.org/api/v1/"), development, invalidService},
        BaseCase{"productionHttpLoopback", QStringLiteral("http://127.0.0.1:8123/api/v1/"), production, invalidService},
        BaseCase{"unknownBundle", QStringLiteral("https://api.vellora.app/api/v1/"), QStringLiteral("com.example.app"),
                 invalidService},
        BaseCase{"pathWithoutSlash", QStringLiteral("https://staging.example.org/v"), development, invalidService},
        BaseCase{"bareQuery", QStringLiteral("https://staging.example.org/v/?"), development, invalidService},
        BaseCase{"bareFragment", QStringLiteral("https://staging.example.org/v/#"), development, invalidService},
        BaseCase{"dotsInsideSegment", QStringLiteral("https://staging.example.org/a..b/"), development, invalidService},
        BaseCase{"dotDotSegment", QStringLiteral("https://staging.example.org/a/../"), development, invalidService},
        BaseCase{"userName", QStringLiteral("https://me@staging.example.org/v/"), development, invalidService},
        BaseCase{"emptyUserInfo", QStringLiteral("https://@staging.example.org/v/"), development, invalidService},
        BaseCase{"emptyHost", QStringLiteral("https:///v/"), development, invalidService},
        BaseCase{"noUrl", QStringLiteral("https://staging example/"), development, invalidService}),
    vellora::test::caseName);

struct IdentifierCase {
    const char* name;
    QString text;
    bool accepted;
};

class VoiceIdentifierGuard : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(VoiceIdentifierGuard, AcceptsOnlyLowerCaseRfc4122Identifiers) {
    const IdentifierCase& c = GetParam();
    // The inner expectation runs only if the guard returns, and then shows that it hands the text
    // back unchanged. On a throw, failureOf records the sentence and status instead.
    const VoiceFailure outcome = failureOf([&] { EXPECT_EQ(cloudVoiceUUID(c.text), c.text); });
    // The outer parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the commas inside the braces.
    EXPECT_EQ(outcome, (c.accepted ? VoiceFailure{"no error", -1} : VoiceFailure{invalidIdentifier, 0}));
    // The identity holds its tenant and user to the same guard.
    const VoiceFailure asTenant =
        failureOf([&] { CloudVoiceIdentity(ServiceConfiguration::productionServiceBase, production, c.text, userID); });
    const VoiceFailure asUser =
        failureOf([&] { CloudVoiceIdentity(ServiceConfiguration::productionServiceBase, production, tenantID, c.text); });
    // Comparing with the guard's own outcome means that the message and status are the same
    // whichever of the two fields is bad.
    EXPECT_EQ(asTenant, outcome);
    EXPECT_EQ(asUser, outcome);
}

// The version is the first digit of the third group and the variant the first digit of the fourth:
// "-4c3a-9e7f-" has version 4 and variant 9. Versions 1, 4 and 8 pass while 0 and 9 fail; variants
// 8, 9 and b pass while c fails. The trailing line feed catches a pattern that ends in "$", which
// also matches just before a final newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceIdentifierGuard,
    ::testing::Values(IdentifierCase{"version4", QStringLiteral("5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"), true},
                      IdentifierCase{"version1VariantB", QStringLiteral("5f0c2a4e-8d1b-1c3a-be7f-0a1b2c3d4e5f"), true},
                      IdentifierCase{"version8Variant8", QStringLiteral("5f0c2a4e-8d1b-8c3a-8e7f-0a1b2c3d4e5f"), true},
                      IdentifierCase{"upperCase", QStringLiteral("5F0C2A4E-8D1B-4C3A-9E7F-0A1B2C3D4E5F"), false},
                      IdentifierCase{"version0", QStringLiteral("5f0c2a4e-8d1b-0c3a-9e7f-0a1b2c3d4e5f"), false},
                      IdentifierCase{"version9", QStringLiteral("5f0c2a4e-8d1b-9c3a-9e7f-0a1b2c3d4e5f"), false},
                      IdentifierCase{"allZero", QStringLiteral("00000000-0000-0000-0000-000000000000"), false},
                      IdentifierCase{"variantC", QStringLiteral("5f0c2a4e-8d1b-4c3a-ce7f-0a1b2c3d4e5f"), false},
                      IdentifierCase{"trailingLineFeed", QStringLiteral("5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f\n"), false},
                      IdentifierCase{"braces", QStringLiteral("{5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f}"), false},
                      IdentifierCase{"empty", QString(), false}),
    vellora::test::caseName);

// The defaults let a test change one field and keep the others equal. The bundle is fixed to
// development because a plain http loopback base is refused for production.
CloudVoiceIdentity developmentIdentity(const QString& base = QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                       const QString& tenant = tenantID, const QString& user = userID) {
    return CloudVoiceIdentity(base, development, tenant, user);
}

TEST(VoiceIdentity, StorageKeySeparatesEveryFieldAndItsBoundaries) {
    const QString key = developmentIdentity().storageKey();
    // The anchors \A and \z demand exactly 64 lower-case hex digits, with no trailing newline let
    // through.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(key).hasMatch()) << key.toStdString();
    // A second object with equal fields must give the same key, so the key may not depend on the
    // object or on chance.
    EXPECT_EQ(developmentIdentity().storageKey(), key);
    EXPECT_NE(developmentIdentity(QStringLiteral("http://127.0.0.1:2/api/v1/")).storageKey(), key);
    EXPECT_NE(developmentIdentity(QStringLiteral("http://127.0.0.1:1/api/v1/"), otherID).storageKey(), key);
    EXPECT_NE(developmentIdentity(QStringLiteral("http://127.0.0.1:1/api/v1/"), tenantID, otherID).storageKey(), key);
    // The production base is used here because both bundles accept it, which leaves the bundle as
    // the only difference.
    EXPECT_NE(CloudVoiceIdentity(ServiceConfiguration::productionServiceBase, development, tenantID, userID).storageKey(),
              CloudVoiceIdentity(ServiceConfiguration::productionServiceBase, production, tenantID, userID).storageKey());
    // Moving characters from one field to the next changes the key: the
    // stored fields are read back unchecked, so any texts can be compared.
    const auto stored = [](const char* base, const char* bundle) {
        // The texts are pasted into the JSON unescaped, so they must not contain quotes or
        // backslashes.
        return CloudVoiceIdentity::fromJson(record::parse(QByteArrayLiteral("{\"apiBase\":\"") + base + "\",\"bundleID\":\""
                                                          + bundle + "\",\"tenantID\":\"t\",\"userID\":\"u\"}"));
    };
    // Both pairs join to "abc", so a key made from the bare concatenation of the fields would be
    // the same for both.
    EXPECT_NE(stored("ab", "c").storageKey(), stored("a", "bc").storageKey());
}

TEST(VoiceIdentity, StoredFormKeepsItsKeyOrderAndIsCheckedOnlyByValidate) {
    const CloudVoiceIdentity identity = developmentIdentity();
    const QByteArray text = identity.toJson();
    EXPECT_LT(text.indexOf("\"apiBase\""), text.indexOf("\"bundleID\""));
    EXPECT_LT(text.indexOf("\"bundleID\""), text.indexOf("\"tenantID\""));
    EXPECT_LT(text.indexOf("\"tenantID\""), text.indexOf("\"userID\""));
    EXPECT_EQ(CloudVoiceIdentity::fromJson(record::parse(text)), identity);

    // Only the base varies; the tenant and user are well-formed, so they cannot cause the failures
    // expected below.
    const auto read = [](const QByteArray& base) {
        return CloudVoiceIdentity::fromJson(record::parse("{\"apiBase\":\"" + base
                                                          + "\",\"bundleID\":\"com.dunmere.vellora.dev\","
                                                            "\"tenantID\":\"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f\","
                                                            "\"userID\":\"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d\"}"));
    };
    // validate() tells two cases apart: a base that is no usable URL, or is empty, spoils the
    // saved account, while a well-formed URL that the bundle does not allow gives the same service
    // error as the constructor.
    EXPECT_EQ(failureOf([&] { read("not a url").validate(); }), (VoiceFailure{"Invalid saved voice account.", 0}));
    EXPECT_EQ(failureOf([&] { read("").validate(); }), (VoiceFailure{"Invalid saved voice account.", 0}));
    EXPECT_EQ(failureOf([&] { read("http://example.org/api/v1/").validate(); }), (VoiceFailure{invalidService, 0}));
    // Shape errors surface while reading, before validate(): a missing userID throws, and so does
    // a number where a string belongs, rather than being converted to "1".
    EXPECT_THROW(CloudVoiceIdentity::fromJson(record::parse(R"({"apiBase":"x","bundleID":"y","tenantID":"z"})")), DecodingError);
    EXPECT_THROW(CloudVoiceIdentity::fromJson(record::parse(R"({"apiBase":1,"bundleID":"y","tenantID":"z","userID":"u"})")),
                 DecodingError);
}

} // namespace
