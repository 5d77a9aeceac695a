/*
 * Runs both ways of signing in, by browser and by e-mailed code, against a fake HTTP service on
 * the local machine that records what it is sent. The browser way reads the capabilities, starts a
 * handshake, opens a page, waits for the callback and exchanges its code together with the
 * verifier. The e-mail way verifies the code, approves a handshake with an intermediate token,
 * exchanges the result and revokes that token. Attempts are coroutines that begin at the call, so
 * a test keeps the task, waits for a state, acts and waits for the end.
 */
#include "VelloraCloudIntegration/BrowserSignIn.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/EmailCodeSignIn.h"
#include "VelloraCloudIntegration/NativeSignInHandshake.h"
#include "VelloraCloudIntegration/SignInCapabilities.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/UrlOpener.h"
#include "FakeAccountRoutes.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <atomic>
#include <thread>
#include <QProcess>

using namespace vellora;
using namespace vellora::test;

namespace {

// S256 has to be the one challenge method offered; the refusal table below shows that an
// additional "plain" already rules native sign-in out.
const std::string nativeCapabilities = R"({"methods":["email","google"],"native":{"codeChallengeMethods":["S256"]}})";

// A browser whose page is "answered" by the test.
class ScriptedBrowser final : public BrowserAuthenticationSessionFactory {
public:
    // Opens nothing. start() answers as the owning browser was set up, and the completion runs
    // synchronously inside cancel() or answer().
    struct Session final : BrowserAuthenticationSession {
        Session(ScriptedBrowser& owner, BrowserAuthenticationSession::Completion done) : owner(owner), done(std::move(done)) {}
        bool start() override { return owner.opens; }
        // No address together with the cancelled flag is how a session reports that the user gave
        // up.
        void cancel() override { done(Report{std::nullopt, true, {}}); }
        ScriptedBrowser& owner;
        BrowserAuthenticationSession::Completion done;
    };

    // Notes the page before start() is called, so an entry in `pages` shows that a session was
    // made, not that a browser opened. The address is kept fully encoded so that tests can compare
    // its exact text.
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl& page, const QString& scheme,
                                                       BrowserAuthenticationSession::Completion completion) override {
        pages.push_back(page.toString(QUrl::FullyEncoded));
        schemes.push_back(scheme);
        auto session = std::make_unique<Session>(*this, std::move(completion));
        // The caller owns the session; this pointer only observes it and moves on to the newest
        // one with each call.
        current = session.get();
        return session;
    }

    // Needs a session that is still alive, so tests wait for isOpen() first. With several sessions
    // the one made last gets the answer.
    void answer(const QString& callbackUrl) { current->done(BrowserAuthenticationSession::Report{callbackUrl, false, {}}); }

    bool opens = true;
    Session* current = nullptr;
    std::vector<QString> pages;
    std::vector<QString> schemes;
};

class SignInTest : public ::testing::Test {
protected:
    void TearDown() override { QNetworkAccessManager().clearConnectionCache(); }

    // Builds the page on the fake's own host and port, which are known only at run time; a page
    // elsewhere is refused as an unexpected destination.
    std::string loginPage(const std::string& suffix = "/native/login") const {
        return "http://127.0.0.1:" + std::to_string(fake.port()) + suffix;
    }
    // Each call builds a new service, but they share one storage and so the same stored token.
    ProductService service() { return ProductService(fakeServiceConfiguration(fake), storage); }

    // Starts a browser sign-in and waits until its page is open.
    QCoro::Task<AccountSession> startBrowserSignIn(BrowserSignIn& signIn, std::optional<BrowserSignIn::Provider> provider = {}) {
        return signIn.signIn(service(), provider);
    }

    FakeService fake;
    // Filled by the fake's handlers while a test runs. currentState() gives the state of the
    // latest start request, which a matching callback has to repeat.
    account::HandshakeRecord record;
    // Starts out with a token so that a test can show that signing in does not send it.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>(QStringLiteral("stored-token"));
};

// The e-mail sign-in error a call ends with, or none when it succeeded.
template <typename T>
std::optional<EmailCodeError> emailFailure(QCoro::Task<T>&& task) {
    // Only EmailCodeError becomes a result. Any other exception leaves the helper and fails the
    // calling test, so an unexpected error is not mistaken for success.
    try {
        runTask(std::move(task));
    } catch (const EmailCodeError& error) {
        return error;
    }
    return std::nullopt;
}

