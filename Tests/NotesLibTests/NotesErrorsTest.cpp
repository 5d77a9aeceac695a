/*
 * Drives the notes client against small test servers and checks what a caller gets back when an
 * exchange fails, stalls, is cancelled or sits right at a size limit. Failures that can be set up
 * with one scripted answer or one bad argument are rows of a table, which a single parameterised
 * test runs. Cases that depend on request counts, elapsed time, stop tokens or the way a
 * connection closes have tests and servers of their own. A test scripts its server first, then
 * runs the client's coroutine to its end through errorOf or runTask, and then reads the server's
 * counters.
 */
#include "NoteFixtures.h"
#include "TestCases.h"
#include "NotesTestSupport.h"

#include "NotesLib/HTTPTransfer.h"
#include "AbruptTlsHost.h"
#include "ConnectProxy.h"
#include "DroppingServer.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QTimer>
#include <thread>
#include <gtest/gtest.h>

using namespace notes;
using namespace notes::test;
using vellora::test::FakeNotesRoutes;
using vellora::test::FakeService;
using vellora::test::runTask;

namespace {

using Response = FakeService::Response;

Response respond(int status, std::string body) { return Response::json(status, std::move(body)); }

// The body stays empty here and just the wanted size is handed to the service. The table uses this
// on both sides of a limit: a 500 answer of 131072 bytes still ends as request_failed, while
// 131073 bytes ends as response_too_large.
Response oversized(int status, std::size_t bytes) {
    Response response = respond(status, "");
    response.oversizeBytes = bytes;
    return response;
}

// Every NotesAPIError the client raises (and the service's own ones), each
// reached the way a user would meet it: over HTTP on loopback.
struct ErrorCase : vellora::test::NamedCase {
    // Runs before the call, to script answers or add notes. It gets the fixture's own service and
    // routes, so what it sets up lasts for that one case.
    std::function<void(FakeService&, FakeNotesRoutes&)> arrange;
    // Makes the client call that is expected to fail. The returned task refers to the service, so
    // the service has to outlive it; the fixture sees to that.
    std::function<QCoro::Task<void>(const FakeService&)> act;
    const char* code;
    const char* message;
    qint64 status;
    // The text "null" is not the same as nullptr: it expects details that are present and hold a
    // JSON null, as in the nullDetails row.
    const char* details = nullptr; // JSON text of the expected details; nullptr: none; "*": any
};

// For rows that need no scripted answer: the client refuses the call by itself, the connection
// fails, or the standard routes already give the wanted reply, as they do for the stale token.
const auto nothing = [](FakeService&, FakeNotesRoutes&) {};

// One GET "labels" answered once with `response`.
std::function<void(FakeService&, FakeNotesRoutes&)> labelsAnswer(Response response) {
    // The response is captured by value because the table is built before the tests run, long
    // after which this function's argument would be gone.
    return [response](FakeService& service, FakeNotesRoutes&) { service.respondOnce("GET", "/labels", response); };
}

// The client is a temporary, yet it lives across the suspension: a temporary in a co_await
// expression is destroyed when the full expression ends, which is after the call has finished.
QCoro::Task<void> readLabels(const FakeService& service) { co_await clientFor(service).labels(); }

// The limit is a template argument so that each instance is a plain function that fits
// ErrorCase::act without a capture. With 1000, an answer of 1001 bytes is too large even for a
// 500, which would otherwise be allowed 131072 bytes: the smaller of the two limits counts.
template <qint64 Maximum>
QCoro::Task<void> readLabelsWithin(const FakeService& service) {
    co_await clientFor(service, 5, Maximum).labels();
}

// Each table row gets a fresh service and routes, so an answer scripted for one row cannot reach
// the next.
class NotesErrors : public testing::TestWithParam<ErrorCase> {
protected:
    FakeService service;
    // Built on the service, so it must stay declared after it: members are constructed in this
    // order and destroyed in reverse.
    FakeNotesRoutes routes{service, kToken};
};

// Arranges, acts, then compares the error part by part with the row. Code and message are matched
// exactly, so changing a sentence in the client means changing its rows here.
TEST_P(NotesErrors, carryTheirCodeSentenceStatusAndDetails) {
    const ErrorCase& c = GetParam();
    c.arrange(service, routes);
    const std::optional<NotesAPIError> error = errorOf(c.act(service));
    // Stops the test here if the call succeeded, since the checks below dereference the optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QString::fromUtf8(c.code));
    EXPECT_EQ(error->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(error->description(), error->message());
    EXPECT_EQ(error->status(), c.status);
    // The wildcard has to be tested before the JSON branch, which would try to parse the asterisk.
    // The conversion to std::string makes this a comparison of text and not of pointers.
    if (c.details && std::string(c.details) == "*") {
        EXPECT_TRUE(error->details());
    } else if (c.details) {
        ASSERT_TRUE(error->details());
        // Both sides are compared as JSON values and not as text, so the spacing of the expected
        // literal does not matter.
        EXPECT_TRUE(*error->details() == JSONValue::fromJson(c.details)) << error->details()->toJson().constData();
    } else {
        // The dereference in the failure message is evaluated just when the check fails, which is
        // exactly when details exist.
        EXPECT_FALSE(error->details()) << error->details()->toJson().constData();
    }
    // Checked for each row, whatever the failure: the session token must not end up in a text that
    // may be logged.
    EXPECT_FALSE(QString::fromUtf8(error->what()).contains(QString::fromLatin1(kToken)));
}

const char* const kIncompleteBase = "A complete HTTPS Notes API base without credentials, query or fragment is required.";

// Rows give name, arrange, act, code, message, status and, where expected, details. Status 0 marks
// failures without a usable answer. The service's error object is taken over field by field: a
// numeric code falls back to request_failed while the string message beside it is kept, and empty
// strings stay empty. In tokenRedacted the token is replaced inside longer words and in object
// keys too, so "xnotes-tokenx" becomes "x[REDACTED]x".
INSTANTIATE_TEST_SUITE_P(
    Table, NotesErrors,
    testing::Values(
        ErrorCase{"badBase", nothing,
                  [](const FakeService&) -> QCoro::Task<void> {
                      co_await NotesClient(QStringLiteral("ftp://notes.example/"), true, 30, 1, fixedToken()).labels();
                  },
                  "invalid_authority", kIncompleteBase, 0},
        ErrorCase{"noToken", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> {
                      co_await clientFor(s, 5, 8388608, fixedToken(std::nullopt)).labels();
                  },
                  "missing_credential", "Sign in to access Notes.", 0},
        ErrorCase{"unreadableToken", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> {
                      // Throws an int, which is not a std::exception, so a handler for that type
                      // alone would let it through.
                      co_await clientFor(s, 5, 8388608, []() -> std::optional<QString> { throw 1; }).labels();
                  },
                  "missing_credential", "The Notes session could not be read.", 0},
        ErrorCase{"emptyIdentifier", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> { co_await clientFor(s).get(QString()); }, "invalid_argument",
                  "A nonempty resource identifier is required.", 0},
        ErrorCase{"badIdempotencyKey", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> {
                      co_await clientFor(s).deleteLabel(QStringLiteral("x"), QStringLiteral("no spaces"));
                  },
                  "invalid_argument", "Invalid idempotency key.", 0},
        ErrorCase{"keyCheckedAfterTheToken", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> {
                      // Both the token and the key are bad here. Expecting the credential error
                      // fixes the order of the two checks.
                      co_await clientFor(s, 5, 8388608, fixedToken(std::nullopt))
                          .deleteLabel(QStringLiteral("x"), QStringLiteral("no spaces"));
                  },
                  "missing_credential", "Sign in to access Notes.", 0},
        // Dot segments of a base are kept as written, but a request path is
        // resolved with them removed, so it no longer lies under the base.
        ErrorCase{"escapedBase", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> {
                      // The request path resolves to /svc/api/labels, which does not start with
                      // the configured /svc/./api.
                      co_await NotesClient(s.baseUrl().toString() + QStringLiteral("svc/./api"), true, 5, 8388608, fixedToken())
                          .labels();
                  },
                  "invalid_authority", "Notes request escaped its configured API base.", 0},
        ErrorCase{"redirectProposed", labelsAnswer([] {
                      Response r;
                      // The target is the port that the unreachable row uses, so a client that
                      // followed the redirect would report network_error with status 0 instead of
                      // this refusal.
                      r.redirectTo = "http://127.0.0.1:1/elsewhere";
                      return r;
                  }()),
                  readLabels, "redirect_rejected", "An authenticated Notes redirect was refused.", 302},
        ErrorCase{"notModified", labelsAnswer(respond(304, "")), readLabels, "redirect_rejected",
                  "An authenticated Notes redirect was refused.", 304},
        ErrorCase{"unauthorized", nothing,
                  [](const FakeService& s) -> QCoro::Task<void> {
                      // Differs from the token the routes were created with, so they answer 401
                      // without any scripting.
                      co_await clientFor(s, 5, 8388608, fixedToken(QStringLiteral("stale"))).labels();
                  },
                  "unauthorized", "Sign in again to access Notes.", 401},
        ErrorCase{"unauthorizedWithChallenge", labelsAnswer([] {
                      // The service's own code and sentence are expected to be replaced by the
                      // client's fixed ones for a 401.
                      Response r = FakeNotesRoutes::error(401, "expired", "Token expired.");
                      // A challenge in the header must not change the outcome: the expected error
                      // is the same as for a 401 without one.
                      r.headers.emplace("WWW-Authenticate", "Bearer realm=\"notes\"");
                      return r;
                  }()),
                  readLabels, "unauthorized", "Sign in again to access Notes.", 401},
        ErrorCase{"forbidden", labelsAnswer(FakeNotesRoutes::error(403, "plan", "Upgrade to use labels.")), readLabels,
                  "forbidden", "This account cannot perform that action.", 403},
        ErrorCase{"revisionConflict", [](FakeService&, FakeNotesRoutes& routes) { routes.addNote(QStringLiteral("Kept")); },
                  [](const FakeService& s) -> QCoro::Task<void> {
                      // The final 0 in the input is the value that does not match the stored note
                      // and brings the 409. The row accepts any details; their content is checked
                      // in the NotesErrorsConflict test.
                      co_await clientFor(s).update(
                          QStringLiteral("note-1"),
                          NoteInput(std::nullopt, QStringLiteral("Mine"), std::nullopt, std::nullopt, std::nullopt, 0),
                          QStringLiteral("edit-1"));
                  },
                  "revision_conflict", "This note changed since it was opened.", 409, "*"},
        ErrorCase{"oversizedSuccess", labelsAnswer(oversized(200, 1001)), readLabelsWithin<1000>, "response_too_large",
                  "Notes API response exceeds the client limit.", 200},
        ErrorCase{"oversizedFailure", labelsAnswer(oversized(500, 131073)), readLabels, "response_too_large",
                  "Notes API response exceeds the client limit.", 500},
        ErrorCase{"failureWithinItsLimit", labelsAnswer(oversized(500, 131072)), readLabels, "request_failed",
                  "Notes request failed.", 500},
        ErrorCase{"failureBelowASmallerMaximum", labelsAnswer(oversized(500, 1001)), readLabelsWithin<1000>, "response_too_large",
                  "Notes API response exceeds the client limit.", 500},
        ErrorCase{"declaredLengthTooLong", labelsAnswer(oversized(404, 200000)), readLabels, "response_too_large",
                  "Notes API response exceeds the client limit.", 404},
        ErrorCase{"truncatedBody", labelsAnswer([] {
                      // Valid for the labels call if it arrived whole, so the cut alone causes the
                      // failure. The expected status is 0 although the head says 200.
                      Response r = respond(200, R"({"data":[{"name":"a","count":1},{"name":"b","count":2}]})");
                      r.truncate = true;
                      return r;
                  }()),
                  readLabels, "network_error", "Cannot reach Notes. Your changes have not been confirmed.", 0},
        ErrorCase{"unreachable", nothing,
                  [](const FakeService&) -> QCoro::Task<void> {
                      co_await NotesClient(QStringLiteral("http://127.0.0.1:1/"), true, 5, 1000, fixedToken()).labels();
                  },
                  "network_error", "Cannot reach Notes. Your changes have not been confirmed.", 0},
        ErrorCase{"timedOut", labelsAnswer([] {
                      Response r = respond(200, R"({"data":[]})");
                      // Three times the 200 ms that the call below allows.
                      r.delay = std::chrono::milliseconds(600);
                      return r;
                  }()),
                  [](const FakeService& s) -> QCoro::Task<void> { co_await clientFor(s, 0.2).labels(); }, "timeout",
                  "Notes request timed out.", 0},
        ErrorCase{"invalidJson", labelsAnswer(respond(200, "{")), readLabels, "invalid_json",
                  "Notes API returned an invalid response.", 200},
        ErrorCase{"missingRequiredField", labelsAnswer(respond(201, R"({"data":[{"name":"a"}]})")), readLabels, "invalid_json",
                  "Notes API returned an invalid response.", 201},
        ErrorCase{"noContent", labelsAnswer(respond(204, "")), readLabels, "invalid_json",
                  "Notes API returned an invalid response.", 204},
        ErrorCase{"failureNotJson", labelsAnswer(respond(500, "<html>oops</html>")), readLabels, "request_failed",
                  "Notes request failed.", 500},
        ErrorCase{"errorNotAnObject", labelsAnswer(respond(400, R"({"error":"bad"})")), readLabels, "request_failed",
                  "Notes request failed.", 400},
        ErrorCase{"numericCodeStringMessage", labelsAnswer(respond(422, R"({"error":{"code":5,"message":"Too long."}})")),
                  readLabels, "request_failed", "Too long.", 422},
        ErrorCase{"emptyServiceMessage", labelsAnswer(respond(429, R"({"error":{"code":"","message":""}})")), readLabels, "", "",
                  429},
        ErrorCase{"nullDetails", labelsAnswer(respond(409, R"({"error":{"code":"c","message":"m","details":null}})")), readLabels,
                  "c", "m", 409, "null"},
        ErrorCase{"tokenRedacted",
                  labelsAnswer(respond(409, R"({"error":{"code":"bad notes-token","message":"token notes-token leaked",)"
                                            R"("details":{"notes-token":["xnotes-tokenx",1,{"k":"notes-token"}]}}})")),
                  readLabels, "bad [REDACTED]", "token [REDACTED] leaked", 409,
                  R"({"[REDACTED]":["x[REDACTED]x",1,{"k":"[REDACTED]"}]})"}),
    vellora::test::caseName);

TEST(NotesErrorsConflict, carriesTheCurrentNoteLikeALocalConflict) {
    FakeService service;
    FakeNotesRoutes routes(service, kToken);
    routes.addNote(QStringLiteral("Kept"), QStringLiteral("body"));
    const NotesClient client = clientFor(service);
    const auto error = errorOf(client.update(
        QStringLiteral("note-1"), NoteInput(std::nullopt, QStringLiteral("Mine"), std::nullopt, std::nullopt, std::nullopt, 0),
        std::nullopt));
    ASSERT_TRUE(error);
    const std::optional<Note> current = error->currentNote();
    ASSERT_TRUE(current);
    // The note in the error equals one fetched afterwards, so the refused update changed nothing.
    EXPECT_EQ(*current, runTask(client.get(QStringLiteral("note-1"))));
    EXPECT_EQ(current->title, QStringLiteral("Kept"));

    // The local library's conflict carries the note the same way.
    const NotesAPIError local(QStringLiteral("REVISION_CONFLICT"),
                              QStringLiteral("This local note changed in another window. Your draft is still here."), 409,
                              JSONValue(JSONValue::Object{{QStringLiteral("current"), current->toJsonValue()}}));
    // The code is in upper case here, unlike the service's, so currentNote must not depend on the
    // lower-case spelling. It finds the note under "current" in the details.
    EXPECT_EQ(local.currentNote(), current);
}

TEST(NotesErrorsRedirect, theTargetIsNeverRequested) {
    FakeService service;
    FakeNotesRoutes routes(service, kToken);
    Response redirect;
    // Points back at the same service, so a followed redirect would show up as a second request.
    redirect.redirectTo = service.baseUrl().toString().toStdString() + "labels";
    service.respondOnce("GET", "/notes", redirect);
    EXPECT_TRUE(errorOf(clientFor(service).list(1, std::nullopt, false, std::nullopt, std::nullopt)));
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST(NotesTransferLimits, aBodyOfExactlyTheMaximumIsAccepted) {
    FakeService service;
    std::string body = R"({"data":[]})";
    // Pads with spaces before the closing brace, which JSON permits. The text has 11 characters,
    // so 989 spaces are added and the body is exactly 1000 bytes, the maximum given to the client
    // below.
    body.insert(body.size() - 1, std::string(1000 - body.size(), ' '));
    service.respondOnce("GET", "/labels", respond(200, body));
    EXPECT_TRUE(runTask(clientFor(service, 5, 1000).labels()).data.empty());
}

// Sends a head and then one body byte every 40 ms, so the idle limit never
// runs out; only the limit on the whole exchange can end it. Gives up and
// closes the connection after 1.5 s.
class DribblingServer : public QObject {
public:
    // Works through signals on the creating thread, so it answers just while that thread's event
    // loop runs, as it does during the client call.
    DribblingServer() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // Collected over several reads, because the request head may arrive in pieces.
                m_request += socket->readAll();
                // Waits for the blank line that ends the head. The flag keeps later data from
                // starting a second answer and a second timer.
                if (!m_request.contains("\r\n\r\n") || m_started) return;
                m_started = true;
                // Promises 1000 bytes, but one byte every 40 ms gives fewer than 40 in the 1.5 s
                // before the close, so the body cannot complete.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
                // Owned by the socket, so the timer ends with it and never writes to a destroyed
                // one.
                auto* drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                drip->start(40);
                QTimer::singleShot(1500, socket, [socket] { socket->disconnectFromHost(); });
            });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_request;
    bool m_started = false;
};

TEST(NotesTransferLimits, theWholeExchangeIsBoundedByTheTimeout) {
    DribblingServer server;
    QElapsedTimer clock;
    clock.start();
    // The limit is 300 ms, well above the 40 ms between bytes, so an idle timer would be restarted
    // each time and not fire.
    const auto error = errorOf(NotesClient(server.base(), true, 0.3, 8388608, fixedToken()).labels());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("timeout"));
    EXPECT_EQ(error->message(), QStringLiteral("Notes request timed out."));
    EXPECT_EQ(error->status(), 0);
    // Lies between the 300 ms limit and the server's close at 1500 ms, so an exchange ended by the
    // close would fail here.
    EXPECT_LT(clock.elapsed(), 1200);
}

