/*
 * Drives ProductService against peers on the local machine and checks what goes out on the wire,
 * which error comes back and which log lines are written. The shared fixture joins a fake HTTP
 * service, a token store in memory and a recording log sink. A typical test scripts an answer,
 * runs one call to its end, then compares the error, the recorded requests and the lines.
 * Behaviour below the level of ordinary HTTP answers, such as a closed port, a dropped connection
 * or a body that never ends, comes from peers the tests start themselves.
 */
#include "CloudTestSupport.h"
#include "DroppingServer.h"
#include "FakeCloudRoutes.h"
#include "TestSupport.h"

#include "VelloraCloudIntegration/AccountIdentity.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/Error.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellora {
namespace {

// Table rows print as their names in test output.
using notes::JSONValue;
using test::FakeService;
namespace cloud = test::cloud;

// Expected for transport failures and also for a 200 answer whose body is empty, cut short or of
// the wrong shape. In these cases the error's status is 0, even if the service sent one.
const QString connectSentence = QStringLiteral("Could not connect to Vellora. Check your connection and try again.");

// Collects the deferred deletions of the per-call network managers, so that
// no connection outlives a test and the fake service stops at once.
void releaseConnections() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Member order matters. The service is built from the fake and the storage, so both are declared
// before it and are destroyed after it; the log sink comes first and therefore outlasts them all.
class PipelineTest : public ::testing::Test {
protected:
    // The default locale is global to the process and decides which region a call may send. Fixing
    // it makes the tests independent of the machine they run on.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        // Has to happen here and not in a destructor of the fixture's members, because at this
        // point the fake service is still alive.
        releaseConnections();
    }

    template <typename Response = JSONValue>
    Response call(const char* method, const char* path, RequestOptions options = {}) {
        // Runs the coroutine to its end before returning, so a test can look at the recorded
        // requests straight afterwards. An exception from the request comes out of this call.
        return test::runTask(service.request<Response>(QString::fromUtf8(method), QString::fromUtf8(path), std::move(options)));
    }

    // Turns an expected throw into a value that can be compared. Only CloudError is caught: an
    // exception of another type leaves the method and fails the test by itself.
    template <typename Response = JSONValue>
    CloudError failure(const char* method, const char* path, RequestOptions options = {}) {
        try {
            call<Response>(method, path, std::move(options));
        } catch (const CloudError& error) {
            return error;
        }
        // ADD_FAILURE is used because FAIL returns from the function without a value, which a
        // function returning CloudError cannot do. The empty error lets the caller's comparisons
        // still run.
        ADD_FAILURE() << method << " " << path << " did not fail with a CloudError";
        return CloudError(QString());
    }

    // Waits up to two seconds and then returns whatever has been recorded, which may be fewer or
    // more lines than asked for. Callers therefore assert the exact count before they index into
    // the result.
    std::vector<test::RecordingLogSink::Entry> cloudLines(std::size_t atLeast) {
        test::waitUntil([&] { return log.sink->lines(DiagnosticCategory::cloud).size() >= atLeast; }, std::chrono::seconds(2));
        return log.sink->lines(DiagnosticCategory::cloud);
    }

    test::ScopedRecordingSink log;
    FakeService fake;
    std::shared_ptr<test::MemoryStorage> storage = std::make_shared<test::MemoryStorage>(QStringLiteral("stored-token"));
    ProductService service{test::fakeServiceConfiguration(fake), storage};
};

// --- Classification of answers ---------------------------------------------

struct AnswerCase : test::NamedCase {
    const char* method;
    const char* path;
    // A factory and not a finished response: it is called inside the fake's handler, so the body
    // is built when the request arrives and not when the table is set up.
    std::function<FakeService::Response()> answer;
    QString message;
    // The status the error must carry, which is not always the one that was sent: a 200 answer
    // with an unusable body is expected to give 0.
    qint64 status;
    // For this field and the two after it, the default means that the error must not have the
    // field, so a row that leaves them out still checks them.
    std::optional<QString> code = std::nullopt;
    std::optional<QString> serviceMessage = std::nullopt;
    std::optional<QString> reason = std::nullopt;
};

class PipelineAnswers : public PipelineTest, public ::testing::WithParamInterface<AnswerCase> {};

const QString signInAgain = QStringLiteral("Sign in again to continue.");
const QString requestFailed = QStringLiteral("The request failed. Please try again.");
const QString packsUnavailable = QStringLiteral("Credit purchases are not available right now.");
const QString packsCode = QStringLiteral("credit_packs_unavailable");
const QString packsMessage = QStringLiteral("Credit packs are not sold here.");