// One "METHOD path" text per request in the order recorded, so a test can compare a whole exchange
// and notice an extra or misplaced call.
std::vector<std::string> paths(const FakeService& fake) {
    std::vector<std::string> out;
    for (const auto& request : fake.requests()) out.push_back(request.method + " " + request.path);
    return out;
}

TEST_F(SignInTest, BrowserSignInExchangesTheCallbackCodeWithTheVerifier) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage("/native/login#step=1"));
    ScriptedBrowser browser;
    BrowserSignIn signIn(browser);
    std::optional<AccountSession> session;
    // The lambda has to stay alive as long as its task: a coroutine lambda finds its captures
    // through the lambda object, not in its own frame. Running a temporary one would leave them
    // dangling at the first suspension.
    auto run = [&]() -> QCoro::Task<> { session = co_await signIn.signIn(service(), BrowserSignIn::Provider::google); };
    auto task = run();
    ASSERT_TRUE(waitUntil([&] { return signIn.isOpen(); }));
    // The provider hint joins the fragment that the page already has, with '&' and not a second
    // '#'.
    EXPECT_EQ(browser.pages.back().toStdString(), loginPage("/native/login#step=1&provider=google"));
    EXPECT_EQ(browser.schemes.back(), QStringLiteral("com.dunmere.vellora.dev"));
    // Can be read only now: the state is made by the client and reaches the record with the start
    // request, which comes before the page opens.
    const QString state = QString::fromStdString(record.currentState());
    browser.answer(QStringLiteral("com.dunmere.vellora.dev:/auth/callback?code=c0de&state=") + state);
    ASSERT_TRUE(waitUntil([&] { return session.has_value(); }));
    EXPECT_EQ(session->token, QStringLiteral("session-token"));
    EXPECT_FALSE(signIn.isOpen());
    EXPECT_EQ(record.exchangedCode, "c0de");
    // Hashing the verifier from the exchange has to give the challenge from the start request,
    // which proves that both belong to the same attempt.
    EXPECT_EQ(NativeSignInHandshake::codeChallenge(QString::fromStdString(record.exchangedVerifier)).toStdString(),
              record.codeChallenge);
    EXPECT_EQ(paths(fake), (std::vector<std::string>{"GET /api/v1/auth/capabilities", "POST /api/v1/auth/native/start",
                                                     "POST /api/v1/auth/native/exchange"}));
    // A token is in storage, yet none of these requests carries it.
    for (const auto& request : fake.requests()) EXPECT_EQ(request.header("Authorization"), "") << request.path;
}

// The texts of the auth log lines once at least `count` have arrived.
std::vector<std::string> authLines(const ScopedRecordingSink& log, std::size_t count) {
    // The result of the wait is not used: if lines are missing, the caller's check of the count
    // fails and shows it.
    waitUntil([&] { return log.sink->lines(DiagnosticCategory::auth).size() >= count; }, std::chrono::seconds(2));
    std::vector<std::string> out;
    for (const auto& line : log.sink->lines(DiagnosticCategory::auth)) out.push_back(line.text.toStdString());
    return out;
}

// The user's browser as far as the application sees it: the page is handed
// to the desktop, and the login page's redirect makes the desktop start a
// second `vellora` with the callback address.
class RelayingOpener final : public UrlOpener {
public:
    RelayingOpener(QString program, QString bundle, account::HandshakeRecord& record)
        : program(std::move(program)), bundle(std::move(bundle)), record(record) {}
    // The start request has been answered by the time a page is opened, so the recorded state is
    // the one this attempt expects. The method returns without waiting for the process; the
    // callback arrives later through the socket.
    bool open(const QUrl& page) override {
        opened.push_back(page);
        relay.start(program, {bundle + QStringLiteral(":/auth/callback?state=") + QString::fromStdString(record.currentState())
                              + QStringLiteral("&code=relayed")});
        return true;
    }
    QString program;
    QString bundle;
    account::HandshakeRecord& record;
    std::vector<QUrl> opened;
    // A member, so the process outlives open(). The destructor of QProcess kills a process that
    // still runs, which is why the test waits for its end before reading the exit code.
    QProcess relay;
};

