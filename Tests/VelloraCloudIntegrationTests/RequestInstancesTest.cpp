/*
 * Checks the exact HTTP requests that ProductService and the sign-in operations send, by reading
 * them back from the log of a fake service. The first suite calls the request template directly,
 * one request per row, with the options a row describes. The second runs whole operations as
 * coroutines and compares the ordered list of requests with the row's list. In both, an absent
 * list of body keys means no body, while an empty list means a JSON object without keys. Header
 * checks also cover absence, so a credential sent where none belongs fails the test.
 */
#include "CloudTestSupport.h"
#include "FakeAccountRoutes.h"
#include "FakeNotesRoutes.h"
#include "TestSupport.h"

#include "VelloraCloudIntegration/AccountIdentity.h"
#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BrowserSignIn.h"
#include "VelloraCloudIntegration/SignInCapabilities.h"
#include "VelloraCloudIntegration/EmailCodeSignIn.h"

#include <QLocale>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

namespace vellora {
namespace {

// Table rows print as their names in test output.
using notes::JSONValue;
using test::FakeService;

// The calls of a saved session (confirm, renew, end), with the arguments
// their callers pass; sign-in, the e-mail code road, billing, deletion and
// export are driven through their own operations below.
enum class Record { identity, session, json };

// The optional fields tell "not sent" from "sent but empty". For the credential, an explicit
// bearer wins over authenticated; only authenticated without a bearer expects the token from the
// store.
struct InstanceCase : test::NamedCase {
    const char* method;
    const char* path;
    std::optional<std::vector<const char*>> bodyKeys; // none: no body
    bool authenticated;
    std::optional<const char*> bearer; // none with authenticated: the store's token
    std::optional<const char*> idempotencyKey;
    bool priceDisplay;
    Record record;
};

// Handed to both credit checkout operations and expected back unchanged in the Idempotency-Key
// header, so an operation that made up its own key would fail.
const char* const operationID = "6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

// Derives each value from its key, so "state" gets "value-state". An empty list gives an empty
// object, which is still a body.
JSONValue::Object bodyWith(const std::vector<const char*>& keys) {
    JSONValue::Object body;
    for (const char* key : keys) {
        const QString name = QString::fromUtf8(key);
        body.emplace(name, JSONValue(QStringLiteral("value-") + name));
    }
    return body;
}

class RequestInstances : public ::testing::TestWithParam<InstanceCase> {
protected:
    // Fixes the process-wide default locale so that results don't depend on the machine; the
    // region check for price display expects US.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override {
        // The default locale outlives the fixture, so it is set to C here to keep US English from
        // leaking into later tests.
        QLocale::setDefault(QLocale::c());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeService fake;
    // The stored token differs from the "session-token" of the rows, so the Authorization header
    // shows which of the two was used.
    std::shared_ptr<test::MemoryStorage> storage = std::make_shared<test::MemoryStorage>(QStringLiteral("vault-token"));
    ProductService service{test::fakeServiceConfiguration(fake), storage};
};

// A session that also reads as a who-am-I answer.
constexpr const char* answer = R"({"token":"new-token","expiresAt":"2030-01-01T00:00:00.000Z",
    "user":{"id":"u","email":"a@example.com","tenantId":"t"},"tenant":{"id":"t","name":"Home","plan":"pro"}})";

