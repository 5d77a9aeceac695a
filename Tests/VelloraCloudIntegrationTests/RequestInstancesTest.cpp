#include "CloudTestSupport.h"
#include "TestSupport.h"

#include "VelloraCloudIntegration/AccountIdentity.h"
#include "VelloraCloudIntegration/AccountSession.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <set>

namespace vellora {
namespace {

// Table rows print as their names in test output.
using test::FakeService;
using notes::JSONValue;

// Every account, sign-in and billing call of the application, with the
// arguments its caller passes.
enum class Record { identity, session, json };

struct InstanceCase : test::NamedCase {
    const char* method;
    const char* path;
    std::optional<std::vector<const char*>> bodyKeys;  // none: no body
    bool authenticated;
    std::optional<const char*> bearer;                 // none with authenticated: the store's token
    std::optional<const char*> idempotencyKey;
    bool priceDisplay;
    Record record;
};

const char* const operationID = "6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

JSONValue::Object bodyWith(const std::vector<const char*>& keys) {
    JSONValue::Object body;
    for (const char* key : keys) {
        const QString name = QString::fromUtf8(key);
        if (name == QLatin1String("approve")) body.emplace(name, JSONValue(true));
        else if (name == QLatin1String("credits")) body.emplace(name, JSONValue(qint64(500)));
        else if (name == QLatin1String("codeChallengeMethod")) body.emplace(name, JSONValue(QStringLiteral("S256")));
        else body.emplace(name, JSONValue(QStringLiteral("value-") + name));
    }
    return body;
}

class RequestInstances : public ::testing::TestWithParam<InstanceCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeService fake;
    std::shared_ptr<test::MemoryStorage> storage = std::make_shared<test::MemoryStorage>(QStringLiteral("vault-token"));
    ProductService service{test::fakeServiceConfiguration(fake), storage};
};

// A session that also reads as a who-am-I answer.
constexpr const char* answer = R"({"token":"new-token","expiresAt":"2030-01-01T00:00:00.000Z",
    "user":{"id":"u","email":"a@example.com","tenantId":"t"},"tenant":{"id":"t","name":"Home","plan":"pro"}})";

TEST_P(RequestInstances, SendTheirMethodPathHeadersAndBody) {
    const InstanceCase& c = GetParam();
    fake.on(c.method, ".*", [](const FakeService::Request&) { return FakeService::Response::json(200, answer); });

    RequestOptions options{.authenticated = c.authenticated, .priceDisplay = c.priceDisplay};
    if (c.bodyKeys) options.body = bodyWith(*c.bodyKeys);
    if (c.bearer) options.bearer = QString::fromUtf8(*c.bearer);
    if (c.idempotencyKey) options.idempotencyKey = QString::fromUtf8(*c.idempotencyKey);
    const QString method = QString::fromUtf8(c.method);
    const QString path = QString::fromUtf8(c.path);
    switch (c.record) {
    case Record::identity:
        EXPECT_EQ(test::runTask(service.request<AccountIdentity>(method, path, std::move(options))).tenant.id, QStringLiteral("t"));
        break;
    case Record::session:
        EXPECT_EQ(test::runTask(service.request<AccountSession>(method, path, std::move(options))).token, QStringLiteral("new-token"));
        break;
    case Record::json:
        EXPECT_NE(test::runTask(service.request<JSONValue>(method, path, std::move(options))).asObject(), nullptr);
        break;
    }

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    const FakeService::Request& sent = requests.front();
    EXPECT_EQ(sent.method, c.method);
    const std::string full = std::string("/api/v1/") + c.path;
    const auto question = full.find('?');
    EXPECT_EQ(sent.path, full.substr(0, question));
    EXPECT_EQ(sent.query, question == std::string::npos ? std::string() : full.substr(question + 1));
    EXPECT_EQ(sent.header("Accept"), "application/json");

    if (c.bearer) {
        EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + *c.bearer);
    } else if (c.authenticated) {
        EXPECT_EQ(sent.header("Authorization"), "Bearer vault-token");
    } else {
        EXPECT_EQ(sent.headers.count("Authorization"), 0u);
    }
    EXPECT_EQ(storage->reads(), c.authenticated && !c.bearer ? 1 : 0);

    if (c.bodyKeys) {
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        const JSONValue body = JSONValue::fromJson(QByteArray::fromStdString(sent.body));
        ASSERT_NE(body.asObject(), nullptr);
        std::set<QString> keys;
        for (const auto& [key, value] : *body.asObject()) keys.insert(key);
        std::set<QString> expected;
        for (const char* key : *c.bodyKeys) expected.insert(QString::fromUtf8(key));
        EXPECT_EQ(keys, expected);
        if (expected.count(QStringLiteral("approve"))) {
            EXPECT_EQ(body.asObject()->at(QStringLiteral("approve")).boolean(), true);
        }
        if (expected.count(QStringLiteral("codeChallengeMethod"))) {
            EXPECT_EQ(body.asObject()->at(QStringLiteral("codeChallengeMethod")).string(), QStringLiteral("S256"));
        }
    } else {
        EXPECT_TRUE(sent.body.empty());
        EXPECT_EQ(sent.headers.count("Content-Type"), 0u);
    }

    if (c.idempotencyKey) {
        EXPECT_EQ(sent.header("Idempotency-Key"), *c.idempotencyKey);
    } else {
        EXPECT_EQ(sent.headers.count("Idempotency-Key"), 0u);
    }

    if (c.priceDisplay) {
        EXPECT_EQ(sent.header("X-Vellora-Price-Display"), "1");
        EXPECT_EQ(sent.header("X-Vellora-Region"), "US");
    } else {
        EXPECT_EQ(sent.headers.count("X-Vellora-Price-Display"), 0u);
        EXPECT_EQ(sent.headers.count("X-Vellora-Region"), 0u);
    }
}