TEST_F(SignInTest, BrowserSignInTakesTheCallbackThatASecondVelloraHandsOver) {
    const QString program = binaryPath(QStringLiteral("bin/vellora"));
    if (!QFileInfo::exists(program)) VELLORA_SKIP_MISSING("the application is not part of this build");
    const QString bundle = QString::fromLatin1(build::bundleIdentifier);
    // The started program, the callback server and the sign-in have to agree on one identifier;
    // otherwise the relayed address would carry a scheme or reach a socket that nobody here waits
    // on.
    if (bundle != service().configuration().bundleID()) VELLORA_SKIP_MISSING("the application is built for another flavour");
    // Installed before the attempt, because the first expected line is logged at its very start.
    ScopedRecordingSink log;
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    CallbackUrlServer callbacks(bundle);
    ASSERT_TRUE(callbacks.isListening());
    RelayingOpener opener(program, bundle, record);
    DesktopBrowserAuthenticationSessionFactory browser(callbacks, opener);
    BrowserSignIn signIn(browser);

    // Waiting here also serves the callback server, so the second process can deliver its address
    // while the attempt is still suspended.
    const AccountSession session = runTask(signIn.signIn(service()));
    EXPECT_EQ(session.token, QStringLiteral("session-token"));
    EXPECT_EQ(record.exchangedCode, "relayed");
    EXPECT_FALSE(signIn.isOpen());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].toString(QUrl::FullyEncoded).toStdString(), loginPage());
    // waitForFinished() answers false for a process that has already ended.
    ASSERT_TRUE(opener.relay.state() == QProcess::NotRunning || opener.relay.waitForFinished(5000));
    EXPECT_EQ(opener.relay.exitCode(), 0);
    const auto lines = authLines(log, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Browser sign-in started (provider: any)");
    EXPECT_EQ(lines[1], "Browser session returned its callback (main thread: true)");
    // The line ends with a duration that varies, so only its beginning is compared.
    EXPECT_EQ(lines[2].rfind("Browser sign-in completed in ", 0), 0u) << lines[2];
}

// How an attempt ended: its CloudError sentence, "cancelled" or "signed in".
QCoro::Task<> recordEnding(QCoro::Task<AccountSession> attempt, std::optional<QString>& ending) {
    try {
        co_await std::move(attempt);
        ending = QStringLiteral("signed in");
    } catch (const CloudError& error) {
        ending = error.message();
    } catch (const CancelledError&) {
        ending = QStringLiteral("cancelled");
    }
}

// The attempt outlives the BrowserSignIn that started it: destroyed while a
// request is out or the page is open, the attempt still ends.
TEST_F(SignInTest, ABrowserSignInDestroyedMidAttemptEndsTheAttempt) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    {
        ScriptedBrowser browser;
        auto signIn = std::make_unique<BrowserSignIn>(browser);
        std::optional<QString> ending;
        auto task = recordEnding(signIn->signIn(service()), ending);
        ASSERT_TRUE(waitUntil([&] { return signIn->isOpen(); }));
        // Destroyed with the page open, so the attempt ends like one that the user cancelled, with
        // a CloudError.
        signIn.reset();
        ASSERT_TRUE(waitUntil([&] { return ending.has_value(); }, std::chrono::seconds(5)));
        EXPECT_EQ(*ending, QStringLiteral("Sign-in cancelled."));
    }
    {
        FakeService::Response held = FakeService::Response::json(200, "{}");
        // Longer than the five seconds allowed below, so an ending within that time comes from the
        // destruction and not from a late answer.
        held.delay = std::chrono::seconds(10);
        fake.respondOnce("POST", "/api/v1/auth/native/start", held);
        ScriptedBrowser browser;
        auto signIn = std::make_unique<BrowserSignIn>(browser);
        std::optional<QString> ending;
        // Sets the count back to zero, since the first half of the test has left its own requests
        // behind.
        fake.clearRequests();
        auto task = recordEnding(signIn->signIn(service()), ending);
        // The capabilities request is the first and the start request the second, so at two the
        // attempt is waiting for the held answer.
        ASSERT_TRUE(waitUntil([&] { return fake.requestCount() >= 2; }));
        signIn.reset();
        ASSERT_TRUE(waitUntil([&] { return ending.has_value(); }, std::chrono::seconds(5)));
        // An interrupted request ends in CancelledError, unlike the open page above, which ends in
        // a CloudError with a sentence.
        EXPECT_EQ(*ending, QStringLiteral("cancelled"));
        EXPECT_TRUE(browser.pages.empty());
    }
}

