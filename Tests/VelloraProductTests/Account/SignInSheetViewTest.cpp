/*
 * Drives the sign-in sheet of a loaded window with keys and clicks, while a fake service answers
 * the HTTP requests and a fake browser session takes the place of the system browser. A test calls
 * install() for the routes, makes a model, and hands it to openSheet(), which loads the window and
 * shows the sheet. From then on it acts on named items and reads the outcome from flow(), the view
 * and the model. Work finishes asynchronously, so nearly every action is followed by a waitUntil()
 * on the state it should lead to. One-time answers are queued before the click that uses them.
 */
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "AccessibilityEvents.h"
#include "Artefacts.h"
#include "FakeAccountRoutes.h"
#include "QmlTestSupport.h"

#include "VelloraProduct/Presenters/Account/SignInFlow.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QTest>
#include <QTimer>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;
using Step = SignInFlow::Step;

namespace {

// A browser page that stays open until the user cancels it in the app.
class WaitingBrowserSessions final : public BrowserAuthenticationSessionFactory {
public:
    // start() reports success but leaves the completion uncalled, so the sign-in stays in its
    // browser step until cancel() is called.
    class Session final : public BrowserAuthenticationSession {
    public:
        explicit Session(Completion completion) : m_completion(std::move(completion)) {}
        bool start() override { return true; }
        void cancel() override {
            // The completion is taken out of the member before it runs, so a second cancel() finds
            // null and reports nothing. The result carries no callback address, and its second
            // field, true, marks the cancellation.
            if (auto completion = std::exchange(m_completion, nullptr)) completion({std::nullopt, true, {}});
        }

    private:
        Completion m_completion;
    };

    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString&,
                                                       BrowserAuthenticationSession::Completion completion) override {
        ++made;
        return std::make_unique<Session>(std::move(completion));
    }
    // Counts the sessions asked for, so a test can wait for the browser to be really open. The
    // flow's step alone does not tell it that.
    int made = 0;
};

// A browser in which the user approves at once: it comes back with the
// callback the service's approval names.
class ApprovingBrowserSessions final : public BrowserAuthenticationSessionFactory {
public:
    // The record is held by reference: the state it names is filled in by the handshake with the
    // service, after this factory has been made.
    explicit ApprovingBrowserSessions(account::HandshakeRecord& record) : m_record(record) {}

    class Session final : public BrowserAuthenticationSession {
    public:
        Session(account::HandshakeRecord& record, Completion completion)
            : m_record(record), m_completion(std::move(completion)) {}
        bool start() override {
            // The zero timer puts the answer off to the event loop, so start() returns before the
            // completion runs. The lambda holds its own copy of the completion and a reference to
            // the record itself, not to this session, so it still works if the session is gone by
            // then. The state is read when the timer fires: a state of "abc" gives
            // "...callback?state=abc&code=one-time-code".
            QTimer::singleShot(0, [completion = m_completion, &record = m_record] {
                completion({QStringLiteral("com.dunmere.vellora.dev:/auth/callback?state=")
                                + QString::fromStdString(record.currentState()) + QStringLiteral("&code=one-time-code"),
                            false,
                            {}});
            });
            return true;
        }
        void cancel() override {}

    private:
        account::HandshakeRecord& m_record;
        Completion m_completion;
    };

    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString&,
                                                       BrowserAuthenticationSession::Completion completion) override {
        return std::make_unique<Session>(m_record, std::move(completion));
    }

private:
    account::HandshakeRecord& m_record;
};

// The sign-in sheet of the real window, typed into with real keys.
class SignInSheetFixture : public LoadedWindowFixture {
protected:
    // The waiting browser is the default. It is kept in `browsers` as well, so that tests can read
    // its count; a test that puts another factory into the platform leaves `browsers` behind,
    // unused.
    void SetUp() override {
        LoadedWindowFixture::SetUp();
        browsers = std::make_shared<WaitingBrowserSessions>();
        platform.browserSessions = browsers;
    }