// Sends one request built from the row, decodes the answer as the row's type, then compares every
// part of the logged request with the row.
TEST_P(RequestInstances, SendTheirMethodPathHeadersAndBody) {
    const InstanceCase& c = GetParam();
    // The pattern takes every path, so a wrong path shows up in the comparison below rather than
    // as a failed request.
    fake.on(c.method, ".*", [](const FakeService::Request&) { return FakeService::Response::json(200, answer); });

    RequestOptions options{.authenticated = c.authenticated, .priceDisplay = c.priceDisplay};
    // Tests whether the optional is set, not whether the list has entries: a row with the empty
    // list still sets a body here.
    if (c.bodyKeys) options.body = bodyWith(*c.bodyKeys);
    if (c.bearer) options.bearer = QString::fromUtf8(*c.bearer);
    if (c.idempotencyKey) options.idempotencyKey = QString::fromUtf8(*c.idempotencyKey);
    const QString method = QString::fromUtf8(c.method);
    const QString path = QString::fromUtf8(c.path);
    // The result type is a template argument and can't come from the table, so each record kind
    // needs its own call. One answer serves all three: it has the token of a session and the user
    // and tenant of an identity.
    switch (c.record) {
    case Record::identity:
        EXPECT_EQ(test::runTask(service.request<AccountIdentity>(method, path, std::move(options))).tenant.id,
                  QStringLiteral("t"));
        break;
    case Record::session:
        EXPECT_EQ(test::runTask(service.request<AccountSession>(method, path, std::move(options))).token,
                  QStringLiteral("new-token"));
        break;
    case Record::json:
        EXPECT_NE(test::runTask(service.request<JSONValue>(method, path, std::move(options))).asObject(), nullptr);
        break;
    }

    const auto requests = fake.requests();
    // Must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(requests.size(), 1u);
    const FakeService::Request& sent = requests.front();
    EXPECT_EQ(sent.method, c.method);
    const std::string full = std::string("/api/v1/") + c.path;
    // Splits a row's path the way the fake logs it, without the question mark. For "auth/whoami"
    // nothing is found, so substr(0, npos) keeps the whole "/api/v1/auth/whoami" and the expected
    // query is empty.
    const auto question = full.find('?');
    EXPECT_EQ(sent.path, full.substr(0, question));
    EXPECT_EQ(sent.query, question == std::string::npos ? std::string() : full.substr(question + 1));
    EXPECT_EQ(sent.header("Accept"), "application/json");

    if (c.bearer) {
        EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + *c.bearer);
    } else if (c.authenticated) {
        EXPECT_EQ(sent.header("Authorization"), "Bearer vault-token");
    } else {
        // Counting entries tells a header that was not sent from one sent with an empty value.
        EXPECT_EQ(sent.headers.count("Authorization"), 0u);
    }
    // An explicit bearer must leave the store untouched even when authenticated is true. The three
    // rows below set both, so they expect 0 reads; authenticated alone would expect exactly 1.
    EXPECT_EQ(storage->reads(), c.authenticated && !c.bearer ? 1 : 0);

    if (c.bodyKeys) {
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        const JSONValue body = JSONValue::fromJson(QByteArray::fromStdString(sent.body));
        // Stops the test when the body isn't a JSON object, since the loop below dereferences this
        // pointer.
        ASSERT_NE(body.asObject(), nullptr);
        // Comparing sets ignores key order but still fails on a missing or an additional key. The
        // values are not compared here.
        std::set<QString> keys;
        for (const auto& [key, value] : *body.asObject()) keys.insert(key);
        std::set<QString> expected;
        for (const char* key : *c.bodyKeys) expected.insert(QString::fromUtf8(key));
        EXPECT_EQ(keys, expected);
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
// An empty list, not an absent one: the request must carry a JSON object with no keys. Replacing
// it with std::nullopt in a row would demand an empty body instead.
const Keys none{};
// The key lists of the native start and exchange requests are shared by the browser and e-mail
// rows, so both roads are held to the same bodies.
const Keys start{"codeChallenge", "codeChallengeMethod", "state", "redirectUri"};
const Keys exchange{"requestId", "code", "codeVerifier", "state", "redirectUri"};

// Each row sets authenticated together with an explicit token, so it also proves that the given
// token is preferred to the stored one. The two POST rows send an empty object, the GET row no
// body.
INSTANTIATE_TEST_SUITE_P(Calls, RequestInstances,
                         ::testing::Values(InstanceCase{"confirmSavedAccount", "GET", "auth/whoami", std::nullopt, true,
                                                        "session-token", std::nullopt, false, Record::identity},
                                           InstanceCase{"renewSession", "POST", "auth/native/renew", none, true, "session-token",
                                                        std::nullopt, false, Record::session},
                                           InstanceCase{"endSession", "POST", "auth/logout", none, true, "session-token",
                                                        std::nullopt, false, Record::json}),
                         test::caseName);

// --- The operations themselves ---------------------------------------------

// One request an operation must have sent.
struct Sent {
    // Rows fill these fields by position, so their order matters: inserting one in the middle
    // would shift the values of the rows below.
    std::string line;                                 // "METHOD /path[?query]"
    std::optional<std::string> bearer;                // none: no Authorization header
    std::optional<std::vector<const char*>> bodyKeys; // none: no body
    // This and the next field have defaults so that a row can stop after its body keys; such a row
    // expects no idempotency key and no price display.
    std::optional<std::string> idempotencyKey = std::nullopt;
    bool priceDisplay = false;
};

// Pairs an operation with the requests it must send, in order. All operations share one signature
// so they fit one table; only the export uses the folder and only the browser sign-in uses the
// handshake.
struct OperationCase : test::NamedCase {
    std::function<QCoro::Task<>(const ProductService&, const QString& folder, test::account::HandshakeRecord&)> run;
    std::vector<Sent> sent;
};

class Operations : public ::testing::TestWithParam<OperationCase> {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The login page address holds the fake's port, which is read at run time, so these routes
        // are installed here and not written as constants.
        test::account::installSignInRoutes(fake, handshake,
                                           R"({"methods":["email","google"],"native":{"codeChallengeMethods":["S256"]}})",
                                           "http://127.0.0.1:" + std::to_string(fake.port()) + "/native/login");
        const auto answer = [this](const char* method, const char* path, std::string body) {
            // The body is captured by copy because the route runs long after this helper has
            // returned and its parameter is gone.
            fake.on(method, path, [body](const FakeService::Request&) { return FakeService::Response::json(200, body); });
        };
        answer("GET", "/api/v1/billing/status", R"({"plan":"free","credits":{"balance":5,"monthlyGrant":0}})");
        answer("POST", "/api/v1/billing/checkout", R"({"url":"https://pay.vellora.app/c/x"})");
        answer("POST", "/api/v1/billing/portal", R"({"url":"https://pay.vellora.app/p/x"})");
        answer(
            "GET", "/api/v1/billing/usage",
            R"({"asOf":"x","period":{"start":"2026-12-01T00:00:00Z","end":"2027-01-01T00:00:00Z","timeZone":"UTC","basis":"settled_at"},)"
            R"("credits":{"available":5,"reserved":0,"monthlyGrant":-1},"month":{"spentCredits":0,"talkCredits":0,"recordCredits":0,"otherCredits":0,"settledEntries":0},)"
            R"("pendingEntries":0,"recent":{"items":[]}})");
        answer("GET", "/api/v1/billing/credit-packs",
               R"({"packs":[{"id":"pack-1","credits":100,"amountCents":500,"currency":"usd"}],"requiresPro":true})");
        answer("POST", "/api/v1/billing/credit-packs/checkout",
               R"({"id":"cs_123","url":"https://checkout.pay.vellora.app/c/pay/cs_123","status":"open"})");
        // The id in this path is the one the status operation asks for; a different id would not
        // match this route.
        answer("GET", "/api/v1/billing/checkout/cs_123", R"({"id":"cs_123","status":"complete"})");
        answer("POST", "/api/v1/delete-account", R"({"scheduled":true})");
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeService fake;
    test::account::HandshakeRecord handshake;
    // Takes the same token as the store below, so the export's request for notes carries the
    // credential these routes were given.
    test::FakeNotesRoutes notes{fake, "vault-token", "/api/v1/"};
    test::TempFolder folder;
    std::shared_ptr<test::MemoryStorage> storage = std::make_shared<test::MemoryStorage>(QStringLiteral("vault-token"));
    ProductService service{test::fakeServiceConfiguration(fake), storage};
};

// Each operation, called as the application calls it, sends exactly these
// requests: their lines, credentials, bodies and billing headers.
TEST_P(Operations, SendWhatTheServiceExpects) {
    const OperationCase& c = GetParam();
    // The coroutine runs to its end before the log is read, so the list below holds everything the
    // operation sent.
    test::runTask(c.run(service, folder.path(), handshake));
    const auto requests = fake.requests();
    // Has to end the test when the counts differ, because the loop uses one index for both lists
    // and could read past the end of the expected one.
    ASSERT_EQ(requests.size(), c.sent.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const FakeService::Request& sent = requests[i];
        const Sent& expected = c.sent[i];
        // Adds the expected request line to each failure message, which shows the failing step of
        // an operation that sends several requests.
        SCOPED_TRACE(expected.line);
        // Rebuilds the single line used in the table: method GET, path "/api/v1/billing/usage" and
        // query "limit=20" give "GET /api/v1/billing/usage?limit=20". The question mark is added
        // only for a query that isn't empty.
        EXPECT_EQ(sent.method + " " + sent.path + (sent.query.empty() ? "" : "?" + sent.query), expected.line);
        EXPECT_EQ(sent.header("Accept"), "application/json");
        if (expected.bearer)
            EXPECT_EQ(sent.header("Authorization"), "Bearer " + *expected.bearer);
        else
            EXPECT_EQ(sent.headers.count("Authorization"), 0u);
        if (expected.bodyKeys) {
            EXPECT_EQ(sent.header("Content-Type"), "application/json");
            const QJsonObject body = test::account::bodyOf(sent);
            const QStringList names = body.keys();
            const std::set<QString> keys(names.begin(), names.end());
            std::set<QString> wanted;
            for (const char* key : *expected.bodyKeys) wanted.insert(QString::fromUtf8(key));
            EXPECT_EQ(keys, wanted);
            // A few values are checked wherever their key occurs, since the key sets alone would
            // accept any value. QJsonValue compares the type too, so the string "true" would fail
            // here.
            if (keys.count(QStringLiteral("approve"))) {
                EXPECT_EQ(body.value(QStringLiteral("approve")), QJsonValue(true));
            }
            if (keys.count(QStringLiteral("codeChallengeMethod"))) {
                EXPECT_EQ(body.value(QStringLiteral("codeChallengeMethod")), QJsonValue(QStringLiteral("S256")));
            }
            // The amount is the 500 that the credits operation passes, and it must arrive as a
            // JSON number. The pack row has no such key and skips this.
            if (keys.count(QStringLiteral("credits"))) {
                EXPECT_EQ(body.value(QStringLiteral("credits")), QJsonValue(500));
            }
        } else {
            EXPECT_TRUE(sent.body.empty());
        }
        if (expected.idempotencyKey)
            EXPECT_EQ(sent.header("Idempotency-Key"), *expected.idempotencyKey);
        else
            EXPECT_EQ(sent.headers.count("Idempotency-Key"), 0u);
        // Checked for every request, so a row without the flag, such as the portal's, fails if the
        // header arrives with a value.
        EXPECT_EQ(sent.header("X-Vellora-Price-Display"), expected.priceDisplay ? "1" : "");
    }
}

// The user's browser: it answers its page at once with a code and the state
// the application sent.
class AnsweringBrowser final : public BrowserAuthenticationSessionFactory {
public:
    // Keeps a reference only, so the handshake record must outlive this factory and the pages it
    // makes.
    explicit AnsweringBrowser(test::account::HandshakeRecord& handshake) : m_handshake(handshake) {}

    // Ignores the page address, because the state to send back is read from the handshake record.
    // Each page receives the record, the callback scheme and its completion.
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString& scheme,
                                                       BrowserAuthenticationSession::Completion completion) override {
        return std::make_unique<Page>(m_handshake, scheme, std::move(completion));
    }

private:
    struct Page final : BrowserAuthenticationSession {
        Page(test::account::HandshakeRecord& handshake, QString scheme, Completion done)
            : handshake(handshake), scheme(std::move(scheme)), done(std::move(done)) {}
        // The zero timer fires on a later turn of the event loop, so start() has returned true
        // before the completion is called.
        bool start() override {
            // The answer is dropped with the page.
            QTimer::singleShot(0, &guard, [this] {
                // Builds the callback address when the timer fires, so it takes the state recorded
                // by then. With scheme "app" and state "s1" it is
                // "app:/auth/callback?code=c0de&state=s1".
                done(Report{scheme + QStringLiteral(":/auth/callback?code=c0de&state=")
                                + QString::fromStdString(handshake.currentState()),
                            false,
                            {}});
            });
            return true;
        }
        // Reports at once, without the event loop: no address, and the flag set to true that an
        // answered page leaves false.
        void cancel() override { done(Report{std::nullopt, true, {}}); }

        test::account::HandshakeRecord& handshake;
        QString scheme;
        Completion done;
        // Context object of the timer: Qt drops a pending single shot when its context is
        // destroyed, so the lambda can't run on a page that is gone. As the last member it is also
        // destroyed first, before the completion.
        QObject guard;
    };
    test::account::HandshakeRecord& m_handshake;
};

using Run = std::function<QCoro::Task<>(const ProductService&, const QString&, test::account::HandshakeRecord&)>;

const Run emailCode = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await EmailCodeSignIn::requestCode(service, QStringLiteral("ada@example.com"));
};
// Starts from a ready-made code request, so no login request comes first. This one call must lead
// to five requests: verify, start, approve, exchange and logout.
const Run emailVerify = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await EmailCodeSignIn::verify(service, EmailCodeRequest{QStringLiteral("ada@example.com"), QStringLiteral("code-req"), {}},
                                     QStringLiteral("123456"));
};
const Run status = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingStatus();
};
// The argument picks the destination: true must post to checkout with the price header, false in
// the next operation to the portal without it.
const Run upgrade = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingDestination(true);
};
const Run portal = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingDestination(false);
};
// Asks for a first page and then for one at a cursor. The slash in "c/2" must be escaped, so the
// second query ends in "cursor=c%2F2".
const Run usage = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingUsage();
    co_await service.billingUsage(QStringLiteral("c/2"));
};
const Run packs = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingCreditPacks();
};
// Gives a pack and no amount, while the next operation gives an amount and no pack; the body may
// hold only the key of the one given.
const Run packCheckout = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingCreditCheckout(QStringLiteral("pack-1"), std::nullopt, QString::fromLatin1(operationID));
};
const Run creditsCheckout = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingCreditCheckout(std::nullopt, 500, QString::fromLatin1(operationID));
};
const Run checkoutStatus = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.billingCreditCheckoutStatus(QStringLiteral("cs_123"));
};
const Run deletion = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.requestAccountDeletion();
};
// Writes into the fixture's temporary folder, so the test leaves the file in no shared place.
const Run exportAll = [](const ProductService& service, const QString& folder, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await service.exportNotes(folder + QStringLiteral("/notes.json"));
};