TEST_F(SignInTest, OverlappingAttemptsEndTheEarlierOneInsteadOfLeavingItWaiting) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    // The first start is answered last, so the first attempt opens its browser
    // last and keeps it; its state is the one recorded last.
    auto starts = std::make_shared<std::atomic<int>>(0);
    const std::string page = loginPage();
    fake.on("POST", "/api/v1/auth/native/start", [this, starts, page](const FakeService::Request& request) {
        // fetch_add() returns the old value, so only the first request sleeps. It does so before
        // taking the lock, because holding the mutex meanwhile would delay the second answer too
        // and undo the intended order.
        if (starts->fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard lock(record.mutex);
        record.state = account::bodyOf(request).value(QStringLiteral("state")).toString().toStdString();
        return FakeService::Response::json(200, R"({"requestId":"req-1","authorizationUrl":")" + page + R"("})");
    });
    ScriptedBrowser browser;
    BrowserSignIn signIn(browser);
    int cancelled = 0;
    int signedIn = 0;
    // Serves both attempts, so the counters tell how many ended each way but not which attempt it
    // was.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await signIn.signIn(service());
            ++signedIn;
        } catch (const CloudError& error) {
            if (error.message() == QStringLiteral("Sign-in cancelled.")) ++cancelled;
        }
    };
    auto first = run();
    auto second = run(); // both send their requests before either browser opens
    // The second attempt opens its page first and is cancelled when the delayed first one opens.
    // Two pages were made, but one session remains.
    ASSERT_TRUE(waitUntil([&] { return browser.pages.size() == 2 && cancelled == 1; }));
    EXPECT_TRUE(signIn.isOpen());
    // The recorded state and the browser's current session both come from the delayed attempt, so
    // the address matches what that session expects.
    browser.answer(QStringLiteral("com.dunmere.vellora.dev:/auth/callback?code=c&state=")
                   + QString::fromStdString(record.currentState()));
    ASSERT_TRUE(waitUntil([&] { return signedIn == 1; }));
    EXPECT_FALSE(signIn.isOpen());
}

TEST_F(SignInTest, CancelWhileTheBrowserIsOpenEndsTheAttemptAndASecondAttemptIsRefused) {
    ScopedRecordingSink log;
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    ScriptedBrowser browser;
    BrowserSignIn signIn(browser);
    signIn.cancel(); // nothing open: no effect
    std::optional<QString> failure;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await signIn.signIn(service());
        } catch (const CloudError& error) {
            failure = error.message();
        }
    };
    auto first = run();
    ASSERT_TRUE(waitUntil([&] { return signIn.isOpen(); }));
    EXPECT_EQ(browser.pages.back().toStdString(), loginPage()); // no hint without a provider
    try {
        // Refused because a page is already open. In the overlapping test above neither was open
        // when the second attempt began, so both went ahead.
        runTask(signIn.signIn(service()));
        ADD_FAILURE() << "a second attempt was accepted";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Sign-in is already open."));
    }
    // The refusal must not touch the first attempt, whose page stays open until the cancel()
    // below.
    EXPECT_TRUE(signIn.isOpen());
    signIn.cancel();
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("Sign-in cancelled."));
    EXPECT_FALSE(signIn.isOpen());
    const auto lines = authLines(log, 5);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Browser sign-in started (provider: any)");
    EXPECT_EQ(lines[1], "Browser sign-in started (provider: any)"); // the refused second attempt
    // The refused attempt is logged as a failure with its duration before the first one ends. The
    // number varies, so the text around it is checked in pieces.
    EXPECT_EQ(lines[2].rfind("Browser sign-in failed after ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(" ms: "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Sign-in is already open."), std::string::npos) << lines[2];
    // The session's own line comes before the failure of the attempt it belongs to, which is the
    // fifth line.
    EXPECT_EQ(lines[3], "Browser session cancelled (main thread: true)");
    EXPECT_NE(lines[4].find("Sign-in cancelled."), std::string::npos) << lines[4];
}