    // Must run before the sheet opens, because the sheet reads the sign-in methods from the
    // service. The login page's address is built on the fake service's own base address. The
    // routes are given `handshake`, the same record ApprovingBrowserSessions takes its state from.
    void install() {
        QUrl page = service.baseUrl();
        page.setPath(QStringLiteral("/native/login"));
        account::installSignInRoutes(service, handshake,
                                     R"({"methods":["email","google"],"native":{"codeChallengeMethods":["S256"]}})",
                                     page.toString().toStdString());
    }

    // Returns null when the window does not load or the sheet does not appear in time, so callers
    // assert on the result before they touch any item.
    QQuickWindow* openSheet(NotesModel& notes) {
        if (!load(notes)) return nullptr;
        view->setShowingSignIn(true);
        // flow() is tested first because it is null while there is no sheet item; once it is set,
        // sheetItem() can be dereferenced.
        if (!waitUntil([&] { return flow() != nullptr && sheetItem()->isVisible(); })) return nullptr;
        settleLayout(window);
        return window;
    }

    QQuickItem* sheetItem() const { return item(u"signInSheetContent"_s); }
    // Looked up afresh on each call, and null while the sheet does not exist. Tests call it again
    // after each step and keep no pointer that closing the sheet could leave dangling.
    SignInFlow* flow() const {
        QQuickItem* sheet = sheetItem();
        return sheet ? sheet->property("current").value<SignInFlow*>() : nullptr;
    }

    // Continue with Google, once offered. The block fades in and opens its
    // place; it is clicked once it stands still.
    void continueWithGoogle() {
        // These assertions return from this helper, not from the test that called it; after a
        // failure here the test runs on to its own next check.
        ASSERT_TRUE(waitUntil([&] { return flow()->offersGoogle(); }));
        QQuickItem* block = item(u"googleBlock"_s);
        ASSERT_TRUE(waitUntil([&] { return block->opacity() == 1 && block->height() >= block->implicitHeight(); }));
        settleLayout(window);
        click(u"continueWithGoogle"_s);
    }

    account::HandshakeRecord handshake;
    std::shared_ptr<WaitingBrowserSessions> browsers;
};

// The whole email path by keyboard: an address is refused and completed, then a code is entered,
// and the session is stored.
TEST_F(SignInSheetFixture, TheEmailCodeRoadStoresASessionAndCloses) {
    install();
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return item(u"emailField"_s)->hasActiveFocus(); }));
    type(u"ada"_s);
    key(Qt::Key_Return);
    EXPECT_EQ(flow()->error(), std::optional(u"Enter a valid email address."_s));
    EXPECT_TRUE(shown(u"emailError"_s));
    type(u"@example.com"_s);
    EXPECT_EQ(flow()->email(), u"ada@example.com"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::code; }));
    settleLayout(window);
    // The address closes a sentence on the page, hence the full stop in the expected text.
    EXPECT_EQ(findByName(window, u"codeAddress"_s)->property("text").toString(), u"ada@example.com."_s);
    ASSERT_TRUE(waitUntil([&] { return item(u"codeInput"_s)->hasActiveFocus(); }));
    // The "a" and the "-" are dropped, which leaves 1234567, and the first six digits are kept.
    type(u"12a3-4567"_s);
    EXPECT_EQ(flow()->code(), u"123456"_s) << "letters are dropped, a seventh digit too";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn(); }));
    EXPECT_TRUE(notes.hasSession());
}

// A token the keyring vault will not keep (one with a space) ends the
// browser sign-in with what failed: the account could not be stored.
TEST_F(SignInSheetFixture, ATokenTheVaultRefusesSaysTheAccountWasNotStored) {
    install();
    // The exchange itself succeeds with 200. The space in "tok en" does its work later, when the
    // token is to be stored, so the error must be the one about the keyring and not one about the
    // service.
    service.on("POST", "/api/v1/auth/native/exchange",
               [](const FakeService::Request&) { return FakeService::Response::json(200, account::sessionJson("tok en")); });
    // The sessions from SetUp() wait for a cancel and would leave this sign-in hanging. The
    // approving ones are put in place before the model is made and the sheet is opened.
    platform.browserSessions = std::make_shared<ApprovingBrowserSessions>(handshake);
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    continueWithGoogle();
    ASSERT_TRUE(waitUntil([&] { return flow()->error().has_value(); })) << "the sign-in ends";
    EXPECT_EQ(flow()->error(), std::optional(u"Vellora could not store your account in the login keyring: the service sent a "
                                             u"session token that cannot be used. Sign in again."_s));
    // A failed store leaves no half-made session, and the sheet stays open with its message so
    // that the user can try again.
    EXPECT_FALSE(notes.hasSession());
    EXPECT_TRUE(view->showingSignIn());
}