const Run browserSignIn = [](const ProductService& service, const QString&,
                             test::account::HandshakeRecord& handshake) -> QCoro::Task<> {
    // Both locals live in the coroutine frame until the sign-in has finished. The browser comes
    // first because signIn refers to it, and locals are destroyed in reverse order.
    AnsweringBrowser browser(handshake);
    BrowserSignIn signIn(browser);
    co_await signIn.signIn(service);
};
const Run capabilities = [](const ProductService& service, const QString&, test::account::HandshakeRecord&) -> QCoro::Task<> {
    co_await SignInCapabilities::read(service);
};

// Equals the token the fixture puts in the store; rows that name it expect the credential to be
// taken from there.
const std::string stored = "vault-token";

// Each inner list is the full sequence of requests, so an additional, missing or reordered one
// fails. In the e-mail row approve and logout carry "browser-token" rather than the stored token,
// while verify, start and exchange must go out without a credential. Price display is expected for
// status, checkout and the credit pack requests, but not for the portal, usage or checkout status.
INSTANTIATE_TEST_SUITE_P(
    Calls, Operations,
    ::testing::Values(
        OperationCase{"browserSignIn",
                      browserSignIn,
                      {{"GET /api/v1/auth/capabilities", std::nullopt, std::nullopt},
                       {"POST /api/v1/auth/native/start", std::nullopt, start},
                       {"POST /api/v1/auth/native/exchange", std::nullopt, exchange}}},
        OperationCase{"signInCapabilities", capabilities, {{"GET /api/v1/auth/capabilities", std::nullopt, std::nullopt}}},
        OperationCase{"emailRequestCode", emailCode, {{"POST /api/v1/auth/login", std::nullopt, Keys{"email"}}}},
        OperationCase{"emailVerifyApprovesExchangesAndRevokes",
                      emailVerify,
                      {{"POST /api/v1/auth/verify", std::nullopt, Keys{"email", "code", "requestId"}},
                       {"POST /api/v1/auth/native/start", std::nullopt, start},
                       {"POST /api/v1/auth/native/approve", "browser-token", Keys{"requestId", "approve"}},
                       {"POST /api/v1/auth/native/exchange", std::nullopt, exchange},
                       {"POST /api/v1/auth/logout", "browser-token", none}}},
        OperationCase{"billingStatus", status, {{"GET /api/v1/billing/status", stored, std::nullopt, std::nullopt, true}}},
        OperationCase{"upgradeCheckout", upgrade, {{"POST /api/v1/billing/checkout", stored, none, std::nullopt, true}}},
        OperationCase{"billingPortal", portal, {{"POST /api/v1/billing/portal", stored, none}}},
        OperationCase{"usagePages",
                      usage,
                      {{"GET /api/v1/billing/usage?limit=20", stored, std::nullopt},
                       {"GET /api/v1/billing/usage?limit=20&cursor=c%2F2", stored, std::nullopt}}},
        OperationCase{"creditPacks", packs, {{"GET /api/v1/billing/credit-packs", stored, std::nullopt, std::nullopt, true}}},
        OperationCase{"creditCheckoutOfAPack",
                      packCheckout,
                      {{"POST /api/v1/billing/credit-packs/checkout", stored, Keys{"packId"}, operationID, true}}},
        OperationCase{"creditCheckoutOfCredits",
                      creditsCheckout,
                      {{"POST /api/v1/billing/credit-packs/checkout", stored, Keys{"credits"}, operationID, true}}},
        OperationCase{"creditCheckoutStatus", checkoutStatus, {{"GET /api/v1/billing/checkout/cs_123", stored, std::nullopt}}},
        OperationCase{"accountDeletion", deletion, {{"POST /api/v1/delete-account", stored, none}}},
        OperationCase{"export", exportAll, {{"GET /api/v1/notes?limit=100&include_deleted=1", stored, std::nullopt}}}),
    test::caseName);

} // namespace
} // namespace vellora