// A connection that closes after the service read the request, before any
// answer byte: Qt's HTTP layer would send it again on a new connection (a
// create without a key would make a second note); every call is one request.
TEST(NotesDroppedConnection, everyCallIsOneRequestEndingAsTheNetworkError) {
    struct Call {
        const char* name;
        // Compared as a prefix. The trailing space in "POST /notes " rules out longer paths, while
        // the delete line has none and leaves open what follows the identifier.
        const char* requestLine;
        std::function<QCoro::Task<>(const NotesClient&)> run;
    };
    const NoteInput input(std::nullopt, QStringLiteral("Mine"), std::nullopt, std::nullopt, std::nullopt, 0);
    // The lambdas are coroutines and reach their captures through the closure object, so this
    // vector must stay alive until each returned task has finished.
    const std::vector<Call> calls{
        {"createWithoutKey", "POST /notes ",
         [input](const NotesClient& client) -> QCoro::Task<> { co_await client.create(input, std::nullopt); }},
        {"delete", "DELETE /notes/note-1",
         [](const NotesClient& client) -> QCoro::Task<> {
             co_await client.deleteNote(QStringLiteral("note-1"), std::nullopt, std::nullopt);
         }},
        {"labels", "GET /labels ", [](const NotesClient& client) -> QCoro::Task<> { co_await client.labels(); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // A new server per call, so its request count starts from zero.
        vellora::test::DroppingServer server;
        const NotesClient client(server.baseUrl().toString(), true, 5, 8388608, fixedToken());
        const auto error = errorOf(call.run(client));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("network_error"));
        // A resend would reach the server within this wait.
        vellora::test::waitUntil([&] { return server.requestCount() > 1; }, std::chrono::milliseconds(500));
        // Also guards front() below, which needs at least one recorded request.
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests().front().rfind(call.requestLine, 0), 0u) << server.requests().front();
    }
}