// The code step as a screen reader meets it: a dialog named by its heading,
// the address heard once (in the sentence that sends the code to it), and a
// refused code's sentence an alert, posted as it appears.
TEST_F(SignInSheetFixture, AScreenReaderHearsTheCodeStepOnceAndItsErrorAsAnAlert) {
    install();
    AccessibilityEvents reader;
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return item(u"emailField"_s)->hasActiveFocus(); }));
    type(u"ada@example.com"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::code; }));
    settleLayout(window);
    // Takes a new snapshot of the accessible tree on each call, so a count describes the window as
    // it is at that moment.
    const auto count = [&](const std::function<bool(const AccessibleElement&)>& matches) {
        const std::vector<AccessibleElement> tree = accessibleTree(window);
        return std::count_if(tree.begin(), tree.end(), matches);
    };
    // Exactly one match catches both faults: an address that is missing, and one read out again by
    // a second element.
    EXPECT_EQ(count([](const AccessibleElement& element) { return element.name.contains(u"ada@example.com"_s); }), 1);
    EXPECT_EQ(count([](const AccessibleElement& element) {
                  return element.role == QAccessible::Dialog && element.name == u"Check your email"_s;
              }),
              1);
    // The dialog takes its name from this heading, so the same words are expected once under each
    // of the two roles.
    EXPECT_EQ(count([](const AccessibleElement& element) {
                  return element.role == QAccessible::Heading && element.name == u"Check your email"_s;
              }),
              1);

    service.respondOnce("POST", "/api/v1/auth/verify",
                        FakeService::Response::json(400, R"({"error":"invalid_code","message":"Invalid code"})"));
    ASSERT_TRUE(waitUntil([&] { return item(u"codeInput"_s)->hasActiveFocus(); }));
    // Cleared once the code field has the focus, so that events posted while the window loaded and
    // changed step cannot pass for the alert.
    reader.clear();
    type(u"000000"_s);
    click(u"verify"_s);
    // Waits for the end of the check as well as for the error, so that what follows sees a sheet
    // at rest.
    ASSERT_TRUE(waitUntil([&] { return flow()->error().has_value() && !flow()->busy(); }));
    QQuickItem* error = item(u"codeError"_s);
    ASSERT_TRUE(error && shown(u"codeError"_s));
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(error);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), *flow()->error());
    // The event may arrive after the text is on screen, so it is waited for. Only events posted
    // for this very item count.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<QAccessible::Event> posted = reader.of(error);
        return std::find(posted.begin(), posted.end(), QAccessible::Alert) != posted.end();
    })) << "the refusal is spoken where the user is";
}

// Two checks run from one sheet: the first is refused and leaves the code in place, the second is
// cancelled while its answer is outstanding.
TEST_F(SignInSheetFixture, AWrongCodeStaysWithItsErrorAndCancelDuringACheckClosesQuietly) {
    install();
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    flow()->setEmail(u"ada@example.com"_s);
    click(u"continueWithEmail"_s);
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::code; }));
    service.respondOnce("POST", "/api/v1/auth/verify",
                        FakeService::Response::json(400, R"({"error":"invalid_code","message":"Invalid code"})"));
    ASSERT_TRUE(waitUntil([&] { return item(u"codeInput"_s)->hasActiveFocus(); }));
    type(u"000000"_s);
    click(u"verify"_s);
    ASSERT_TRUE(waitUntil([&] { return flow()->error().has_value() && !flow()->busy(); }));
    // The refused code is kept, so the next click on verify sends it again without any typing.
    EXPECT_EQ(flow()->code(), u"000000"_s);
    EXPECT_TRUE(shown(u"codeError"_s));
    EXPECT_TRUE(view->showingSignIn());

    // Holding the answer back for two seconds leaves time to see busy() and to press cancel while
    // the check is still running.
    service.respondOnce("POST", "/api/v1/auth/verify",
                        {200, R"({"token":"browser-token"})", "application/json", {}, std::chrono::milliseconds(2000)});
    click(u"verify"_s);
    ASSERT_TRUE(waitUntil([&] { return flow()->busy(); }));
    click(u"cancelCode"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn(); }));
    expectNothingFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(notes.hasSession()) << "the stopped check signs nobody in";
}