// A 409 refusal whose JSON text is exactly `bytes` long.
FakeService::Response conflictOfLength(std::size_t bytes) {
    // Starts from a refusal with an empty message and fills that message until the total fits. The
    // length asked for must be at least that of the template, because the subtraction below is
    // unsigned and would wrap.
    std::string body = cloud::refusalBody("note_conflict", "");
    // The searched text is 11 characters long, so adding 11 lands just inside the empty string.
    // For 16'384 the message becomes 16'384 minus the template's size, the same length that the
    // row for the exact limit expects.
    body.insert(body.find("\"message\":\"") + 11, std::string(bytes - body.size(), 'm'));
    return FakeService::Response::json(409, body);
}

TEST_P(PipelineAnswers, FailWithTheSentenceOfTheirStatus) {
    const AnswerCase& c = GetParam();
    fake.on(c.method, std::string("/api/v1/") + c.path, [answer = c.answer](const FakeService::Request&) { return answer(); });
    RequestOptions options{.authenticated = true};
    // POST rows send an empty JSON object and GET rows send no body.
    if (std::string_view(c.method) == "POST") options.body = JSONValue::Object{};
    const CloudError error = failure(c.method, c.path, std::move(options));
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.serviceMessage(), c.serviceMessage);
    // The row with the reason sold_out expects no reason here: a value the client does not know is
    // dropped, not passed on.
    EXPECT_EQ(error.reason(), c.reason);
    EXPECT_EQ(fake.requestCount(), 1u); // redirects are never followed
}

