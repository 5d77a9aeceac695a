#include "NoteFixtures.h"
#include "TestCases.h"
#include "NotesTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace notes;
using namespace notes::test;
using vellora::test::FakeNotesRoutes;
using vellora::test::FakeService;
using vellora::test::runTask;

namespace {

// ---- Construction -----------------------------------------------------------

struct BaseCase : vellora::test::NamedCase {
    const char* base;
    bool loopbackAllowed;
    double timeout;
    qint64 maximum;
    const char* stored; // nullptr: refused with the incomplete-base sentence
};

class ClientBase : public testing::TestWithParam<BaseCase> {};

TEST_P(ClientBase, isValidatedAndNormalised) {
    const BaseCase& c = GetParam();
    const auto make = [&] {
        return NotesClient(QString::fromUtf8(c.base), c.loopbackAllowed, c.timeout, c.maximum, fixedToken());
    };
    if (c.stored) {
        EXPECT_EQ(make().apiBase().toString(QUrl::FullyEncoded), QString::fromUtf8(c.stored));
        return;
    }
    try {
        make();
        ADD_FAILURE() << "accepted";
    } catch (const NotesAPIError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("invalid_authority"));
        EXPECT_EQ(error.message(),
                  QStringLiteral("A complete HTTPS Notes API base without credentials, query or fragment is required."));
        EXPECT_EQ(error.status(), 0);
        EXPECT_FALSE(error.details());
    }
}

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Bases, ClientBase,
    testing::Values(BaseCase{"pathWithoutSlash", "https://notes.example/svc/api", false, 30, 1, "https://notes.example/svc/api/"},
                    BaseCase{"pathWithSlash", "https://notes.example/svc/api/", false, 30, 1, "https://notes.example/svc/api/"},
                    BaseCase{"pathWithSlashes", "https://notes.example/svc/api///", false, 30, 1,
                             "https://notes.example/svc/api/"},
                    BaseCase{"noPath", "https://notes.example", false, 30, 1, "https://notes.example/"},
                    BaseCase{"port", "https://notes.example:8443/v1", false, 30, 8388608, "https://notes.example:8443/v1/"},
                    BaseCase{"httpLoopbackAllowed", "http://127.0.0.1:9000", true, 30, 1, "http://127.0.0.1:9000/"},
                    BaseCase{"httpLocalhostAllowed", "http://localhost/x", true, 30, 1, "http://localhost/x/"},
                    BaseCase{"httpIPv6LoopbackAllowed", "http://[::1]:8080/", true, 30, 1, "http://[::1]:8080/"},
                    BaseCase{"httpLoopbackNotAllowed", "http://127.0.0.1:9000", false, 30, 1, nullptr},
                    BaseCase{"httpOtherHostAllowed", "http://notes.example", true, 30, 1, nullptr},
                    BaseCase{"loopbackNameInCapitals", "http://LOCALHOST/", true, 30, 1, nullptr},
                    BaseCase{"schemeInCapitals", "HTTPS://notes.example/", false, 30, 1, nullptr},
                    BaseCase{"otherScheme", "ftp://notes.example/", true, 30, 1, nullptr},
                    BaseCase{"noScheme", "notes.example/api", true, 30, 1, nullptr},
                    BaseCase{"noHost", "https:///api", false, 30, 1, nullptr},
                    BaseCase{"user", "https://me@notes.example/", false, 30, 1, nullptr},
                    BaseCase{"password", "https://me:secret@notes.example/", false, 30, 1, nullptr},
                    BaseCase{"loneQuery", "https://notes.example/?", false, 30, 1, nullptr},
                    BaseCase{"loneFragment", "https://notes.example/#", false, 30, 1, nullptr},
                    BaseCase{"query", "https://notes.example/?a=1", false, 30, 1, nullptr},
                    BaseCase{"unsplittable", "https://notes example/", false, 30, 1, nullptr},
                    BaseCase{"zeroTimeout", "https://notes.example/", false, 0, 1, nullptr},
                    BaseCase{"negativeTimeout", "https://notes.example/", false, -1, 1, nullptr},
                    BaseCase{"infiniteTimeout", "https://notes.example/", false, kInfinity, 1, nullptr},
                    BaseCase{"notANumberTimeout", "https://notes.example/", false, kNaN, 1, nullptr},
                    BaseCase{"zeroMaximum", "https://notes.example/", false, 30, 0, nullptr}),
    vellora::test::caseName);

