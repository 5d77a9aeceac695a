/*
 * Drives the sign-in flow through its steps, from the address to the code or the browser, and
 * checks what each outcome leaves behind. The email tests use a real notes model against a fake
 * service, whose one-time answers bring in delays and failures; the Google tests pass in a small
 * coroutine instead. A task runs up to its first wait as soon as it is called, which lets a test
 * look at the busy flow, stop it or call it again before finishing the task with runTask.
 */
#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "FakeAccountRoutes.h"
#include "TestCases.h"

#include "VelloraProduct/Presenters/Account/SignInFlow.h"
#include "VelloraSupport/CloudError.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;
using Step = SignInFlow::Step;

namespace {

// A real notes model against the fake service's sign-in routes.
class Flow : public NotesFixture {
protected:
    // The base sets up first because the routes are added to the service it provides. The listed
    // methods include Google, which is what the test of the methods reads back later.
    void SetUp() override {
        NotesFixture::SetUp();
        account::installSignInRoutes(service, handshake, R"({"methods":["email","google"],"supportsNativeSignIn":true})",
                                     "https://login.example.org/");
    }

    // Matches a part of the target, so callers can leave out the prefix "/api/v1/". A count of
    // zero is how the tests show that nothing was sent.
    std::size_t requestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            if (request.target.find(path) != std::string::npos) ++count;
        return count;
    }

    // A flow on the code step after a real code request.
    void toCodeStep(SignInFlow& flow, NotesModel& notes) {
        flow.setEmail(u"ada@example.com"_s);
        runTask(flow.continueWithEmail(notes));
        // A failed ASSERT leaves only this helper; the test that called it carries on with its
        // next line.
        ASSERT_EQ(flow.step(), Step::code);
    }

    account::HandshakeRecord handshake;
};

TEST_F(Flow, TheCodeRoadEndsWithAStoredSession) {
    NotesModel& notes = localModel();
    SignInFlow flow;
    flow.setEmail(u"ada@example.com"_s);
    EXPECT_TRUE(flow.canContinueWithEmail());
    runTask(flow.continueWithEmail(notes));
    EXPECT_EQ(flow.step(), Step::code);
    ASSERT_TRUE(flow.request().has_value());
    EXPECT_EQ(flow.request()->requestId, u"code-req"_s);
    // The code sent along by a development service is offered separately and not typed in for the
    // user, so the field is still empty.
    EXPECT_EQ(flow.code(), QString());
    EXPECT_EQ(flow.note(), std::nullopt);
    EXPECT_EQ(flow.developmentCode(), u"123456"_s) << "a development service sends its code";
    EXPECT_FALSE(flow.canVerify());
    flow.setCode(u"12345"_s);
    EXPECT_FALSE(flow.canVerify()) << "five digits";
    flow.setCode(u"123456"_s);
    EXPECT_TRUE(flow.canVerify());
    EXPECT_TRUE(runTask(flow.verify(notes)));
    EXPECT_FALSE(flow.busy());
    EXPECT_TRUE(notes.hasSession());
    // The session has to be in the vault as well as in the model, otherwise it would not outlast
    // the running program.
    EXPECT_TRUE(vault->restore().has_value());
}

struct AddressCase : NamedCase {
    QString address;
};