// Neighbouring rows differ in one condition. The credit purchase sentence needs a 403, a POST, the
// credit pack checkout path and the code credit_packs_unavailable together; with any one changed,
// the result is the plain sign-in sentence without fields. A 409 keeps code and message but never
// a reason. An error body of 16'384 bytes is still read for its fields, while at 16'385 they are
// dropped and only the status and sentence remain. One byte above 1'048'576 turns a success into
// an error with status 0.
INSTANTIATE_TEST_SUITE_P(
    Statuses, PipelineAnswers,
    ::testing::Values(
        AnswerCase{"creditPackRefusal", "POST", "billing/credit-packs/checkout",
                   [] { return cloud::creditPacksUnavailable("unavailable_in_country"); }, packsUnavailable, 403, packsCode,
                   packsMessage, QStringLiteral("unavailable_in_country")},
        AnswerCase{"creditPackRefusalUnknownReason", "POST", "billing/credit-packs/checkout",
                   [] { return cloud::creditPacksUnavailable("sold_out"); }, packsUnavailable, 403, packsCode, packsMessage},
        AnswerCase{"creditPackRefusalWithoutDetails", "POST", "billing/credit-packs/checkout",
                   [] { return cloud::creditPacksUnavailable(); }, packsUnavailable, 403, packsCode, packsMessage},
        AnswerCase{"creditPackOtherCode", "POST", "billing/credit-packs/checkout",
                   [] { return cloud::refusal(403, "forbidden", "No."); }, signInAgain, 403},
        AnswerCase{"creditPackWithoutErrorObject", "POST", "billing/credit-packs/checkout",
                   [] { return FakeService::Response::json(403, "{}"); }, signInAgain, 403},
        AnswerCase{"creditPackBodyNotJson", "POST", "billing/credit-packs/checkout", [] { return cloud::malformed(403); },
                   signInAgain, 403},
        AnswerCase{"creditCodeOnAnotherPath", "POST", "billing/portal", [] { return cloud::creditPacksUnavailable(); },
                   signInAgain, 403},
        AnswerCase{"creditCodeOnAGet", "GET", "billing/credit-packs/checkout", [] { return cloud::creditPacksUnavailable(); },
                   signInAgain, 403},
        AnswerCase{"unauthorized", "GET", "auth/whoami", [] { return cloud::unauthorized(); }, signInAgain, 401},
        AnswerCase{"unauthorizedWithAChallenge", "GET", "auth/whoami",
                   [] {
                       FakeService::Response r = cloud::unauthorized();
                       // Qt's network layer reacts to a Basic challenge by asking the application
                       // for credentials. The outcome must be that of a bare 401, after a single
                       // request.
                       r.headers.emplace("WWW-Authenticate", "Basic realm=\"service\"");
                       return r;
                   },
                   signInAgain, 401},
        AnswerCase{"proxyAuthenticationFromTheService", "GET", "billing/status",
                   [] {
                       FakeService::Response r = cloud::refusal(407, "proxy");
                       // A 407 that comes from the service itself is treated like other unexpected
                       // statuses, not as a request for proxy credentials.
                       r.headers.emplace("Proxy-Authenticate", "Basic realm=\"proxy\"");
                       return r;
                   },
                   requestFailed, 407},
        AnswerCase{"conflictCarriesCodeAndMessage", "POST", "billing/checkout",
                   [] { return cloud::refusal(409, "already_subscribed", "You are subscribed.", "update_required"); },
                   requestFailed, 409, QStringLiteral("already_subscribed"), QStringLiteral("You are subscribed.")},
        AnswerCase{"conflictWithEmptyBody", "POST", "billing/checkout", [] { return FakeService::Response::json(409, ""); },
                   requestFailed, 409},
        AnswerCase{"conflictBodyNotJson", "POST", "billing/checkout", [] { return cloud::malformed(409); }, requestFailed, 409},
        AnswerCase{"conflictOfExactlyTheLimit", "POST", "billing/checkout", [] { return conflictOfLength(16'384); },
                   requestFailed, 409, QStringLiteral("note_conflict"), QString(qsizetype(16'384 - cloud::refusalBody("note_conflict", "").size()), QLatin1Char('m'))},
        AnswerCase{"conflictClosingBeyondTheLimit", "POST", "billing/checkout", [] { return conflictOfLength(16'385); },
                   requestFailed, 409},
        AnswerCase{"tooManyRequests", "GET", "billing/status", [] { return cloud::tooManyRequests(); },
                   QStringLiteral("Too many requests. Please try again shortly."), 429},
        AnswerCase{"notFound", "GET", "billing/status", [] { return cloud::refusal(404, "not_found"); }, requestFailed, 404},
        AnswerCase{"serverError", "GET", "billing/status", [] { return cloud::malformed(500); }, requestFailed, 500},
        AnswerCase{"redirectIsTheAnswer", "GET", "billing/status",
                   [] {
                       FakeService::Response r;
                       // The target lies outside the fake, so following it would not show in the
                       // request count. The expected status of 302 is what shows that the redirect
                       // itself was taken as the answer.
                       r.redirectTo = "http://127.0.0.1:1/elsewhere";
                       return r;
                   },
                   requestFailed, 302},
        AnswerCase{"successBodyOverTheLimit", "GET", "billing/status", [] { return cloud::paddedJson(200, 1'048'577); },
                   QStringLiteral("The service response was too large."), 0},
        AnswerCase{"successBodyEmpty", "GET", "billing/status", [] { return FakeService::Response::json(200, ""); },
                   connectSentence, 0},
        AnswerCase{"successBodyCutShort", "GET", "billing/status",
                   [] {
                       // The JSON is valid as written, so the failure this row expects comes from
                       // the cut and not from the text.
                       FakeService::Response r = FakeService::Response::json(200, "{\"balance\": 1234567890}");
                       r.truncate = true;
                       return r;
                   },
                   connectSentence, 0}),
    test::caseName);

TEST_F(PipelineTest, PermanentRedirectsAreNotFollowedEither) {
    // By the HTTP standard 307 and 308 repeat the method and body at the new address, so following
    // one here would send the account deletion a second time.
    for (const int status : {301, 307, 308}) {
        // The fake keeps counting across the loop, so the count is reset to make the check for one
        // request hold for each status.
        fake.clearRequests();
        fake.respondOnce("POST", "/api/v1/delete-account", [status] {
            FakeService::Response r = FakeService::Response::json(status, "{}");
            // Points back to the same service, so a followed redirect would appear as a second
            // request in the fake.
            r.headers.emplace("Location", "/api/v1/elsewhere");
            return r;
        }());
        const CloudError error = failure("POST", "delete-account", {.body = JSONValue::Object{}, .authenticated = true});
        EXPECT_EQ(error.status(), status);
        EXPECT_EQ(fake.requestCount(), 1u);
    }
}

TEST_F(PipelineTest, SuccessBodyOfExactlyTheLimitIsDecoded) {
    fake.on("GET", "/api/v1/billing/usage", [](const FakeService::Request&) { return cloud::paddedJson(200, 1'048'576); });
    const JSONValue value = call("GET", "billing/usage?limit=20", {.authenticated = true});
    ASSERT_NE(value.asObject(), nullptr);
    // The wrapper {"padding":""} takes 14 characters, which leaves 1'048'562 for the string.
    // Checking its length shows that nothing was cut off at the limit.
    EXPECT_EQ(value.asObject()->at(QStringLiteral("padding")).string()->size(), 1'048'576 - 14);
}

TEST_F(PipelineTest, AnswerIsDecodedAsTheCallersRecord) {
    fake.on("GET", "/api/v1/auth/whoami", [](const FakeService::Request&) {
        // A null user has to decode as an absent one and not as a decoding error, while the tenant
        // is still read in full.
        return FakeService::Response::json(200, R"({"user":null,"tenant":{"id":"t","name":"Home","plan":"free"}})");
    });
    const auto identity = call<AccountIdentity>("GET", "auth/whoami", {.authenticated = true});
    EXPECT_FALSE(identity.user);
    EXPECT_EQ(identity.tenant.plan, QStringLiteral("free"));
}

// --- Log lines -----------------------------------------------------------------

TEST_F(PipelineTest, StatusLinesNameOnlyMethodFirstPathPieceStatusAndTime) {
    fake.on("GET", "/api/v1/billing/usage", [](const FakeService::Request&) { return FakeService::Response::json(200, "{}"); });
    fake.on("GET", "/api/v1/billing/missing", [](const FakeService::Request&) { return cloud::refusal(404, "x"); });
    // The query holds a value that must stay out of the log. Of the whole path only billing, the
    // piece before the first slash, may appear.
    call("GET", "billing/usage?limit=20&cursor=secret-cursor", {.authenticated = true});
    failure("GET", "billing/missing", {.authenticated = true});

    const auto lines = cloudLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, DiagnosticLevel::info);
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("Cloud GET billing: status=200 ms="))) << lines[0].text.toStdString();
    // A refused status is logged once, at error level. It adds no transport line, as the exact
    // count of two lines for two calls shows.
    EXPECT_EQ(lines[1].level, DiagnosticLevel::error);
    EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("Cloud GET billing: status=404 ms="))) << lines[1].text.toStdString();
    for (const auto& line : lines) {
        EXPECT_FALSE(line.text.contains(QStringLiteral("secret-cursor")));
        EXPECT_FALSE(line.text.contains(QStringLiteral("stored-token")));
    }
}

TEST_F(PipelineTest, UndecodableAnswerLogsItsStatusThenATransportLine) {
    fake.on("POST", "/api/v1/auth/native/approve",
            [](const FakeService::Request&) { return FakeService::Response::json(200, R"({"callbackUrl":5})"); });
    // The body is valid JSON but does not have the shape of an AccountIdentity, so the exchange
    // succeeds and only the decoding fails.
    const CloudError error = failure<AccountIdentity>("POST", "auth/native/approve",
                                                      {.body = JSONValue::Object{}, .bearer = QStringLiteral("browser")});
    EXPECT_EQ(error.message(), connectSentence);
    EXPECT_EQ(error.status(), 0);
    const auto lines = cloudLines(2);
    ASSERT_EQ(lines.size(), 2u);
    // The status line is written before the body is decoded, so it reports an ordinary 200 at info
    // level although the call goes on to fail.
    EXPECT_EQ(lines[0].level, DiagnosticLevel::info);
    EXPECT_EQ(lines[1].level, DiagnosticLevel::error);
    EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("Cloud POST auth transport failed after ")))
        << lines[1].text.toStdString();
    EXPECT_TRUE(lines[1].text.contains(QStringLiteral("DecodingError"))) << lines[1].text.toStdString();
}

