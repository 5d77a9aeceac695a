/*
 * Runs vellora::http::exchange to its end against small test servers and checks both what the
 * caller gets back and what reached the server. FakeService answers by method and path,
 * DroppingServer sends a fixed run of raw bytes or nothing, and AbruptTlsHost behind ConnectProxy
 * gives the tunnelled TLS case. Requests to the two plain servers start in get(), are adjusted by
 * the test and are awaited through runTask. Where a failure is expected, failureOf() reduces it to
 * an ExchangeError kind. The parameterised suites hold one rule each and keep the variants in
 * their tables.
 */
#include "VelloraSupport/Error.h"
#include "VelloraSupport/HttpExchange.h"
#include "AbruptTlsHost.h"
#include "ConnectProxy.h"
#include "DroppingServer.h"
#include "FakeService.h"
#include "TestCases.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace std::chrono_literals;
using vellora::http::ExchangeError;
using vellora::test::DroppingServer;
using vellora::test::FakeService;
using vellora::test::runTask;

namespace {

// The path is given without a leading slash and resolved against the base, so "start" reaches the
// service as "/start", the form under which handlers are registered. The method stays at the
// default of Request, which the GET handlers rely on.
vellora::http::Request get(const QUrl& base, const QString& path) {
    vellora::http::Request request;
    request.url = base.resolved(QUrl(path)).toString();
    return request;
}

// The kind of ExchangeError the exchange ended with; fails the test for any other ending.
ExchangeError::Kind failureOf(vellora::http::Request request, qint64 cap = 1024) {
    // An exception that is no ExchangeError is not caught here; it leaves the helper and fails the
    // calling test in GoogleTest.
    try {
        runTask(vellora::http::exchange(std::move(request), cap));
    } catch (const ExchangeError& error) {
        return error.kind();
    }
    // The recorded failure has already decided the test, so the value returned after it only
    // completes the function and cannot make a caller that expects connectFailed pass.
    ADD_FAILURE() << "the exchange did not fail";
    return ExchangeError::Kind::connectFailed;
}

struct DropCase {
    const char* method;
    // No value means a request without a body; an empty array means a body that is present with
    // zero bytes. The two are separate cases.
    std::optional<QByteArray> body;
};

class HttpExchangeDrop : public ::testing::TestWithParam<DropCase> {};

// Qt's HTTP layer resends a request whose connection closed before any
// answer byte; the exchange is one request on the wire and fails.
TEST_P(HttpExchangeDrop, AConnectionClosedBeforeTheAnswerFailsAfterOneRequest) {
    DroppingServer server;
    auto request = get(server.baseUrl(), QStringLiteral("api/v1/notes"));
    request.method = GetParam().method;
    request.body = GetParam().body;
    EXPECT_EQ(failureOf(request), ExchangeError::Kind::connectFailed);
    // Give a resend the time to reach the server before counting.
    vellora::test::waitUntil([&] { return server.requestCount() > 1; }, 500ms);
    // Stops the test here on a wrong count, because front() below needs a recorded request.
    ASSERT_EQ(server.requestCount(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this holds only if
    // the recorded request begins with the method.
    EXPECT_EQ(server.requests().front().rfind(GetParam().method, 0), 0u);
}

// The two POST rows differ only in whether the body has content, and the 70,000 bytes of the PUT
// row add a long upload to the same rule.
INSTANTIATE_TEST_SUITE_P(Methods, HttpExchangeDrop,
                         ::testing::Values(DropCase{"GET", std::nullopt}, DropCase{"DELETE", std::nullopt},
                                           DropCase{"POST", QByteArray(R"({"title":"x"})")}, DropCase{"POST", QByteArray()},
                                           DropCase{"PUT", QByteArray(70'000, 'a')}));

// Following the redirect would show as a second request, so the final count is the real proof; the
// status and the Location value show that the caller gets the redirect itself.
TEST(HttpExchange, ARedirectIsTheAnswerAndItsTargetIsNeverRequested) {
    FakeService service;
    FakeService::Response moved;
    moved.redirectTo = "/elsewhere";
    moved.headers.emplace("X-Trace-ID", "abc");
    service.respondOnce("GET", "/start", moved);
    const auto response = runTask(vellora::http::exchange(get(service.baseUrl(), QStringLiteral("start")), 1024));
    EXPECT_EQ(response.head.status, 302);
    EXPECT_EQ(response.head.header("location"), QByteArray("/elsewhere"));
    EXPECT_EQ(response.head.header("x-trace-id"), QByteArray("abc"));
    // Received names are kept in lower case and the lookup does not fold its argument: the header
    // sent as X-Trace-ID is found as x-trace-id, while the spelling on the wire finds nothing.
    EXPECT_EQ(response.head.header("X-Trace-ID"), std::nullopt);
    ASSERT_EQ(service.requestCount(), 1u);
}

// A 401 is an ordinary answer here, with its status and body handed over, not an exception.
TEST(HttpExchange, SendsTheRequestAsGivenWithoutCookiesOrCredentials) {
    FakeService service;
    FakeService::Response answer = FakeService::Response::json(401, R"({"e":1})");
    answer.headers.emplace("WWW-Authenticate", "Basic realm=\"x\"");
    answer.headers.emplace("Set-Cookie", "session=1");
    service.on("POST", "/echo", [answer](const FakeService::Request&) { return answer; });
    auto request = get(service.baseUrl(), QStringLiteral("echo"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"X-Vellora-Thing", "1"}};
    request.body = QByteArray("{}");
    // The second round matters: only after the first answer has set a cookie and asked for a
    // password could a stored cookie or a login attempt appear in a request. A login retry inside
    // one round would also raise the count above two.
    for (int i = 0; i < 2; ++i) {
        const auto response = runTask(vellora::http::exchange(request, 1024));
        EXPECT_EQ(response.head.status, 401);
        EXPECT_EQ(response.body, QByteArray(R"({"e":1})"));
    }
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& one : sent) {
        EXPECT_EQ(one.body, "{}");
        EXPECT_EQ(one.header("X-Vellora-Thing"), "1");
        EXPECT_EQ(one.header("Cookie"), "");
        EXPECT_EQ(one.header("Authorization"), "");
    }
}

struct CapCase {
    const char* name;
    std::size_t bodyBytes;
    bool declared; // with Content-Length (else chunked)
    bool fits;
};

class HttpExchangeCap : public ::testing::TestWithParam<CapCase> {};

// The cap is inclusive: with 100,000 allowed, a body of exactly 100,000 bytes is returned whole
// and one of 100,001 ends as tooLarge. A declared length gives the size away in the head, while a
// chunked body shows it only as the bytes are counted, and both ways must agree.
TEST_P(HttpExchangeCap, TheBodyCapHoldsWithAndWithoutADeclaredLength) {
    constexpr qint64 cap = 100'000;
    const CapCase& c = GetParam();
    FakeService service;
    FakeService::Response answer;
    answer.body = std::string(c.bodyBytes, 'x');
    answer.chunked = !c.declared;
    service.respondOnce("GET", "/body", answer);
    const auto request = get(service.baseUrl(), QStringLiteral("body"));
    if (c.fits) {
        EXPECT_EQ(runTask(vellora::http::exchange(request, cap)).body.size(), static_cast<qsizetype>(c.bodyBytes));
    } else {
        EXPECT_EQ(failureOf(request, cap), ExchangeError::Kind::tooLarge);
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, HttpExchangeCap,
                         ::testing::Values(CapCase{"CapWithLength", 100'000, true, true},
                                           CapCase{"OverWithLength", 100'001, true, false},
                                           CapCase{"CapChunked", 100'000, false, true},
                                           CapCase{"OverChunked", 100'001, false, false}, CapCase{"Empty", 0, true, true}),
                         vellora::test::caseName);

// The first callback of the Reader judges the head. Returning no number ends the exchange
// normally, with the head as its result, so a refused body costs no reading even when it is
// 50,000,000 bytes long.
TEST(HttpExchange, TheHeadJudgeCanEndTheExchangeWithTheBodyUnread) {
    FakeService service;
    FakeService::Response huge;
    huge.status = 401;
    huge.oversizeBytes = 50'000'000;
    service.respondOnce("GET", "/huge", huge);
    qint64 read = 0;
    const auto head =
        runTask(vellora::http::exchange(get(service.baseUrl(), QStringLiteral("huge")),
                                        vellora::http::Reader{[](const vellora::http::Head&) { return std::optional<qint64>(); },
                                                              [&read](QByteArrayView piece) {
                                                                  // Counts what is handed to the body callback; the
                                                                  // sum must still be 0 at the end.
                                                                  read += piece.size();
                                                                  return true;
                                                              }}));
    EXPECT_EQ(head.status, 401);
    EXPECT_EQ(read, 0);
}

class HttpExchangeStalledBody : public ::testing::TestWithParam<int> {};

// The head is judged when it arrives, whatever the status: a password
// challenge (401, 407) is not held back until its body is complete.
TEST_P(HttpExchangeStalledBody, TheHeadIsJudgedBeforeAStalledBody) {
    const int status = GetParam();
    // The answer declares 100,000 bytes but carries only the five of {"e": after its head, so code
    // that waits for the whole body gets stuck.
    DroppingServer server("HTTP/1.1 " + std::to_string(status)
                          + " X\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 100000\r\n\r\n{\"e\":");
    auto request = get(server.baseUrl(), QStringLiteral("stalled"));
    // Kept well above the 10 seconds checked at the end, so a head that was held back cannot slip
    // under that bound.
    request.timeout = 30s;
    std::optional<int> judged;
    QElapsedTimer clock;
    clock.start();
    const auto head = runTask(vellora::http::exchange(request, vellora::http::Reader{[&judged](const vellora::http::Head& head) {
                                                                                         judged = head.status;
                                                                                         return std::optional<qint64>();
                                                                                     },
                                                                                     [](QByteArrayView) { return true; }}));
    EXPECT_EQ(head.status, status);
    EXPECT_EQ(judged, status);
    EXPECT_EQ(head.header("www-authenticate"), QByteArray("Basic realm=\"x\""));
    EXPECT_LT(clock.elapsed(), 10'000);
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpExchangeStalledBody, ::testing::Values(200, 401, 403, 407));

struct MalformedCase {
    const char* name;
    std::string answer;
    // Rows that name no kind expect connectFailed.
    ExchangeError::Kind kind = ExchangeError::Kind::connectFailed;
};

class HttpExchangeMalformed : public ::testing::TestWithParam<MalformedCase> {};

// An answer that breaks HTTP/1.1 or the head's limits ends the exchange as a
// failed connection, never as a status or a body; one that is not HTTP at
// all says so as soon as its first bytes arrive, the connection still open.
TEST_P(HttpExchangeMalformed, IsAFailureOfItsKind) {
    DroppingServer server(GetParam().answer);
    auto request = get(server.baseUrl(), QStringLiteral("bad"));
    // If the exchange merely waited on a bad answer, it would run into this limit and end as
    // timedOut, a kind that no row expects.
    request.timeout = 30s;
    // The cap lies far above the longest answer in the table, so tooLarge cannot hide the failure
    // under test.
    EXPECT_EQ(failureOf(request, 1'000'000), GetParam().kind);
}

// The check for HTTP applies again after an interim answer, as the row with 100 Continue shows.
// The HeadTooLong row never ends its header line, so the limit must act on a head that is still
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpExchangeMalformed,
    ::testing::Values(MalformedCase{"NotHttp", "SSH-2.0-x\r\n", ExchangeError::Kind::notHttp},
                      MalformedCase{"NotHttpAfterAnInterimAnswer", "HTTP/1.1 100 Continue\r\n\r\n<html>",
                                    ExchangeError::Kind::notHttp},
                      MalformedCase{"HttpTwo", "HTTP/2 200\r\n\r\n"},
                      MalformedCase{"FourDigitStatus", "HTTP/1.1 2000 OK\r\n\r\n"},
                      MalformedCase{"FoldedHeader", "HTTP/1.1 200 OK\r\nX-A: 1\r\n  2\r\nContent-Length: 0\r\n\r\n"},
                      MalformedCase{"HeaderWithoutName", "HTTP/1.1 200 OK\r\n: 1\r\nContent-Length: 0\r\n\r\n"},
                      MalformedCase{"TwoLengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
                      MalformedCase{"LengthNotANumber", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"},
                      MalformedCase{"ChunkSizeNotHex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
                      MalformedCase{"HeadTooLong", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(70'000, 'a')},
                      MalformedCase{"TooManyHeaders",
                                    [] {
                                        std::string answer = "HTTP/1.1 200 OK\r\n";
                                        // Gives X-0 to X-100, which is 101 headers in only 900
                                        // bytes, so it is their number and not the length of the
                                        // head that has to be refused.
                                        for (int i = 0; i < 101; ++i) answer += "X-" + std::to_string(i) + ": 1\r\n";
                                        return answer + "\r\n";
                                    }()}),
    vellora::test::caseName);

struct ProxiedCloseCase : vellora::test::NamedCase {
    qsizetype size;
    bool declared; // with Content-Length, else the body ends at the close
};

class HttpExchangeProxiedClose : public ::testing::TestWithParam<ProxiedCloseCase> {};

// A host that ends the connection right after its last byte, without a TLS
// close notice, behind an HTTPS proxy: the last records may still sit in
// the socket when the close is seen, and the whole body must come out.
TEST_P(HttpExchangeProxiedClose, TheWholeBodyArrivesBeforeTheClose) {
    const ProxiedCloseCase& c = GetParam();
    std::string body(static_cast<std::size_t>(c.size), '\0');
    // Neighbouring bytes step by 7 letters (a, h, o) and the pattern moves on by one more letter
    // every 4096 bytes: byte 4096 is 'v' where the plain step would give 'u'. A lost or swapped
    // block therefore changes the content.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (c.declared) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    vellora::test::AbruptTlsHost host({QStringLiteral("models.example")}, head + "\r\n" + body);
    // The proxy is told the real port of the host, while the URL implies 443. The tunnel list
    // checked at the end holds the name and port the client asked for.
    vellora::test::ConnectProxy proxy(host.port());
    vellora::http::Request request;
    request.url = QStringLiteral("https://models.example/model.bin");
    request.proxy = proxy.proxy();
    request.tls = host.clientConfiguration();
    // Far above what a correct exchange needs; a stalled one fails here.
    request.idleTimeout = 5s;
    request.timeout = 30s;
    // One byte of room above the expected size keeps the cap out of play and lets a surplus byte
    // show up in the size check.
    const auto response = runTask(vellora::http::exchange(request, c.size + 1), 40s);
    EXPECT_EQ(response.head.status, 200);
    ASSERT_EQ(response.body.size(), c.size);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of body.
    EXPECT_TRUE(response.body == QByteArrayView(body.data(), qsizetype(body.size())));
    EXPECT_EQ(proxy.tunnels(), std::vector<std::string>{"models.example:443"});
}

// With a declared length the count marks the end of the body. In the other two rows only the close
// does, so a close acted on before the last records are read would cut the body short with no
// length to reveal it.
INSTANTIATE_TEST_SUITE_P(Bodies, HttpExchangeProxiedClose,
                         ::testing::Values(ProxiedCloseCase{{"ThreeMegabytesDeclared"}, 3'000'000, true},
                                           ProxiedCloseCase{{"ThreeMegabytesUntilTheClose"}, 3'000'000, false},
                                           ProxiedCloseCase{{"OneReadAheadUntilTheClose"}, 64 * 1024, false}),
                         vellora::test::caseName);

// The chunk "3;x=1" gives abc with its extension ignored, the chunk of 2 gives de, and the zero
// chunk is followed by a trailer that must not reach the body. The gzip coding is named but not
// undone: the bytes come out as they were sent.
TEST(HttpExchange, InterimAnswersAreSkippedAndChunkedTrailersReadPast) {
    DroppingServer server("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                          "3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: 1\r\n\r\n");
    auto request = get(server.baseUrl(), QStringLiteral("chunks"));
    request.timeout = 30s;
    const auto response = runTask(vellora::http::exchange(request, 1024));
    EXPECT_EQ(response.head.status, 200);
    EXPECT_EQ(response.body, QByteArray("abcde"));
}

TEST(HttpExchange, TheDeadlineEndsASlowAnswer) {
    FakeService service;
    FakeService::Response slow = FakeService::Response::json(200, "{}");
    slow.delay = 10s;
    service.respondOnce("GET", "/slow", slow);
    auto request = get(service.baseUrl(), QStringLiteral("slow"));
    // Far below the 10 second delay of the service, so the deadline must cover the wait for the
    // answer as well.
    request.timeout = 300ms;
    EXPECT_EQ(failureOf(request), ExchangeError::Kind::timedOut);
}

TEST(HttpExchange, AStopBeforeTheStartSendsNothingAndAStopDuringTheAnswerEndsIt) {
    FakeService service;
    FakeService::Response slow = FakeService::Response::json(200, "{}");
    slow.delay = 10s;
    service.on("GET", "/slow", [slow](const FakeService::Request&) { return slow; });
    const auto request = get(service.baseUrl(), QStringLiteral("slow"));

    std::stop_source early;
    early.request_stop();
    // The token is already stopped when the exchange begins, so it must end before a request goes
    // out, as the count of 0 confirms.
    EXPECT_THROW(runTask(vellora::http::exchange(request, 1024, early.get_token())), vellora::CancelledError);
    EXPECT_EQ(service.requestCount(), 0u);

    std::stop_source late;
    // Fires from the event loop while the exchange waits for its delayed answer.
    QTimer::singleShot(200ms, [&late] { late.request_stop(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(runTask(vellora::http::exchange(request, 1024, late.get_token())), vellora::CancelledError);
    // Half the delay of the service, so the stop must have ended the wait and not the answer.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(HttpExchange, ARefusedConnectionIsAConnectFailure) {
    std::optional<QUrl> closed;
    {
        // The server lives only inside this block. Its address outlives it, which leaves a port
        // that was valid a moment ago with no listener behind it.
        DroppingServer server;
        closed = server.baseUrl();
    }
    EXPECT_EQ(failureOf(get(*closed, QStringLiteral("x"))), ExchangeError::Kind::connectFailed);
}

} // namespace