TEST(ClientBase, acceptsAParsedUrl) {
    const NotesClient client(QUrl(QStringLiteral("https://notes.example/api")), false, 30, 8388608, fixedToken());
    EXPECT_EQ(client.apiBase(), QUrl(QStringLiteral("https://notes.example/api/")));
    EXPECT_EQ(client.timeout(), 30);
    EXPECT_EQ(client.maximum(), 8388608);
}

// ---- Operations against the fake service -----------------------------------

class NotesClientTest : public testing::Test {
protected:
    FakeService service;
    FakeNotesRoutes routes{service, kToken};
    NotesClient client = clientFor(service);

    FakeService::Request last() const { return service.requests().back(); }
};

TEST_F(NotesClientTest, everyOperationRoundTrips) {
    NoteInput input(QStringLiteral("client-1"), QStringLiteral("Groceries"), QStringLiteral("milk"),
                    QStringList{QStringLiteral("home")}, false, std::nullopt);
    input.folder = JSONValue(QStringLiteral("Inbox"));
    const Note created = runTask(client.create(input, QStringLiteral("create-1")));
    EXPECT_EQ(created.title, QStringLiteral("Groceries"));
    EXPECT_EQ(created.folder, QStringLiteral("Inbox"));
    EXPECT_EQ(created.revision, 1);
    EXPECT_EQ(last().header("Idempotency-Key"), "create-1");
    EXPECT_EQ(last().header("Content-Type"), "application/json");
    EXPECT_EQ(last().header("Accept"), "application/json");
    EXPECT_EQ(last().header("Authorization"), "Bearer notes-token");
    EXPECT_EQ(
        last().body,
        R"({"clientId":"client-1","title":"Groceries","bodyMarkdown":"milk","folder":"Inbox","labels":["home"],"pinned":false})");

    // Replaying the key gives the first answer again.
    EXPECT_EQ(runTask(client.create(input, QStringLiteral("create-1"))), created);
    EXPECT_EQ(routes.notes().size(), 1u);

    EXPECT_EQ(runTask(client.get(created.id)), created);

    NoteInput edit(std::nullopt, std::nullopt, QStringLiteral("milk, eggs"), std::nullopt, std::nullopt, created.revision);
    const Note updated = runTask(client.update(created.id, edit, std::nullopt));
    EXPECT_EQ(updated.bodyMarkdown, QStringLiteral("milk, eggs"));
    EXPECT_EQ(updated.revision, 2);
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(last().body, R"({"bodyMarkdown":"milk, eggs","baseRevision":1})");
    EXPECT_EQ(last().header("Idempotency-Key"), "");

    const NoteDeletion deletion = runTask(client.deleteNote(created.id, updated.revision, QStringLiteral("del-1")));
    EXPECT_TRUE(deletion.deleted);
    EXPECT_EQ(deletion.id, created.id);
    EXPECT_EQ(deletion.revision, 3);
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().body, R"({"baseRevision":2})");

    EXPECT_TRUE(runTask(client.list(100, std::nullopt, false, std::nullopt, std::nullopt)).data.empty());
    const NotesPage withDeleted = runTask(client.list(100, std::nullopt, true, std::nullopt, std::nullopt));
    ASSERT_EQ(withDeleted.data.size(), 1u);
    EXPECT_TRUE(withDeleted.data[0].isDeleted());

    const Note restored = runTask(client.restore(created.id, std::nullopt, std::nullopt));
    EXPECT_FALSE(restored.isDeleted());
    EXPECT_EQ(last().path, "/notes/" + created.id.toStdString() + "/restore");
    EXPECT_EQ(last().body, "");
    EXPECT_EQ(last().header("Content-Type"), "");

    routes.addNote(QStringLiteral("Other"), QString(), {QStringLiteral("home"), QStringLiteral("work")});
    const LabelsPage labels = runTask(client.labels());
    ASSERT_EQ(labels.data.size(), 2u);
    EXPECT_EQ(labels.data[0].name, QStringLiteral("home"));
    EXPECT_EQ(labels.data[0].count, 2);

    EXPECT_EQ(runTask(client.renameLabel(QStringLiteral("home"), QStringLiteral("house"), QStringLiteral("ren-1"))).updated, 2);
    EXPECT_EQ(last().body, R"({"name":"house"})");
    EXPECT_EQ(runTask(client.deleteLabel(QStringLiteral("house"), std::nullopt)).updated, 2);
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().body, "");

    const ChangesPage first = runTask(client.changes(std::nullopt, 3));
    EXPECT_EQ(first.changes.size(), 3u);
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(first.changes[0].action, QStringLiteral("created"));
    const ChangesPage rest = runTask(client.changes(first.cursor, 100));
    EXPECT_FALSE(rest.hasMore);
    EXPECT_EQ(last().query, "limit=100&cursor=" + first.cursor.toStdString());

    const NotesExport exported = runTask(client.exportNotes());
    EXPECT_EQ(exported.notes.size(), 2u);
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().body, "");
    EXPECT_EQ(last().header("Content-Type"), "");

    // Only the mutations that were given a key sent one.
    for (const FakeService::Request& request : service.requests()) {
        if (request.method == "GET" || request.path == "/export") {
            EXPECT_EQ(request.header("Idempotency-Key"), "");
        }
    }
}