// A refusal of the session is judged at its head: a body that stalls is not
// waited for (a 401's head is not held back until its body is complete).
TEST(NotesRefusedSession, endsAtTheHeadWhileTheBodyStalls) {
    const struct {
        int status;
        const char* code;
    } cases[]{{401, "unauthorized"}, {403, "forbidden"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Announces 5000 bytes but supplies the first five, so a client that waited for the whole
        // body would not get it.
        vellora::test::DroppingServer server("HTTP/1.1 " + std::to_string(c.status)
                                             + " X\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n{\"e\":");
        // The 30 s limit leaves a wide gap to the 10 s checked below: an exchange that ran into
        // its time-out could not pass.
        const NotesClient client(server.baseUrl().toString(), true, 30, 8388608, fixedToken());
        QElapsedTimer clock;
        clock.start();
        const auto error = errorOf(client.labels());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QString::fromLatin1(c.code));
        EXPECT_EQ(error->status(), c.status);
        // Well before the exchange's own time-out.
        EXPECT_LT(clock.elapsed(), 10'000);
    }
}

TEST(NotesTransferCancellation, stopsTheExchangeAtOnce) {
    FakeService service;
    Response slow = respond(200, R"({"data":[]})");
    slow.delay = std::chrono::seconds(10);
    service.respondOnce("GET", "/labels", slow);
    const NotesClient client = clientFor(service);
    std::stop_source stop;
    // Fires from this thread's event loop while runTask waits, so the stop arrives in the middle
    // of the exchange. The source is captured by reference and outlives the wait.
    QTimer::singleShot(50, [&stop] { stop.request_stop(); });
    QElapsedTimer clock;
    clock.start();
    // Cancelling surfaces as its own exception type and not as a NotesAPIError, so callers can
    // tell it from a failure.
    EXPECT_THROW(runTask(client.labels(stop.get_token())), CancelledError);
    // Half of the 10 s delay, so waiting for the answer would fail the check.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(NotesTransferCancellation, aStopFromAnotherThreadIsHonoured) {
    FakeService service;
    Response slow = respond(200, R"({"data":[]})");
    slow.delay = std::chrono::seconds(10);
    service.respondOnce("GET", "/labels", slow);
    std::stop_source stop;
    // Callbacks registered on a stop token run on the thread that requests the stop, which here is
    // not the one running the task. The timer in the test above does not cover that.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    EXPECT_THROW(runTask(clientFor(service).labels(stop.get_token())), CancelledError);
    // Must be reached before the scope ends: destroying a joinable std::thread terminates the
    // program. EXPECT_THROW records a failure and carries on, so it does not skip this.
    stopper.join();
}

} // namespace