TEST_F(PipelineTest, UnreachableServiceFailsWithTheConnectSentence) {
    // Listening makes the system choose a free port, and closing again leaves a number on which
    // nothing answers. This avoids a fixed port that might be in use on some machine.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ProductService unreachable{ServiceConfiguration(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port),
                                                    ServiceConfiguration::developmentBundleID, true),
                               storage};
    try {
        test::runTask(unreachable.request<JSONValue>(QStringLiteral("GET"), QStringLiteral("auth/capabilities")));
        FAIL() << "reached a closed port";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), connectSentence);
        EXPECT_EQ(error.status(), 0);
    }
    const auto lines = cloudLines(1);
    // No answer arrived, so there is no status line before the transport line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, DiagnosticLevel::error);
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("Cloud GET auth transport failed after ")))
        << lines[0].text.toStdString();
    // The parentheses hold Qt's error type and number; 1 is QNetworkReply's
    // ConnectionRefusedError.
    EXPECT_TRUE(lines[0].text.contains(QStringLiteral("(QNetworkReply:1)"))) << lines[0].text.toStdString();
}

// A peer that answers, but not in HTTP: no status to log and no transport
// failure either.
TEST_F(PipelineTest, AnAnswerThatIsNotHttpIsAnInvalidResponseAndUnlogged) {
    // The peer does reply, but the reply has no HTTP status line. The result is a sentence of its
    // own and not the one for a failed connection.
    test::DroppingServer server("SSH-2.0-OpenSSH_9.2\r\n");
    const ProductService other(test::fakeServiceConfiguration(server), storage);
    try {
        test::runTask(other.request<JSONValue>(QStringLiteral("GET"), QStringLiteral("auth/capabilities")));
        FAIL() << "an answer that is not HTTP was accepted";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The service returned an invalid response."));
        EXPECT_EQ(error.status(), 0);
        EXPECT_FALSE(error.code());
    }
    // The absence of a line cannot be waited for, so the event loop runs for a short while to give
    // a late one time to arrive before the log is checked.
    test::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(log.sink->lines(DiagnosticCategory::cloud).empty());
    EXPECT_EQ(server.requestCount(), 1u);
}

