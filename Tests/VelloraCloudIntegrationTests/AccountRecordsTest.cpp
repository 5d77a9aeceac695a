/*
 * Decodes account records from JSON text and checks which shapes are accepted, what is written
 * back, and how a session relates its user to its tenant. Decoding is strict about keys and types
 * but leaves the texts themselves alone; whether user and tenant belong together is a separate
 * question that isConsistent() answers afterwards. Malformed records must fail with DecodingError.
 */
#include "VelloraCloudIntegration/AccountIdentity.h"
#include "TestCases.h"
#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraSupport/RecordJson.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace vellora {
namespace {

// Table rows print as their names in test output.
QJsonValue parse(const char* json) { return record::parse(QByteArray(json)); }

// The shared valid session. It has an unknown key and no user name on purpose, so the round trip
// can show that the first is dropped and the second stays absent.
constexpr const char* sessionJson = R"({"token":"tok-1","expiresAt":"2030-01-01T00:00:00.000Z","extra":1,
    "user":{"id":"u1","email":"a@example.com","tenantId":"t1"},
    "tenant":{"id":"t1","name":"Home","plan":"pro"}})";

TEST(AccountRecords, SessionDecodesAndRoundTripsWithoutAName) {
    const AccountSession session = AccountSession::fromJson(parse(sessionJson));
    EXPECT_EQ(session.token, QStringLiteral("tok-1"));
    EXPECT_EQ(session.expiresAt, QStringLiteral("2030-01-01T00:00:00.000Z"));
    EXPECT_EQ(session.user.id, QStringLiteral("u1"));
    EXPECT_FALSE(session.user.name);
    EXPECT_EQ(session.tenant.plan, QStringLiteral("pro"));
    EXPECT_TRUE(session.isConsistent());

    const QJsonObject encoded = session.toJson();
    EXPECT_FALSE(encoded.contains(QStringLiteral("extra")));
    // A missing name must be left out when encoding, not written as null or as empty text.
    EXPECT_FALSE(encoded.value(QStringLiteral("user")).toObject().contains(QStringLiteral("name")));
    const QByteArray text = QJsonDocument(encoded).toJson(QJsonDocument::Compact);
    // Goes through compact text and the parser again, so the comparison covers the real serialised
    // form and not just the object in memory.
    const AccountSession again = AccountSession::fromJson(record::parse(text));
    EXPECT_TRUE(again == session);
}

// Empty texts, surrounding spaces and an expiry that is not a date all decode unchanged, so code
// that uses these fields cannot take a decoded session as proof of usable values.
TEST(AccountRecords, TextsAreKeptAsReceived) {
    const AccountSession session = AccountSession::fromJson(parse(
        R"({"token":"","expiresAt":"not a date","user":{"id":" u ","email":"","name":"Ann","tenantId":"T"},
            "tenant":{"id":"t","name":"","plan":""}})"));
    EXPECT_TRUE(session.token.isEmpty());
    EXPECT_EQ(session.expiresAt, QStringLiteral("not a date"));
    EXPECT_EQ(session.user.id, QStringLiteral(" u "));
    EXPECT_EQ(session.user.name, QStringLiteral("Ann"));
    // The user's tenantId and the tenant's id are compared exactly, with no case folding, and a
    // mismatch is reported here instead of failing the decoding.
    EXPECT_FALSE(session.isConsistent()); // "T" is not "t"
}

// One user object and whether it must decode. The outcome is only success or DecodingError; field
// values are checked in other tests.
struct UserCase : test::NamedCase {
    const char* json;
    bool decodes;
};

class AccountUserCases : public ::testing::TestWithParam<UserCase> {};

TEST_P(AccountUserCases, DecodesOnlyWellTypedUsers) {
    const UserCase& c = GetParam();
    if (c.decodes)
        EXPECT_NO_THROW(AccountUser::fromJson(parse(c.json)));
    else
        EXPECT_THROW(AccountUser::fromJson(parse(c.json)), DecodingError);
}