struct RefusalCase : vellora::test::NamedCase {
    std::string capabilities;
    std::string pageSuffix; // appended to http://127.0.0.1:<port>, or a whole address when it starts with "http"
    const char* sentence;
};

// WithParamInterface adds just the parameter to the existing fixture; TestWithParam would bring in
// a second ::testing::Test base.
class BrowserRefusal : public SignInTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BrowserRefusal, EndsWithItsSentence) {
    const RefusalCase& c = GetParam();
    // rfind() with position 0 tests for a prefix. The port is not known when the table is built,
    // so rows on the fake's own host give a suffix that is completed here.
    const std::string page = c.pageSuffix.rfind("http", 0) == 0 ? c.pageSuffix : loginPage(c.pageSuffix);
    account::installSignInRoutes(fake, record, c.capabilities, page);
    ScriptedBrowser browser;
    BrowserSignIn signIn(browser);
    try {
        runTask(signIn.signIn(service()));
        ADD_FAILURE() << "signed in";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message().toStdString(), std::string(c.sentence));
    }
    // Each refusal comes before a browser session is even made, so no page is ever handed out.
    EXPECT_TRUE(browser.pages.empty());
}

constexpr const char* unavailableSentence =
    "Cloud sign-in is currently unavailable. You can use free local notes and try signing in later.";
constexpr const char* unexpectedDestination = "The service returned an unexpected sign-in destination.";

// The first three rows fail on the capabilities, and unreadable JSON ends in the same sentence as
// a missing offer. The others offer S256 correctly but name a page that differs in scheme, host,
// path or query. The login path sits at the root of the service, not under its API path. A
// fragment is allowed, as the first browser test shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserRefusal,
    ::testing::Values(RefusalCase{"plainChallengeAlsoOffered", R"({"native":{"codeChallengeMethods":["S256","plain"]}})",
                                  "/native/login", unavailableSentence},
                      RefusalCase{"noNativeSignIn", R"({"methods":["google"]})", "/native/login", unavailableSentence},
                      RefusalCase{"capabilitiesNotJson", "not json", "/native/login", unavailableSentence},
                      RefusalCase{"otherHost", nativeCapabilities, "http://localhost:1/native/login", unexpectedDestination},
                      RefusalCase{"otherScheme", nativeCapabilities, "https://127.0.0.1/native/login", unexpectedDestination},
                      RefusalCase{"pathBelowLogin", nativeCapabilities, "/native/login/more", unexpectedDestination},
                      RefusalCase{"underTheApiPath", nativeCapabilities, "/api/v1/native/login", unexpectedDestination},
                      RefusalCase{"query", nativeCapabilities, "/native/login?next=x", unexpectedDestination}),
    vellora::test::caseName);

TEST_F(SignInTest, ACallbackWithAWrongStateIsNotExchanged) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    ScriptedBrowser browser;
    BrowserSignIn signIn(browser);
    std::optional<QString> failure;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await signIn.signIn(service());
        } catch (const CloudError& error) {
            failure = error.message();
        }
    };
    auto task = run();
    ASSERT_TRUE(waitUntil([&] { return signIn.isOpen(); }));
    browser.answer(QStringLiteral("com.dunmere.vellora.dev:/auth/callback?code=c&state=forged"));
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("Sign-in state did not match. Start again."));
    // The start request is still the last one, so the code that came with the wrong state was
    // never sent.
    EXPECT_EQ(fake.requests().back().path, "/api/v1/auth/native/start");
}

TEST_F(SignInTest, ABrowserThatCannotOpenFailsAtOnce) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    ScriptedBrowser browser;
    // Makes start() return false. The completion is not called in that case, so the attempt has to
    // end on the return value or it would wait for a callback that cannot come.
    browser.opens = false;
    BrowserSignIn signIn(browser);
    try {
        runTask(signIn.signIn(service()));
        ADD_FAILURE() << "signed in";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not open the sign-in browser."));
    }
    EXPECT_FALSE(signIn.isOpen());
}