// --- Arguments checked before anything is sent -----------------------------------

struct RefusedCase : test::NamedCase {
    const char* path;
    // Copied into the call, not moved, because the test parameter is const and belongs to the
    // table.
    RequestOptions options;
    QString message;
    qint64 status;
};

class PipelineRefusals : public PipelineTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PipelineRefusals, SendNothing) {
    const RefusedCase& c = GetParam();
    // With an empty store, an authenticated row could also fail for lack of a token. Rows that
    // still expect the path or key sentence thus prove that these checks come before the token is
    // looked up.
    storage->clear();
    const CloudError error = failure("POST", c.path, c.options);
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.status(), c.status);
    EXPECT_FALSE(error.code());
    EXPECT_EQ(fake.requestCount(), 0u);
}

const QString invalidRequest = QStringLiteral("Invalid service request.");
const QString invalidKey = QStringLiteral("Invalid billing request identifier.");
// Used when there is no token that could be sent; the 401 is then set by the client without any
// exchange. The similar signInAgain is for a credential that the service itself turned down.
const QString signIn = QStringLiteral("Sign in to continue.");

// Two dots in a row are refused anywhere in the reference, even inside a query value such as a..b.
// The misgrouped key has the usual 32 digits and four hyphens, but in groups of 7-4-4-4-13 instead
// of 8-4-4-4-12, so a check of length or characters alone would let it through. Bearers that are
// blank or contain a space or line break end like a signed-out call.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PipelineRefusals,
    ::testing::Values(
        RefusedCase{"leadingSlash", "/auth/whoami", {.authenticated = true}, invalidRequest, 0},
        RefusedCase{"dotDotSegment", "auth/../admin", {.authenticated = true}, invalidRequest, 0},
        RefusedCase{"dotsInsideASegment", "billing/usage?cursor=a..b", {.authenticated = true}, invalidRequest, 0},
        RefusedCase{
            "ownSchemeAndHost", "https://elsewhere.example/api/v1/auth/whoami", {.authenticated = true}, invalidRequest, 0},
        RefusedCase{"notAUrlReference", "auth/who ami", {.authenticated = true}, invalidRequest, 0},
        RefusedCase{"keyWithoutHyphens",
                    "billing/credit-packs/checkout",
                    {.authenticated = true, .idempotencyKey = QStringLiteral("0123456789abcdef0123456789abcdef")},
                    invalidKey,
                    0},
        RefusedCase{"keyMisgrouped",
                    "billing/credit-packs/checkout",
                    {.authenticated = true, .idempotencyKey = QStringLiteral("0123456-89ab-cdef-0123-456789abcdef0")},
                    invalidKey,
                    0},
        RefusedCase{"signedOut", "delete-account", {.body = JSONValue::Object{}, .authenticated = true}, signIn, 401},
        RefusedCase{"blankBearer", "auth/logout", {.authenticated = true, .bearer = QStringLiteral("  ")}, signIn, 401},
        RefusedCase{"bearerWithASpace", "auth/logout", {.bearer = QStringLiteral("tok en")}, signIn, 401},
        RefusedCase{"bearerWithLineBreak", "auth/logout", {.bearer = QStringLiteral("abc\r\nX-Evil: 1")}, signIn, 401}),
    test::caseName);

TEST_F(PipelineTest, BodyThatCannotBeEncodedFailsWithTheEncodersErrorBeforeTheToken) {
    // Both faults are present at once, no token and a body that cannot be encoded. Getting the
    // encoder's error instead of a 401 fixes the order of the two steps.
    storage->clear();
    RequestOptions options{.body =
                               JSONValue::Object{{QStringLiteral("credits"), JSONValue(std::numeric_limits<double>::infinity())}},
                           .authenticated = true};
    // Infinity has no form in JSON. The encoder's exception reaches the caller unwrapped, which is
    // why this uses call() and not failure(), which catches CloudError only.
    EXPECT_THROW(call("POST", "billing/credit-packs/checkout", std::move(options)), notes::JSONError);
    EXPECT_EQ(fake.requestCount(), 0u);
}