TEST_F(SignInSheetFixture, SendANewCodeEmptiesTheBoxesAndTheNewCodeIsTypedAndChecked) {
    install();
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return item(u"emailField"_s)->hasActiveFocus(); }));
    type(u"ada@example.com"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::code; }));
    settleLayout(window);
    ASSERT_TRUE(waitUntil([&] { return item(u"codeInput"_s)->hasActiveFocus(); }));
    // Five digits fill boxes 0 to 4 and leave box 5 empty, so this code is incomplete and has not
    // been checked when the new one is asked for.
    type(u"11111"_s);
    // Reads the digit from the first child of the box. A box that is not found gives "?", so it
    // cannot be taken for an empty one in the comparisons below.
    const auto box = [&](int index) {
        QQuickItem* found = item(u"codeBox"_s + QString::number(index));
        return found ? found->childItems().value(0)->property("text").toString() : u"?"_s;
    };
    ASSERT_EQ(box(4), u"1"_s);

    // The new request has an id of its own, which lets the end of the test tell whether the check
    // used it or kept the earlier one.
    service.respondOnce("POST", "/api/v1/auth/login",
                        FakeService::Response::json(200, R"({"requestId":"code-req-2","devCode":"654321"})"));
    click(u"sendNewCode"_s);
    ASSERT_TRUE(waitUntil([&] { return flow()->note() == std::optional(u"A new code is on its way."_s); }));
    settleLayout(window);
    EXPECT_TRUE(shown(u"codeNote"_s));
    for (int index = 0; index < 6; ++index) EXPECT_EQ(box(index), QString()) << "box " << index;
    // With no digits entered there is nothing to check, so the button must be off again.
    EXPECT_FALSE(item(u"verify"_s)->isEnabled());

    // The keyboard is back in the first box: the new code is typed at once.
    EXPECT_TRUE(item(u"codeInput"_s)->hasActiveFocus());
    EXPECT_TRUE(item(u"codeBox0"_s)->property("active").toBool());
    // The click could have left the focus on this button, and the digits typed next would then
    // miss the boxes.
    EXPECT_FALSE(item(u"sendNewCode"_s)->hasActiveFocus());
    type(u"654321"_s);
    EXPECT_EQ(flow()->code(), u"654321"_s);
    EXPECT_EQ(box(0), u"6"_s);
    EXPECT_EQ(box(5), u"1"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn(); }));
    // Looks through what the service received. Exactly one check means that neither the five old
    // digits nor the sixth new one set off a check by itself; Return did.
    std::vector<FakeService::Request> checks;
    for (const auto& request : service.requests())
        if (request.method == "POST" && request.path == "/api/v1/auth/verify") checks.push_back(request);
    ASSERT_EQ(checks.size(), 1u);
    const QJsonObject sent = account::bodyOf(checks.front());
    EXPECT_EQ(sent.value(u"code"_s).toString(), u"654321"_s);
    EXPECT_EQ(sent.value(u"requestId"_s).toString(), u"code-req-2"_s) << "the check names the new code's request";
    EXPECT_TRUE(notes.hasSession());
}

TEST_F(SignInSheetFixture, GoogleCancelledInTheBrowserReturnsToTheStart) {
    install();
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    continueWithGoogle();
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::browser; }));
    settleLayout(window);
    EXPECT_TRUE(shown(u"cancelBrowser"_s));
    // The step can change before the session is made, so the count is waited for. Cancelling
    // earlier would not exercise a session that is open.
    ASSERT_TRUE(waitUntil([&] { return browsers->made == 1; })) << "the login page is open in the browser";
    click(u"cancelBrowser"_s);
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::start; }));
    // A cancellation is the user's own choice and is not reported as an error.
    EXPECT_EQ(flow()->error(), std::nullopt);
    EXPECT_TRUE(view->showingSignIn()) << "the sheet stays open";
}