using Keys = std::vector<const char*>;
const Keys none{};
const Keys start{"codeChallenge", "codeChallengeMethod", "state", "redirectUri"};
const Keys exchange{"requestId", "code", "codeVerifier", "state", "redirectUri"};

INSTANTIATE_TEST_SUITE_P(
    Calls, RequestInstances,
    ::testing::Values(
        InstanceCase{"confirmSavedAccount", "GET", "auth/whoami", std::nullopt, true, "session-token", std::nullopt, false, Record::identity},
        InstanceCase{"renewSession", "POST", "auth/native/renew", none, true, "session-token", std::nullopt, false, Record::session},
        InstanceCase{"endSession", "POST", "auth/logout", none, true, "session-token", std::nullopt, false, Record::json},
        InstanceCase{"browserCapabilities", "GET", "auth/capabilities", std::nullopt, false, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"browserStart", "POST", "auth/native/start", start, false, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"browserExchange", "POST", "auth/native/exchange", exchange, false, std::nullopt, std::nullopt, false, Record::session},
        InstanceCase{"signInCapabilities", "GET", "auth/capabilities", std::nullopt, false, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"emailRequestCode", "POST", "auth/login", Keys{"email"}, false, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"emailVerify", "POST", "auth/verify", Keys{"email", "code", "requestId"}, false, std::nullopt, std::nullopt, false,
                     Record::json},
        InstanceCase{"emailStart", "POST", "auth/native/start", start, false, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"emailApprove", "POST", "auth/native/approve", Keys{"requestId", "approve"}, true, "browser-token", std::nullopt,
                     false, Record::json},
        InstanceCase{"emailExchange", "POST", "auth/native/exchange", exchange, false, std::nullopt, std::nullopt, false, Record::session},
        InstanceCase{"emailRevoke", "POST", "auth/logout", none, true, "browser-token", std::nullopt, false, Record::json},
        InstanceCase{"billingStatusOfASession", "GET", "billing/status", std::nullopt, true, "account-token", std::nullopt, true, Record::json},
        InstanceCase{"billingStatusOfTheStore", "GET", "billing/status", std::nullopt, true, std::nullopt, std::nullopt, true, Record::json},
        InstanceCase{"upgradeCheckout", "POST", "billing/checkout", none, true, std::nullopt, std::nullopt, true, Record::json},
        InstanceCase{"billingPortal", "POST", "billing/portal", none, true, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"usageFirstPage", "GET", "billing/usage?limit=20", std::nullopt, true, std::nullopt, std::nullopt, false, Record::json},
        InstanceCase{"usageNextPage", "GET", "billing/usage?limit=20&cursor=c%2F2", std::nullopt, true, std::nullopt, std::nullopt, false,
                     Record::json},
        InstanceCase{"creditPacks", "GET", "billing/credit-packs", std::nullopt, true, "account-token", std::nullopt, true, Record::json},
        InstanceCase{"creditCheckoutOfAPack", "POST", "billing/credit-packs/checkout", Keys{"packId"}, true, "account-token", operationID,
                     true, Record::json},
        InstanceCase{"creditCheckoutOfCredits", "POST", "billing/credit-packs/checkout", Keys{"credits"}, true, std::nullopt, operationID,
                     true, Record::json},
        InstanceCase{"creditCheckoutStatus", "GET", "billing/checkout/cs_123", std::nullopt, true, "account-token", std::nullopt, false,
                     Record::json},
        InstanceCase{"accountDeletion", "POST", "delete-account", none, true, std::nullopt, std::nullopt, false, Record::json}),
    test::caseName);

} // namespace
} // namespace vellora