namespace {

// Uses the transfer directly, below the client: a 418 with a body that is not JSON is a plain
// result here, and turning it into an error is left to the caller.
TEST(NotesTransfer, handsBackEveryOtherAnswerAsItCame) {
    FakeService service;
    service.respondOnce("DELETE", "/x", respond(204, ""));
    service.respondOnce("GET", "/y", respond(418, "teapot"));
    const auto exchange = [&](const char* method, const char* path) {
        HTTPTransfer transfer(1000);
        // The path has no leading slash, so it is resolved relative to the service's base.
        QNetworkRequest request(service.baseUrl().resolved(QUrl(QString::fromLatin1(path))));
        // Set by hand because no client is involved that could apply its own limit.
        request.setTransferTimeout(5000);
        return runTask(transfer.run(request, method, std::nullopt));
    };
    const HTTPTransfer::Response empty = exchange("DELETE", "x");
    EXPECT_EQ(empty.status, 204);
    EXPECT_TRUE(empty.body.isEmpty());
    const HTTPTransfer::Response teapot = exchange("GET", "y");
    EXPECT_EQ(teapot.status, 418);
    EXPECT_EQ(teapot.body, QByteArray("teapot"));
}

} // namespace

namespace {

TEST(NotesTransferLimits, aBodyWithoutDeclaredLengthIsLimitedByWhatArrives) {
    std::string body = R"({"data":[]})";
    body.insert(body.size() - 1, std::string(1000 - body.size(), ' '));
    {
        // Exactly 1000 bytes, equal to the client's maximum, with the body's end marked by the
        // close.
        RawServer server(QByteArray::fromStdString(body), false);
        EXPECT_TRUE(runTask(NotesClient(server.base(), true, 5, 1000, fixedToken()).labels()).data.empty());
    }
    {
        // One more space makes 1001 bytes. It is still valid JSON, so the size alone can cause the
        // error.
        RawServer server(QByteArray::fromStdString(body) + ' ', false);
        const auto error = errorOf(NotesClient(server.base(), true, 5, 1000, fixedToken()).labels());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("response_too_large"));
        EXPECT_EQ(error->status(), 200);
    }
}