// --- What is sent ------------------------------------------------------------------

class PipelineRequests : public PipelineTest {
protected:
    void SetUp() override {
        // The base version must run too, since it sets the locale the price header tests rely on.
        PipelineTest::SetUp();
        fake.on("GET", ".*", [](const FakeService::Request&) { return FakeService::Response::json(200, "{}"); });
        fake.on("POST", ".*", [](const FakeService::Request&) { return FakeService::Response::json(200, "{}"); });
    }
    // Returns the one request made since the last clearRequests(), so a test with two calls must
    // clear in between. If nothing was sent, the check fails and an empty request is returned,
    // because back() on an empty list is undefined.
    FakeService::Request sent() {
        const auto requests = fake.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? FakeService::Request{} : requests.back();
    }
};

TEST_F(PipelineRequests, QueryStaysInTheUrl) {
    call("GET", "billing/usage?limit=20&cursor=c%2B1", {.authenticated = true});
    const auto request = sent();
    EXPECT_EQ(request.path, "/api/v1/billing/usage");
    // The escape must arrive unchanged: if %2B were decoded to a plus sign on the way, the service
    // would receive a different cursor.
    EXPECT_EQ(request.query, "limit=20&cursor=c%2B1");
}

TEST_F(PipelineRequests, IdempotencyKeyIsSentAsGivenAndOnlyWhenGiven) {
    call("POST", "billing/credit-packs/checkout",
         {.body = JSONValue::Object{},
          .authenticated = true,
          .idempotencyKey = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")});
    // Upper-case digits are accepted and must not be turned into lower case, since the service
    // would then see another key.
    EXPECT_EQ(sent().header("Idempotency-Key"), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    fake.clearRequests();
    call("POST", "billing/portal", {.body = JSONValue::Object{}, .authenticated = true});
    EXPECT_EQ(sent().headers.count("Idempotency-Key"), 0u);
}

TEST_F(PipelineRequests, EmptyObjectIsABodyAndNoBodySendsNoContentType) {
    // An empty object counts as a body and is sent as the two bytes {}. It is not treated like
    // options without a body.
    call("POST", "auth/logout", {.body = JSONValue::Object{}, .bearer = QStringLiteral("t")});
    auto request = sent();
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    fake.clearRequests();
    call("GET", "auth/capabilities");
    request = sent();
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(request.headers.count("Content-Type"), 0u);
    EXPECT_EQ(request.header("Accept"), "application/json");
}

TEST_F(PipelineRequests, GivenBearerWinsWithoutReadingTheStore) {
    call("GET", "auth/whoami", {.authenticated = true, .bearer = QStringLiteral("given-token")});
    EXPECT_EQ(sent().header("Authorization"), "Bearer given-token");
    // Checks more than the header: even a read whose result was then ignored would be counted by
    // the store.
    EXPECT_EQ(storage->reads(), 0);
}

TEST_F(PipelineRequests, StoredTokenOnlyForAuthenticatedCalls) {
    call("GET", "billing/status", {.authenticated = true});
    EXPECT_EQ(sent().header("Authorization"), "Bearer stored-token");
    fake.clearRequests();
    // The store still holds a token here, so it is the authenticated flag alone that keeps the
    // header out.
    call("GET", "auth/capabilities");
    EXPECT_EQ(sent().headers.count("Authorization"), 0u);
}

struct RegionCase : test::NamedCase {
    QLocale locale;
    const char* region; // nullptr: no region header
};

class PipelineRegions : public PipelineRequests, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(PipelineRegions, PriceDisplaySendsTheRegionOnlyWhenItIsTwoLetters) {
    // Replaces the German default from SetUp for this test; the fixture's TearDown resets it
    // afterwards.
    QLocale::setDefault(GetParam().locale);
    call("GET", "billing/status", {.authenticated = true, .priceDisplay = true});
    const auto request = sent();
    // Sent in all rows: a locale without a usable region drops the region header but not the
    // request for price display.
    EXPECT_EQ(request.header("X-Vellora-Price-Display"), "1");
    if (GetParam().region) {
        EXPECT_EQ(request.header("X-Vellora-Region"), GetParam().region);
    } else {
        EXPECT_EQ(request.headers.count("X-Vellora-Region"), 0u);
    }
}

// Qt writes the World territory as 001, which is an area code and not two letters, and the C
// locale has no territory. Both must lead to no header instead of an empty or numeric one.
INSTANTIATE_TEST_SUITE_P(Locales, PipelineRegions,
                         ::testing::Values(RegionCase{"germany", QLocale(QLocale::German, QLocale::Germany), "DE"},
                                           RegionCase{"numericArea", QLocale(QLocale::English, QLocale::World), nullptr},
                                           RegionCase{"noRegion", QLocale::c(), nullptr}),
                         test::caseName);

TEST_F(PipelineRequests, NoPriceHeadersWithoutPriceDisplay) {
    // The locale is still German, so a region would be available; only the unset priceDisplay flag
    // keeps both headers out.
    call("GET", "billing/status", {.authenticated = true});
    const auto request = sent();
    EXPECT_EQ(request.headers.count("X-Vellora-Price-Display"), 0u);
    EXPECT_EQ(request.headers.count("X-Vellora-Region"), 0u);
}

// --- Raw exchanges: header order and a body that never ends --------------------

// A peer on 127.0.0.1 that keeps the raw text of one request and answers
// with a fixed prefix, leaving the connection open.
class RawPeer : public QObject {
public:
    explicit RawPeer(QByteArray answer) : m_answer(std::move(answer)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The socket is a child of m_server and is destroyed with it, so nothing deletes it
            // here.
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // The request may arrive in several pieces, so they are gathered before the search
                // for the blank line that ends the head.
                m_request += socket->readAll();
                // The flag keeps the answer to a single one: body bytes that arrive later trigger
                // this handler again, and the blank line is still in the gathered text.
                if (!m_answered && m_request.contains("\r\n\r\n")) {
                    m_answered = true;
                    socket->write(m_answer);
                    socket->flush();
                    if (onAnswered) onAnswered();
                }
            });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(m_server.serverPort()); }
    // Meaningful only once a request has arrived. Names keep the order and spelling they had on
    // the wire.
    QList<QByteArray> headerNames() const {
        QList<QByteArray> names;
        const QList<QByteArray> lines = m_request.left(m_request.indexOf("\r\n\r\n")).split('\n');
        // Starts at 1 to skip the request line. A line such as "Accept: application/json" is cut
        // at its colon and gives Accept.
        for (qsizetype i = 1; i < lines.size(); ++i) names.append(lines[i].left(lines[i].indexOf(':')).trimmed());
        return names;
    }
    // Optional hook, called right after the answer is flushed; it has to be set before the request
    // is started.
    std::function<void()> onAnswered;

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
    bool m_answered = false;
};

TEST_F(PipelineTest, HeadersGoOutInTheirOrder) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The peer never closes the connection, so Content-Length is what tells the client that the
    // two bytes of {} are the whole body.
    RawPeer peer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    ProductService raw{ServiceConfiguration(peer.base(), ServiceConfiguration::developmentBundleID, true), storage};
    test::runTask(raw.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("billing/credit-packs/checkout"),
                                         {.body = JSONValue::Object{{QStringLiteral("packId"), JSONValue(QStringLiteral("p"))}},
                                          .authenticated = true,
                                          .idempotencyKey = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                                          .priceDisplay = true}));
    // Qt adds headers of its own, such as Host, whose place is of no interest. They are filtered
    // out, and the rest is compared as a list, so a lost, repeated or moved header fails the test.
    QList<QByteArray> ours;
    for (const QByteArray& name : peer.headerNames())
        if (QList<QByteArray>{"Idempotency-Key", "Accept", "X-Vellora-Price-Display", "X-Vellora-Region", "Content-Type",
                              "Authorization"}
                .contains(name))
            ours.append(name);
    EXPECT_EQ(ours, (QList<QByteArray>{"Idempotency-Key", "Accept", "X-Vellora-Price-Display", "X-Vellora-Region", "Content-Type",
                                       "Authorization"}));
}