// Flow is already a test class, so the parameter comes from WithParamInterface. TestWithParam
// would bring in a second Test base.
class Addresses : public Flow, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(Addresses, AnImplausibleAddressSendsNothing) {
    NotesModel& notes = localModel();
    SignInFlow flow;
    flow.setEmail(GetParam().address);
    runTask(flow.continueWithEmail(notes));
    EXPECT_EQ(flow.error(), std::optional(u"Enter a valid email address."_s));
    EXPECT_EQ(flow.step(), Step::start);
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(requestsTo("auth/login"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Refused, Addresses,
                         ::testing::Values(AddressCase{{"empty"}, QString()}, AddressCase{{"noAtSign"}, u"ada.example.com"_s},
                                           AddressCase{{"noDomainDot"}, u"ada@example"_s}),
                         caseName);

TEST_F(Flow, ASecondRequestWhileOneRunsStartsNothing) {
    NotesModel& notes = localModel();
    // The delay keeps the first request open long enough for the two calls that follow.
    service.respondOnce(
        "POST", "/api/v1/auth/login",
        {200, R"({"requestId":"slow","devCode":"654321"})", "application/json", {}, std::chrono::milliseconds(600)});
    SignInFlow flow;
    flow.setEmail(u"ada@example.com"_s);
    // Kept and not awaited: the call has already run up to its first wait, so busy is true on the
    // next line.
    QCoro::Task<> first = flow.continueWithEmail(notes);
    ASSERT_TRUE(flow.busy());
    runTask(flow.continueWithEmail(notes));
    EXPECT_EQ(flow.error(), std::nullopt) << "a plausible address while busy clears the error";
    // The address is checked before the busy state. That is why a bad address shows its error even
    // now, while a good one only clears the error and sends nothing.
    flow.setEmail(u"nope"_s);
    runTask(flow.continueWithEmail(notes));
    EXPECT_EQ(flow.error(), std::optional(u"Enter a valid email address."_s));
    // Finishes the first request. Its id "slow" must arrive although the address field was changed
    // in the meantime.
    runTask(std::move(first));
    EXPECT_EQ(requestsTo("auth/login"), 1u);
    EXPECT_EQ(flow.request()->requestId, u"slow"_s);
}

TEST_F(Flow, ANewCodeGoesToTheRequestsAddressAndSaysSo) {
    NotesModel& notes = localModel();
    SignInFlow flow;
    toCodeStep(flow, notes);
    // Changes the field but not the request. The new code has to go to the address that the
    // request was made for, which the body of the last request shows.
    flow.setEmail(u"someone.else@example.com"_s);
    flow.setCode(u"111"_s);
    runTask(flow.resend(notes));
    EXPECT_EQ(flow.note(), std::optional(u"A new code is on its way."_s));
    EXPECT_EQ(flow.code(), QString());
    EXPECT_EQ(flow.error(), std::nullopt);
    const auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().body.find("ada@example.com"), std::string::npos);

    // Replaces the route's answer once, so this second resend fails while the routes themselves
    // stay as they were.
    service.respondOnce("POST", "/api/v1/auth/login", FakeService::Response::json(503, "{}"));
    // Copied before the call, so that the comparison below is with the old request and not with
    // whatever the flow holds afterwards.
    const EmailCodeRequest kept = *flow.request();
    runTask(flow.resend(notes));
    EXPECT_TRUE(flow.error().has_value());
    EXPECT_EQ(flow.note(), std::nullopt);
    EXPECT_EQ(flow.request(), std::optional(kept)) << "the previous code stays usable";
    EXPECT_FALSE(flow.busy());
}

TEST_F(Flow, AWrongCodeKeepsTheCodeAndTheRequest) {
    NotesModel& notes = localModel();
    SignInFlow flow;
    toCodeStep(flow, notes);
    flow.setCode(u"999999"_s);
    // The code is six digits long and so passes canVerify; the refusal comes from the service.
    // Code and request are kept so that the user can correct a digit without asking for a new
    // code.
    service.respondOnce("POST", "/api/v1/auth/verify",
                        FakeService::Response::json(400, R"({"error":"invalid_code","message":"Invalid code"})"));
    EXPECT_FALSE(runTask(flow.verify(notes)));
    EXPECT_TRUE(flow.error().has_value());
    EXPECT_FALSE(flow.error()->isEmpty());
    EXPECT_EQ(flow.code(), u"999999"_s);
    EXPECT_TRUE(flow.request().has_value());
    EXPECT_EQ(flow.step(), Step::code);
    EXPECT_FALSE(notes.hasSession());
}

TEST_F(Flow, StoppingAWaitingCheckShowsNothingAndSignsNobodyIn) {
    NotesModel& notes = localModel();
    SignInFlow flow;
    toCodeStep(flow, notes);
    flow.setCode(u"123456"_s);
    service.respondOnce("POST", "/api/v1/auth/verify",
                        {200, R"({"token":"browser-token"})", "application/json", {}, std::chrono::milliseconds(2000)});
    // The check is now waiting for an answer that takes two seconds, which leaves time to stop it.
    QCoro::Task<bool> checking = flow.verify(notes);
    ASSERT_TRUE(flow.busy());
    ASSERT_TRUE(flow.hasStopPending());
    flow.stopPending();
    // A stopped check ends normally with false. It throws nothing and sets no error, because the
    // user asked for it.
    EXPECT_FALSE(runTask(std::move(checking)));
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_FALSE(flow.busy());
    EXPECT_FALSE(flow.hasStopPending());
    expectNothingFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(notes.hasSession());
}

TEST_F(Flow, StoppingAWaitingRequestStaysOnTheStartStep) {
    NotesModel& notes = localModel();
    // The same stop one step earlier. The id "late" must not become the flow's request, or the
    // flow would move on to a code step nobody waits for.
    service.respondOnce("POST", "/api/v1/auth/login",
                        {200, R"({"requestId":"late"})", "application/json", {}, std::chrono::milliseconds(2000)});
    SignInFlow flow;
    flow.setEmail(u"ada@example.com"_s);
    QCoro::Task<> requesting = flow.continueWithEmail(notes);
    flow.stopPending();
    runTask(std::move(requesting));
    EXPECT_EQ(flow.step(), Step::start);
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_EQ(flow.request(), std::nullopt);
    EXPECT_FALSE(flow.busy());
}

TEST_F(Flow, VerifyWithoutARequestChangesNothing) {
    NotesModel& notes = localModel();
    // Starts on the code step with an address and six digits but without a request. The digits
    // alone are not enough: verify returns false before it gets busy or sends anything.
    SignInFlow flow(SignInFlow::Initial{Step::code, u"ada@example.com"_s, u"123456"_s});
    EXPECT_EQ(flow.codeAddress(), u"ada@example.com"_s);
    EXPECT_FALSE(flow.canVerify());
    EXPECT_FALSE(runTask(flow.verify(notes)));
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(requestsTo("auth/verify"), 0u);
}

TEST_F(Flow, ADifferentEmailGoesBackKeepingTheAddress) {
    NotesModel& notes = localModel();
    SignInFlow flow;
    toCodeStep(flow, notes);
    flow.setCode(u"12"_s);
    // Drops the code and the request together, as a code is of no use without its request, but
    // leaves the address to be corrected.
    flow.useDifferentEmail();
    EXPECT_EQ(flow.step(), Step::start);
    EXPECT_EQ(flow.email(), u"ada@example.com"_s);
    EXPECT_EQ(flow.code(), QString());
    EXPECT_EQ(flow.request(), std::nullopt);
}

TEST_F(Flow, MethodsAreReadOnceAndAFailureHidesGoogle) {
    NotesModel& notes = localModel();
    {
        // While the methods are unread, an expected Google button keeps its place, so the layout
        // need not jump when the answer arrives.
        SignInFlow flow(SignInFlow::Initial{.expectsGoogle = true});
        EXPECT_TRUE(flow.keepsGooglePlace());
        QCoro::Task<> first = flow.loadMethods([&]() -> QCoro::Task<SignInCapabilities> {
            QCoro::Task<SignInCapabilities> reading = notes.signInCapabilities();
            co_return co_await std::move(reading);
        });
        // Runs while the first reading is still open and must not count. Had this failure been
        // taken over, Google would be hidden, as the next block shows.
        runTask(flow.loadMethods([]() -> QCoro::Task<SignInCapabilities> { throw CloudError(u"no"_s, 0); }));
        runTask(std::move(first));
        EXPECT_TRUE(flow.offersGoogle());
        EXPECT_FALSE(flow.keepsGooglePlace());
        EXPECT_EQ(requestsTo("auth/capabilities"), 1u);
    }
    {
        SignInFlow flow(SignInFlow::Initial{.expectsGoogle = true});
        // This lambda has no co_await or co_return, so it is a plain function and throws when
        // called, before any task exists. The flow has to treat that as a failed reading too.
        runTask(flow.loadMethods([]() -> QCoro::Task<SignInCapabilities> { throw CloudError(u"offline"_s, 0); }));
        EXPECT_FALSE(flow.offersGoogle());
        EXPECT_FALSE(flow.keepsGooglePlace());
        EXPECT_EQ(flow.error(), std::nullopt) << "a failed reading says nothing";
    }
    {
        // An offer given at the start counts as already read, even when it is false, so the
        // expectation no longer holds a place.
        SignInFlow known(SignInFlow::Initial{.offersGoogle = false, .expectsGoogle = true});
        EXPECT_TRUE(known.methodsRead());
        EXPECT_FALSE(known.keepsGooglePlace());
    }
}

struct GoogleCase : NamedCase {
    bool offered;
    std::optional<QString> failure; // none: the browser sign-in works
    bool result;
    Step step;
    std::optional<QString> error;
};

class Google : public ::testing::TestWithParam<GoogleCase> {};

TEST_P(Google, EndsInTheBrowserOrBackAtTheStart) {
    const auto& c = GetParam();
    SignInFlow flow(SignInFlow::Initial{.offersGoogle = c.offered});
    int calls = 0;
    // Stands in for the browser sign-in and counts its calls. The co_return makes it a coroutine,
    // so its exception is kept in the task and comes out where the flow awaits it.
    const bool done = runTask(flow.continueWithGoogle([&](BrowserSignIn::Provider) -> QCoro::Task<> {
        ++calls;
        if (c.failure) throw CloudError(*c.failure, 0);
        co_return;
    }));
    EXPECT_EQ(done, c.result);
    // When Google is not offered, the browser must not be opened at all.
    EXPECT_EQ(calls, c.offered ? 1 : 0);
    EXPECT_EQ(flow.step(), c.step);
    EXPECT_EQ(flow.error(), c.error);
}

// The two failing rows differ only in their sentence: a cancelled sign-in goes back to the start
// silently, other failures show their text. Success stays on the browser step.
INSTANTIATE_TEST_SUITE_P(
    Browser, Google,
    ::testing::Values(
        GoogleCase{{"notOffered"}, false, std::nullopt, false, Step::start, std::nullopt},
        GoogleCase{{"signedIn"}, true, std::nullopt, true, Step::browser, std::nullopt},
        GoogleCase{{"cancelledInBrowser"}, true, u"Sign-in cancelled."_s, false, Step::start, std::nullopt},
        GoogleCase{
            {"failed"}, true, u"The browser could not be opened."_s, false, Step::start, u"The browser could not be opened."_s}),
    caseName);

TEST(SignInSentence, ServiceSentencesElseTheGeneralOne) {
    // make_exception_ptr wraps the errors without a throw. The two service errors show their own
    // sentence; another exception's text, here "x", is not shown.
    EXPECT_EQ(SignInFlow::sentence(std::make_exception_ptr(EmailCodeError(EmailCodeError::Kind::tooSoon, u"Wait."_s))),
              u"Wait."_s);
    EXPECT_EQ(SignInFlow::sentence(std::make_exception_ptr(CloudError(u"Busy."_s, 0))), u"Busy."_s);
    EXPECT_EQ(SignInFlow::sentence(std::make_exception_ptr(std::runtime_error("x"))), u"Could not sign in. Try again."_s);
}

TEST(SignInPolicies, LinksGoToTheWebsitesPages) {
    EXPECT_TRUE(SignInFlow::policyAddress(u"terms"_s).path().endsWith(u"/terms"_s));
    EXPECT_TRUE(SignInFlow::policyAddress(u"privacy"_s).path().endsWith(u"/privacy"_s));
    EXPECT_EQ(SignInFlow::policyAddress(u"terms"_s).scheme(), u"https"_s);
    // A name that is not a known page gives an empty address and is not joined to the website's.
    EXPECT_TRUE(SignInFlow::policyAddress(u"../etc"_s).isEmpty());
}

} // namespace