TEST_F(NotesClientTest, listFollowsCursorsToTheEnd) {
    for (int i = 0; i < 230; ++i) routes.addNote(QStringLiteral("Note %1").arg(i), QString(), {}, i % 10 == 0);
    std::vector<Note> all;
    std::optional<QString> cursor;
    int pages = 0;
    do {
        const NotesPage page = runTask(client.list(100, cursor, true, std::nullopt, std::nullopt));
        all.insert(all.end(), page.data.begin(), page.data.end());
        cursor = page.nextCursor;
        ++pages;
        EXPECT_EQ(page.hasMore, cursor.has_value());
    } while (cursor);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(all.size(), 230u);
    EXPECT_EQ(all.back().title, QStringLiteral("Note 229"));
}

struct QueryCase : vellora::test::NamedCase {
    qint64 limit;
    std::optional<QString> cursor;
    bool includeDeleted;
    std::optional<QString> label;
    std::optional<QString> search;
    const char* query;
};

class ListQuery : public NotesClientTest, public testing::WithParamInterface<QueryCase> {};

TEST_P(ListQuery, sendsItsItemsInOrder) {
    const QueryCase& c = GetParam();
    try {
        runTask(client.list(c.limit, c.cursor, c.includeDeleted, c.label, c.search));
    } catch (const NotesAPIError&) {
        // The fake service refuses some of these; only the request matters.
    }
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(last().path, "/notes");
    EXPECT_EQ(last().query, c.query);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ListQuery,
    testing::Values(
        QueryCase{"limitOnly", 100, std::nullopt, false, std::nullopt, std::nullopt, "limit=100"},
        QueryCase{"includeDeleted", 100, std::nullopt, true, std::nullopt, std::nullopt, "limit=100&include_deleted=1"},
        QueryCase{"allFive", 5, QStringLiteral("c1"), true, QStringLiteral("l"), QStringLiteral("s"),
                  "limit=5&cursor=c1&include_deleted=1&label=l&search=s"},
        QueryCase{"zeroLimit", 0, std::nullopt, false, std::nullopt, std::nullopt, "limit=0"},
        QueryCase{"negativeLimit", -3, std::nullopt, false, std::nullopt, std::nullopt, "limit=-3"},
        QueryCase{"emptyCursor", 1, QString(), false, std::nullopt, std::nullopt, "limit=1&cursor="},
        QueryCase{"delimitersInValues", 1, QStringLiteral("a&b=c#d+e f"), false, QStringLiteral("x/y?"),
                  QStringLiteral("caf\u00e9"), "limit=1&cursor=a%26b%3Dc%23d%2Be%20f&label=x%2Fy%3F&search=caf%C3%A9"}),
    vellora::test::caseName);