TEST_F(PipelineTest, StoppingWhileTheBodyArrivesIsACancellationNotAFailure) {
    // Announces 100000 bytes but sends only the first few, so the body cannot complete and the
    // stop request is what ends the call.
    RawPeer peer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{\"partial\": \"");
    ProductService raw{ServiceConfiguration(peer.base(), ServiceConfiguration::developmentBundleID, true), storage};
    std::stop_source stop;
    // The delay of 50 ms after the answer is written lets the client take in the head first, so
    // the stop falls into the body phase. The status line checked below depends on that.
    peer.onAnswered = [&stop] { QTimer::singleShot(50, [&stop] { stop.request_stop(); }); };
    EXPECT_THROW(test::runTask(raw.request<JSONValue>(QStringLiteral("GET"), QStringLiteral("billing/status"),
                                                      {.authenticated = true, .stop = stop.get_token()})),
                 CancelledError);
    const auto lines = cloudLines(1);
    ASSERT_EQ(lines.size(), 1u); // the status line, and no transport line
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("Cloud GET billing: status=200")));
}

// A connection that closes after the service read the request, before any
// answer byte: Qt's HTTP layer would send the request again on a new
// connection; the call is one request and ends as the connect failure.
// A refusal of the credential is judged at its head: a body that stalls or
// never ends is not waited for.
TEST(PipelineRefusedCredential, EndsAtTheHeadWhateverTheBody) {
    // Applies to calls like this one, where the status alone decides. The credit pack checkout
    // differs, as its 403 body has to be read to find the code.
    for (const int status : {401, 403}) {
        SCOPED_TRACE(status);
        // The head promises 5000 bytes and only the five of {"e": follow, so a client that waited
        // for the rest would be held up.
        test::DroppingServer server("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 5000\r\n\r\n{\"e\":");
        const ProductService service(test::fakeServiceConfiguration(server),
                                     std::make_shared<test::MemoryStorage>(QStringLiteral("stored-token")));
        QElapsedTimer clock;
        clock.start();
        try {
            test::runTask(service.billingStatus());
            ADD_FAILURE() << "the call did not fail";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.message(), signInAgain);
            EXPECT_EQ(error.status(), status);
        }
        // Well before the exchange's own deadline.
        EXPECT_LT(clock.elapsed(), 10'000);
    }
    FakeService fake;
    FakeService::Response huge;
    huge.status = 401;
    // The opposite of a stalled body: far more data than the limit for a success. The credential
    // sentence must still come back, not the one about a response that is too large.
    huge.oversizeBytes = 400'000'000;
    fake.respondOnce("GET", "/api/v1/billing/status", huge);
    const ProductService service(test::fakeServiceConfiguration(fake),
                                 std::make_shared<test::MemoryStorage>(QStringLiteral("stored-token")));
    try {
        test::runTask(service.billingStatus());
        ADD_FAILURE() << "the call did not fail";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), signInAgain);
    }
}