// Only the name may be missing or null, and when present it must be text: the number 5 is refused,
// not converted. Keys match exactly, so tenantID and tenant_id both count as a missing tenantId.
INSTANTIATE_TEST_SUITE_P(Users, AccountUserCases,
                         ::testing::Values(UserCase{"nameMissing", R"({"id":"u","email":"e","tenantId":"t"})", true},
                                           UserCase{"nameNull", R"({"id":"u","email":"e","name":null,"tenantId":"t"})", true},
                                           UserCase{"nameNumber", R"({"id":"u","email":"e","name":5,"tenantId":"t"})", false},
                                           UserCase{"tenantIdInOtherCase", R"({"id":"u","email":"e","tenantID":"t"})", false},
                                           UserCase{"tenantIdSnakeCase", R"({"id":"u","email":"e","tenant_id":"t"})", false},
                                           UserCase{"emailNull", R"({"id":"u","email":null,"tenantId":"t"})", false},
                                           UserCase{"notAnObject", R"(["u"])", false}),
                         test::caseName);

// An error inside a nested record must fail the whole session, so no partly filled session comes
// back. The first input has a misspelt key within the user, the second a plain string where the
// user object belongs.
TEST(AccountRecords, SessionFailsWhenANestedRecordFails) {
    EXPECT_THROW(AccountSession::fromJson(parse(R"({"token":"t","expiresAt":"e","user":{"id":"u","email":"e","tenant_id":"t"},
        "tenant":{"id":"t","name":"n","plan":"p"}})")),
                 DecodingError);
    EXPECT_THROW(
        AccountSession::fromJson(parse(R"({"token":"t","expiresAt":"e","user":"u","tenant":{"id":"t","name":"n","plan":"p"}})")),
        DecodingError);
}

TEST(AccountRecords, IdentityUserIsOptionalItsTenantIsNot) {
    // This is a fragment without outer braces, which each case below completes. The joined
    // std::string is a temporary, so its c_str() is valid only within the full expression that
    // parses it.
    const char* tenant = R"("tenant":{"id":"t","name":"n","plan":"free"})";
    // An absent user and a null user must give the same result: an empty optional and no error.
    EXPECT_FALSE(AccountIdentity::fromJson(parse((std::string("{") + tenant + "}").c_str())).user);
    EXPECT_FALSE(AccountIdentity::fromJson(parse((std::string(R"({"user":null,)") + tenant + "}").c_str())).user);
    const AccountIdentity identity = AccountIdentity::fromJson(
        parse((std::string(R"({"user":{"id":"u","email":"e","tenantId":"t"},)") + tenant + "}").c_str()));
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(identity.user);
    EXPECT_EQ(identity.user->id, QStringLiteral("u"));
    EXPECT_THROW(AccountIdentity::fromJson(parse(R"({"user":{"id":"u","email":"e","tenantId":"t"}})")), DecodingError);
}

TEST(AccountRecords, WithTenantKeepsTheUserAndDoesNotCheckTheTenant) {
    const AccountSession session = AccountSession::fromJson(parse(sessionJson));
    const AccountSession renamed =
        session.with(AccountTenant{QStringLiteral("t1"), QStringLiteral("Office"), QStringLiteral("max")});
    EXPECT_EQ(renamed.token, session.token);
    EXPECT_EQ(renamed.tenant.name, QStringLiteral("Office"));
    EXPECT_TRUE(renamed.isConsistent());
    // with() returns a changed copy; the session it was called on keeps its old tenant.
    EXPECT_EQ(session.tenant.name, QStringLiteral("Home"));

    const AccountSession moved =
        session.with(AccountTenant{QStringLiteral("t2"), QStringLiteral("Other"), QStringLiteral("pro")});
    // The user still names t1 while the tenant is now t2. with() accepts this without an error, so
    // a caller that switches tenants has to ask isConsistent() itself.
    EXPECT_EQ(moved.user.tenantId, QStringLiteral("t1"));
    EXPECT_FALSE(moved.isConsistent());
}

} // namespace
} // namespace vellora