TEST_F(NotesClientTest, queryValuesArriveAsOneItemEach) {
    routes.addNote(QStringLiteral("a&b=c+d #1"), QString(), {QStringLiteral("x/y")});
    const NotesPage page = runTask(client.list(10, std::nullopt, false, QStringLiteral("x/y"), QStringLiteral("a&b=c+d #1")));
    EXPECT_EQ(page.data.size(), 1u);
}

TEST(NotesClientPaths, segmentsArePercentEncoded) {
    RawServer server(notes::test::text(notes::test::noteObject()));
    const NotesClient client(server.base(), true, 5, 8388608, fixedToken());
    runTask(client.get(QStringLiteral("a/b c")));
    runTask(client.restore(QStringLiteral("caf\u00e9?#%"), std::nullopt, std::nullopt));
    runTask(client.get(QStringLiteral("...")));
    runTask(client.get(QStringLiteral("~x-y_z.1")));
    ASSERT_EQ(server.requestLines().size(), 4);
    EXPECT_EQ(server.requestLines()[0], QByteArray("GET /notes/a%2Fb%20c HTTP/1.1"));
    EXPECT_EQ(server.requestLines()[1], QByteArray("POST /notes/caf%C3%A9%3F%23%25/restore HTTP/1.1"));
    EXPECT_EQ(server.requestLines()[2], QByteArray("GET /notes/... HTTP/1.1"));
    EXPECT_EQ(server.requestLines()[3], QByteArray("GET /notes/~x-y_z.1 HTTP/1.1"));
}

TEST(NotesClientPaths, labelSegmentsAreEncodedUnderTheBasePath) {
    RawServer server(R"({"updated":1})");
    const NotesClient client(server.base() + QStringLiteral("svc/api"), true, 5, 8388608, fixedToken());
    runTask(client.renameLabel(QStringLiteral("to/do"), QString(), std::nullopt));
    runTask(client.deleteLabel(QStringLiteral(".hidden"), QStringLiteral("k")));
    ASSERT_EQ(server.requestLines().size(), 2);
    EXPECT_EQ(server.requestLines()[0], QByteArray("PATCH /svc/api/labels/to%2Fdo HTTP/1.1"));
    EXPECT_EQ(server.requestLines()[1], QByteArray("DELETE /svc/api/labels/.hidden HTTP/1.1"));
}

// ---- Tokens and keys ----------------------------------------------------------

TEST_F(NotesClientTest, aTokenIsSentExactlyAsReturned) {
    const FakeNotesRoutes spaced(service, " spaced-token");
    const NotesClient spacedClient = clientFor(service, 5, 8388608, fixedToken(QStringLiteral(" spaced-token")));
    runTask(spacedClient.labels());
    EXPECT_EQ(last().header("Authorization"), "Bearer  spaced-token");
}

struct TokenCase : vellora::test::NamedCase {
    NotesClient::Credential credential;
    const char* message;
};