TEST(PipelineDroppedConnection, EveryCallIsOneRequestOnTheWire) {
    struct Call {
        const char* name;
        const char* requestLine;
        // Takes the service as a parameter because each call gets a new server and with it a new
        // service.
        std::function<QCoro::Task<>(const ProductService&)> run;
    };
    // Captured by a coroutine lambda below. Captures live in the lambda object and not in the
    // coroutine's frame, so the list of calls has to outlive each run, as it does here.
    const QString operation = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const std::vector<Call> calls{
        {"deletion", "POST /api/v1/delete-account ",
         [](const ProductService& service) -> QCoro::Task<> { co_await service.requestAccountDeletion(); }},
        {"creditCheckout", "POST /api/v1/billing/credit-packs/checkout ",
         [operation](const ProductService& service) -> QCoro::Task<> {
             co_await service.billingCreditCheckout(std::nullopt, 500, operation);
         }},
        {"verify", "POST /api/v1/auth/verify ",
         [](const ProductService& service) -> QCoro::Task<> {
             // A local of the coroutine, so it stays alive in its frame until the awaited request
             // has finished.
             RequestOptions options;
             options.body = JSONValue::Object{{QStringLiteral("email"), JSONValue(QStringLiteral("a@example.com"))},
                                              {QStringLiteral("code"), JSONValue(QStringLiteral("123456"))}};
             co_await service.request<JSONValue>(QStringLiteral("POST"), QStringLiteral("auth/verify"), options);
         }},
        {"status", "GET /api/v1/billing/status ",
         [](const ProductService& service) -> QCoro::Task<> { co_await service.billingStatus(); }},
    };
    // The list mixes POST calls with a GET, which HTTP clients commonly repeat by themselves
    // because it changes nothing; it too must go out only once.
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Started without an answer text, and new for each call so that the count begins at zero.
        test::DroppingServer server;
        const ProductService service(test::fakeServiceConfiguration(server),
                                     std::make_shared<test::MemoryStorage>(QStringLiteral("stored-token")));
        try {
            test::runTask(call.run(service));
            ADD_FAILURE() << "the call did not fail";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.message(), connectSentence);
        }
        releaseConnections();
        // A resend would reach the server within this wait.
        test::waitUntil([&] { return server.requestCount() > 1; }, std::chrono::milliseconds(500));
        // The wait above ends early only if a second request shows up, so a passing call uses the
        // full 500 ms. ASSERT is needed because front() below requires at least one entry.
        ASSERT_EQ(server.requestCount(), 1u);
        // rfind with position 0 tests whether the text starts with the expected line. The space at
        // the end of each expected line closes the path, so /api/v1/auth/verify followed by more
        // characters would not match.
        EXPECT_EQ(server.requests().front().rfind(call.requestLine, 0), 0u) << server.requests().front();
    }
}

} // namespace
} // namespace vellora