TEST(SignInCapabilities, ReadsOnlyWhatIsOfferedExactly) {
    auto read = [](const char* json) { return SignInCapabilities::fromJSON(notes::JSONValue::fromJson(json)); };
    EXPECT_EQ(read("{}"), SignInCapabilities{});
    // A document that is not an object reads as one that offers nothing, not as an error.
    EXPECT_EQ(read("[]"), SignInCapabilities{});
    EXPECT_EQ(read("null"), SignInCapabilities{});
    const auto mixed = read(R"({"methods":["email",3,"google",null]})");
    // Entries that are not strings are skipped and the others keep their order; a `methods` that
    // is not a list counts as empty.
    EXPECT_EQ(mixed.methods, (QStringList{QStringLiteral("email"), QStringLiteral("google")}));
    EXPECT_TRUE(mixed.offersGoogle());
    EXPECT_FALSE(read(R"({"methods":["Google"]})").offersGoogle());
    EXPECT_TRUE(read(R"({"methods":"google"})").methods.isEmpty());
    // Other keys beside the method list do no harm, but the list itself has to hold exactly one
    // "S256": a repeated entry, a bare string or another shape does not count.
    EXPECT_TRUE(read(R"({"native":{"codeChallengeMethods":["S256"],"other":1}})").supportsNativeSignIn);
    EXPECT_FALSE(read(R"({"native":{"codeChallengeMethods":["S256","S256"]}})").supportsNativeSignIn);
    EXPECT_FALSE(read(R"({"native":{"codeChallengeMethods":"S256"}})").supportsNativeSignIn);
    EXPECT_FALSE(read(R"({"native":["S256"]})").supportsNativeSignIn);
    EXPECT_FALSE(read(R"({"native":{}})").supportsNativeSignIn);
}

TEST_F(SignInTest, EmailCodeSignInApprovesExchangesAndRevokesInOrder) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    // The blanks are removed before sending, and the returned request carries the trimmed address,
    // which verify() then goes on with.
    const EmailCodeRequest request = runTask(EmailCodeSignIn::requestCode(service(), QStringLiteral("  ada@example.com \n")));
    EXPECT_EQ(request.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(request.requestId, QStringLiteral("code-req"));
    EXPECT_EQ(request.developmentCode.value_or(QString()), QStringLiteral("123456"));
    EXPECT_EQ(account::bodyOf(fake.requests().back()).value(QStringLiteral("email")).toString(),
              QStringLiteral("ada@example.com"));
    // Starts the list afresh so that the comparison below covers the calls of verify() alone.
    fake.clearRequests();

    // Blanks and dashes are stripped from the typed code, so the service receives "123456".
    const AccountSession session = runTask(EmailCodeSignIn::verify(service(), request, QStringLiteral("12 34-56")));
    EXPECT_EQ(session.token, QStringLiteral("session-token"));
    const auto sent = fake.requests();
    // The revocation comes last, after the exchange, and takes back the intermediate token; the
    // session token returned to the caller is a different one.
    ASSERT_EQ(paths(fake), (std::vector<std::string>{"POST /api/v1/auth/verify", "POST /api/v1/auth/native/start",
                                                     "POST /api/v1/auth/native/approve", "POST /api/v1/auth/native/exchange",
                                                     "POST /api/v1/auth/logout"}));
    EXPECT_EQ(account::bodyOf(sent[0]).value(QStringLiteral("code")).toString(), QStringLiteral("123456"));
    // Only the approval and the revocation act for the signed-in browser and carry its token. The
    // start and the exchange go without one.
    EXPECT_EQ(sent[1].header("Authorization"), "");
    EXPECT_EQ(sent[2].header("Authorization"), "Bearer browser-token");
    EXPECT_EQ(account::bodyOf(sent[2]).value(QStringLiteral("approve")), QJsonValue(true));
    EXPECT_EQ(sent[3].header("Authorization"), "");
    EXPECT_EQ(sent[4].header("Authorization"), "Bearer browser-token");
    EXPECT_EQ(sent[4].body, "{}");
    EXPECT_EQ(record.exchangedCode, "one-time-code");
}