TEST_F(SignInSheetFixture, TheRememberedGooglePlaceIsKeptUntilTheMethodsAreRead) {
    install();
    NotesModel& notes = localModel();
    // This first reading uses the normal answer, which offers Google, and leaves the hint in the
    // model. It has to finish before the slow answer is queued below, or it would use that one up.
    runTask(notes.signInCapabilities());
    ASSERT_TRUE(notes.signInGoogleHint()) << "an earlier reading offered Google";
    // The service no longer offers it, and answers slowly.
    service.respondOnce("GET", "/api/v1/auth/capabilities",
                        {200,
                         R"({"methods":["email"],"native":{"codeChallengeMethods":["S256"]}})",
                         "application/json",
                         {},
                         std::chrono::milliseconds(1500)});
    ASSERT_NE(openSheet(notes), nullptr);
    // Until the slow answer arrives the block takes up its height but cannot be used: the hint
    // reserves the place without offering the method.
    EXPECT_TRUE(flow()->keepsGooglePlace());
    EXPECT_FALSE(flow()->offersGoogle());
    EXPECT_FALSE(item(u"continueWithGoogle"_s)->isEnabled());
    EXPECT_GT(item(u"googleBlock"_s)->height(), 0) << "the place is kept";
    // The first wait covers the delay of 1.5 seconds and the reading; the second covers the time
    // the block takes to disappear after that.
    ASSERT_TRUE(waitUntil([&] { return !flow()->keepsGooglePlace(); }, std::chrono::seconds(8)));
    ASSERT_TRUE(waitUntil([&] { return !item(u"googleBlock"_s)->isVisible(); }, std::chrono::seconds(5)));
}

TEST_F(SignInSheetFixture, NotNowAndEscapeCloseTheModalSheet) {
    install();
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn(); }));
    // The window is already loaded, so the sheet is shown again through the view and not through
    // openSheet(), which would load it a second time.
    view->setShowingSignIn(true);
    ASSERT_TRUE(waitUntil([&] { return sheetItem() && sheetItem()->isVisible(); }));
    settleLayout(window);
    click(u"notNow"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn(); }));
}

class SignInArtefacts : public SignInSheetFixture, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    void save(const QString& name) { saveArtefact(window, u"account"_s, name, GetParam()); }
};

// Takes the sheet through its states by calling the flow directly, saving a picture at each one.
// The appearance is applied first, so the window is created with it.
TEST_P(SignInArtefacts, EachStepWithAnErrorRendersForAPerson) {
    GetParam().apply();
    install();
    NotesModel& notes = localModel();
    ASSERT_NE(openSheet(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return flow()->offersGoogle(); }));
    flow()->setEmail(u"ada"_s);
    flow()->submitEmail(&notes);
    // No wait is needed here: a malformed address is refused at once, without asking the service.
    save(u"sign-in-start-error"_s);
    flow()->setEmail(u"ada@example.com"_s);
    flow()->submitEmail(&notes);
    ASSERT_TRUE(waitUntil([&] { return flow()->step() == Step::code; }));
    service.respondOnce("POST", "/api/v1/auth/verify",
                        FakeService::Response::json(400, R"({"error":"invalid_code","message":"Invalid code"})"));
    flow()->setCode(u"000000"_s);
    flow()->submitCode(&notes);
    ASSERT_TRUE(waitUntil([&] { return flow()->error().has_value() && !flow()->busy(); }));
    save(u"sign-in-code-error"_s);
    flow()->sendNewCode(&notes);
    ASSERT_TRUE(waitUntil([&] { return flow()->note().has_value() && !flow()->busy(); }));
    save(u"sign-in-new-code"_s);
    // The first window is closed before another is loaded for the cloud model. That model starts
    // with no session, so its window shows the sign-in by itself and setShowingSignIn() is not
    // called.
    closeWindow();

    NotesModel& cloud = cloudModel(std::nullopt);
    ASSERT_NE(load(cloud), nullptr);
    // The landing as it stands once the service has named its sign-in methods.
    ASSERT_TRUE(waitUntil([&] { return flow() != nullptr && flow()->offersGoogle(); }));
    save(u"sign-in-landing"_s);
}

INSTANTIATE_TEST_SUITE_P(Appearances, SignInArtefacts, testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