struct ProxiedCloseCase : vellora::test::NamedCase {
    bool declared; // with Content-Length, else the body ends at the close
};

class NotesProxiedClose : public testing::TestWithParam<ProxiedCloseCase> {};

// A host that ends the connection right after its last byte, without a TLS
// close notice, behind the user's HTTPS proxy: the whole answer is read,
// not left in the socket until the time-out.
TEST_P(NotesProxiedClose, theWholeBodyArrivesBeforeTheClose) {
    std::string body = R"({"data":[]})";
    // Makes the body 3,000,011 bytes: large enough that much of it can still be unread when the
    // connection closes, and below the client's maximum of 8388608.
    body.insert(body.size() - 1, std::string(3'000'000, ' '));
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    if (GetParam().declared) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    vellora::test::AbruptTlsHost host({QStringLiteral("notes.example")}, head + "\r\n" + body);
    vellora::test::ConnectProxy proxy(host.port());
    // The client takes the application's proxy and default trust.
    struct Restore {
        // Both settings are saved when the object is created, before they are replaced below. They
        // apply to the whole process, so without the destructor later tests would go through this
        // proxy, even after an early return from an ASSERT.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        ~Restore() {
            QSslConfiguration::setDefaultConfiguration(tls);
            QNetworkProxy::setApplicationProxy(proxy);
        }
    } restore;
    QSslConfiguration::setDefaultConfiguration(host.clientConfiguration());
    QNetworkProxy::setApplicationProxy(proxy.proxy());
    // A stalled transfer ends at this limit, far above what a whole one needs.
    const NotesClient client(QStringLiteral("https://notes.example/api/"), false, 5, 8388608, fixedToken());
    // The outer wait of 20 s is longer than the client's 5 s, so a stall would be reported as the
    // client's own time-out.
    EXPECT_TRUE(runTask(client.labels(), std::chrono::seconds(20)).data.empty());
    // A single tunnel, asked for by host name: the name goes to the proxy unresolved, with the
    // default HTTPS port.
    EXPECT_EQ(proxy.tunnels(), std::vector<std::string>{"notes.example:443"});
    ASSERT_EQ(host.requests().size(), 1u);
    EXPECT_EQ(host.requests().front().rfind("GET /api/labels ", 0), 0u);
}

// The inner braces initialise the NamedCase base, the value after them the declared flag.
INSTANTIATE_TEST_SUITE_P(Bodies, NotesProxiedClose,
                         testing::Values(ProxiedCloseCase{{"declaredLength"}, true}, ProxiedCloseCase{{"untilTheClose"}, false}),
                         vellora::test::caseName);

} // namespace