TEST_F(SignInTest, EmailCodePreChecksSendNothing) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    const EmailCodeRequest request{QStringLiteral("ada@example.com"), QStringLiteral("r"), std::nullopt};
    // The first code is one digit short. The second has six characters, but they are Arabic-Indic
    // digits, which the filter drops, so nothing is left.
    for (const QString& code : {QStringLiteral("12345"), QString::fromUtf8("\u0661\u0662\u0663\u0664\u0665\u0666")}) {
        const auto failure = emailFailure(EmailCodeSignIn::verify(service(), request, code));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), EmailCodeError::Kind::mismatch);
        EXPECT_EQ(failure->message(), QStringLiteral("Enter the six-digit code from the email."));
    }
    const auto failure = emailFailure(EmailCodeSignIn::requestCode(service(), QStringLiteral("ada@localhost")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), EmailCodeError::Kind::invalidEmail);
    // Covers the three calls above together: each was refused before any request went out.
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(SignInTest, AFailedApprovalStillRevokesTheBrowserToken) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    fake.on("POST", "/api/v1/auth/native/approve",
            [](const FakeService::Request&) { return FakeService::Response::json(403, R"({"error":{"code":"forbidden"}})"); });
    const EmailCodeRequest request{QStringLiteral("ada@example.com"), QStringLiteral("r"), std::nullopt};
    const auto failure = emailFailure(EmailCodeSignIn::verify(service(), request, QStringLiteral("123456")));
    ASSERT_TRUE(failure.has_value());
    // In the handshake a 403 means unavailable, whereas the same status while checking the code
    // would mean a mismatch.
    EXPECT_EQ(failure->kind(), EmailCodeError::Kind::unavailable);
    // The token was already issued when the approval failed, so it is revoked on this path as
    // well.
    EXPECT_EQ(paths(fake).back(), "POST /api/v1/auth/logout");
}

TEST_F(SignInTest, AnApprovalWithAnEmptyCallbackAddressDoesNotDecode) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    fake.on("POST", "/api/v1/auth/native/approve",
            [](const FakeService::Request&) { return FakeService::Response::json(200, R"({"callbackUrl":""})"); });
    const EmailCodeRequest request{QStringLiteral("ada@example.com"), QStringLiteral("r"), std::nullopt};
    const auto failure = emailFailure(EmailCodeSignIn::verify(service(), request, QStringLiteral("123456")));
    ASSERT_TRUE(failure.has_value());
    // The answer has status 200 but cannot be decoded, and it is reported with the same kind and
    // sentence as a lost connection.
    EXPECT_EQ(failure->kind(), EmailCodeError::Kind::network);
    EXPECT_EQ(failure->message(), QStringLiteral("Could not connect to Vellora. Check your connection and try again."));
    EXPECT_EQ(paths(fake).back(), "POST /api/v1/auth/logout");
}

TEST_F(SignInTest, AnEmptyApprovedCodeIsRefusedAfterTheRevocation) {
    // The last argument empties the code in the approved callback, so the address itself is well
    // formed and decodes.
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage(), "com.dunmere.vellora.dev", "");
    const EmailCodeRequest request{QStringLiteral("ada@example.com"), QStringLiteral("r"), std::nullopt};
    const auto failure = emailFailure(EmailCodeSignIn::verify(service(), request, QStringLiteral("123456")));
    ASSERT_TRUE(failure.has_value());
    // The callback check throws with status 0, which maps to the network kind, but its own
    // sentence is kept.
    EXPECT_EQ(failure->kind(), EmailCodeError::Kind::network);
    EXPECT_EQ(failure->message(), QStringLiteral("Sign-in code was missing. Start again."));
    // The revocation is the last request, so no exchange was tried with the empty code after it.
    EXPECT_EQ(paths(fake).back(), "POST /api/v1/auth/logout");
}

TEST_F(SignInTest, CodeRequestStatusesMapToTheSheetsSentences) {
    account::installSignInRoutes(fake, record, nativeCapabilities, loginPage());
    // Replaces a single answer of the installed login route, so only the next code request meets
    // the 429.
    fake.respondOnce("POST", "/api/v1/auth/login", FakeService::Response::json(429, "{}"));
    const auto failure = emailFailure(EmailCodeSignIn::requestCode(service(), QStringLiteral("ada@example.com")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), EmailCodeError::Kind::tooSoon);
    EXPECT_EQ(failure->message(), QStringLiteral("A code was sent a moment ago. Wait a minute, then ask for a new one."));
}

} // namespace