class UnusableToken : public NotesClientTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(UnusableToken, sendsNothing) {
    const TokenCase& c = GetParam();
    const NotesClient refused = clientFor(service, 5, 8388608, c.credential);
    const auto error = errorOf(refused.labels());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("missing_credential"));
    EXPECT_EQ(error->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(error->status(), 0);
    EXPECT_EQ(service.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, UnusableToken,
    testing::Values(TokenCase{"absent", fixedToken(std::nullopt), "Sign in to access Notes."},
                    TokenCase{"empty", fixedToken(QString()), "Sign in to access Notes."},
                    TokenCase{"spacesOnly", fixedToken(QStringLiteral("   ")), "Sign in to access Notes."},
                    TokenCase{"endsInLineFeed", fixedToken(QStringLiteral("abc\n")), "Sign in to access Notes."},
                    TokenCase{"carriageReturnInside", fixedToken(QStringLiteral("a\rb")), "Sign in to access Notes."},
                    TokenCase{"otherControlCharacter", fixedToken(QStringLiteral("a\u0001b")), "Sign in to access Notes."},
                    TokenCase{"failingSource", []() -> std::optional<QString> { throw std::runtime_error("locked"); },
                              "The Notes session could not be read."}),
    vellora::test::caseName);

TEST_F(NotesClientTest, aCancelledCallNeverAsksForTheToken) {
    std::atomic<int> asked = 0;
    const NotesClient counting = clientFor(service, 5, 8388608, [&asked]() -> std::optional<QString> {
        ++asked;
        return QString::fromLatin1(kToken);
    });
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(runTask(counting.labels(stop.get_token())), CancelledError);
    EXPECT_THROW(runTask(counting.get(QStringLiteral("n1"), stop.get_token())), CancelledError);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(service.requestCount(), 0u);
}

struct KeyCase : vellora::test::NamedCase {
    QString key;
    bool valid;
};

class IdempotencyKey : public NotesClientTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(IdempotencyKey, isSentOnlyWhenItMatchesThePattern) {
    const KeyCase& c = GetParam();
    if (c.valid) {
        runTask(client.create(NoteInput(), c.key));
        EXPECT_EQ(last().header("Idempotency-Key"), c.key.toStdString());
        return;
    }
    const auto error = errorOf(client.create(NoteInput(), c.key));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("invalid_argument"));
    EXPECT_EQ(error->message(), QStringLiteral("Invalid idempotency key."));
    EXPECT_EQ(service.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, IdempotencyKey,
                         testing::Values(KeyCase{"allAllowedCharacters", QStringLiteral("aZ09._:-"), true},
                                         KeyCase{"longest", QString(128, QLatin1Char('k')), true},
                                         KeyCase{"tooLong", QString(129, QLatin1Char('k')), false},
                                         KeyCase{"empty", QString(), false}, KeyCase{"space", QStringLiteral("a b"), false},
                                         KeyCase{"slash", QStringLiteral("a/b"), false},
                                         KeyCase{"trailingLineFeed", QStringLiteral("abc\n"), false},
                                         KeyCase{"nonAscii", QStringLiteral("caf\u00e9"), false}),
                         vellora::test::caseName);

TEST_F(NotesClientTest, emptyIdentifiersAreRefusedBeforeAnythingIsSent) {
    const std::function<QCoro::Task<void>(QString)> calls[] = {
        [this](QString id) -> QCoro::Task<void> { co_await client.get(id); },
        [this](QString id) -> QCoro::Task<void> { co_await client.update(id, NoteInput(), std::nullopt); },
        [this](QString id) -> QCoro::Task<void> { co_await client.deleteNote(id, 1, std::nullopt); },
        [this](QString id) -> QCoro::Task<void> { co_await client.restore(id, std::nullopt, std::nullopt); },
        [this](QString id) -> QCoro::Task<void> { co_await client.renameLabel(id, QStringLiteral("x"), std::nullopt); },
        [this](QString id) -> QCoro::Task<void> { co_await client.deleteLabel(id, std::nullopt); },
    };
    for (const auto& call : calls) {
        for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral(".."), QString(QChar(0xD800))}) {
            const auto error = errorOf(call(id));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), QStringLiteral("invalid_argument"));
            EXPECT_EQ(error->message(), QStringLiteral("A nonempty resource identifier is required."));
        }
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(NotesClientTest, aBodyThatCannotBeEncodedFailsWithTheEncoderError) {
    NoteInput input;
    input.frontmatterJson = JSONValue::Object{{QStringLiteral("x"), JSONValue(kNaN)}};
    EXPECT_THROW(runTask(client.create(input, std::nullopt)), JSONError);
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(NotesClientTest, theClientIsAValueSharedByConcurrentRequests) {
    for (int i = 0; i < 5; ++i) routes.addNote(QStringLiteral("n%1").arg(i));
    const NotesClient copy = client;
    std::vector<QCoro::Task<NotesPage>> tasks;
    for (int i = 0; i < 8; ++i)
        tasks.push_back((i % 2 ? copy : client).list(100, std::nullopt, false, std::nullopt, std::nullopt));
    for (auto& task : tasks) EXPECT_EQ(runTask(std::move(task)).data.size(), 5u);
}

} // namespace
