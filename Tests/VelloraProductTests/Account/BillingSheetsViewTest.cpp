/*
 * Drives the plan sheet and the credit top-up sheet in a loaded window, with billing and credit
 * answers coming from the fixture's fake service. `BillingSheets` opens a sheet through the view,
 * presses named controls and reads back texts, enabled states and recorded requests. Billing
 * answers have to be set before the step that reads them, and most results arrive later, so the
 * tests wait for a visible change before they check. Two parameterised classes reuse the fixture,
 * one for the width of the credits bar and one for pictures in the different appearances.
 */
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "AccessibilityEvents.h"
#include "Artefacts.h"
#include "FakeBillingRoutes.h"
#include "QmlTestSupport.h"
#include "TestCases.h"

#include "VelloraPlatform/UrlOpener.h"
#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/qml/Design/VLPrice.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QWheelEvent>
#include <functional>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the system browser. It notes the page before it answers, so a refused opening is
// counted in `pages` too.
class RecordingBrowser final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        pages.push_back(url);
        return answers;
    }
    std::vector<QUrl> pages;
    bool answers = true;
};

// A free account holding 1,250 credits, with Pro on offer at 1200 cents, which is $12 a month.
const std::string offerStatus =
    R"({"plan":"free","credits":{"balance":1250,"monthlyGrant":1000},)"
    R"("offer":{"plan":"pro","name":"Vellora Pro","amountCents":1200,"currency":"usd","interval":"month","monthlyCredits":1000}})";

// The plan and credit sheets in the real window, clicked as a person would.
class BillingSheets : public LoadedWindowFixture {
protected:
    // The base fixture is set up first; the browser is then in place before a test loads its
    // window.
    void SetUp() override {
        LoadedWindowFixture::SetUp();
        platform.browser = browser;
    }

    // The body is captured by copy, so a temporary string may be passed. Calling this again in
    // mid-test changes what the next billing read receives.
    void answerBilling(const std::string& body) {
        service.on("GET", "/api/v1/billing/status",
                   [body](const FakeService::Request&) { return FakeService::Response::json(200, body); });
    }

    // A missing item gives an empty string instead of a crash, which lets wait conditions ask for
    // a text before its item exists.
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // A missing item counts as not enabled.
    bool enabled(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isEnabled();
    }
    // Returns false when the window does not load or the sheet does not appear. The sheet is
    // opened through the view, not from the account menu.
    bool openPlans(NotesModel& notes) {
        if (!load(notes)) return false;
        view->setShowingPlans(true);
        if (!waitUntil([&] { return shown(u"planSheetContent"_s); })) return false;
        // Gives the billing read time to end. The result is not checked, so tests that depend on
        // the offer or a banner wait for it themselves.
        waitUntil([&] { return !notes.accountBusy(); });
        settleLayout(window);
        return true;
    }
    // Waits for the sheet but not for its catalogue, which comes from the service; callers wait
    // for `catalogueBlock` before they touch a pack or the amount.
    bool openCredits(NotesModel& notes) {
        if (!load(notes)) return false;
        view->setShowingAddCredits(true);
        if (!waitUntil([&] { return shown(u"creditTopUpSheetContent"_s); })) return false;
        settleLayout(window);
        return true;
    }
    // Null while the sheet's state object does not exist, so it may be dereferenced only with the
    // credit sheet open.
    CreditTopUpModel* purchase() const {
        QObject* state = findByName(window, u"creditTopUpState"_s);
        return state ? state->property("purchase").value<CreditTopUpModel*>() : nullptr;
    }
    // Clicks once the target is on screen and enabled, its layout settled.
    void press(const QString& name) {
        // A failed assertion here leaves `press` alone: the failure is recorded and the calling
        // test runs on to its next line.
        ASSERT_TRUE(waitUntil([&] { return shown(name) && enabled(name); })) << name.toStdString();
        settleLayout(window);
        click(name);
    }

    // Shared with the platform, so a test can change `answers` while the window is running and the
    // next opening follows it.
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    // Built on the `service` inherited from the base, which exists before this member is
    // constructed.
    billing::FakeCreditRoutes credits{service};
};

// With the local library there is no account to bill: the sheet shows neither prices nor a credits
// meter, and its Pro button leads to signing in, closing the sheet on the way.
TEST_F(BillingSheets, SignedOutThePlanSheetOffersSignInAndCloses) {
    NotesModel& notes = localModel();
    ASSERT_TRUE(openPlans(notes));
    EXPECT_EQ(text(u"proAction"_s), u"Sign In to Upgrade\u2026"_s);
    EXPECT_EQ(text(u"footerText"_s), u"Prices appear after you sign in."_s);
    EXPECT_FALSE(shown(u"creditsMeter"_s));
    press(u"proAction"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingPlans(); }));
}

TEST_F(BillingSheets, SignedInOnFreeUpgradeOpensCheckoutAndDoneCloses) {
    answerBilling(offerStatus);
    NotesModel& notes = confirmedModel();
    ASSERT_TRUE(openPlans(notes));
    // The button's wording depends on the billing answer, so both its text and its enabled state
    // are awaited before Return is sent.
    ASSERT_TRUE(waitUntil([&] { return text(u"proAction"_s) == u"Upgrade to Pro\u2026"_s && enabled(u"proAction"_s); }));
    EXPECT_TRUE(shown(u"creditsMeter"_s));
    EXPECT_EQ(text(u"priceText"_s), u"Free"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("POST", "billing/checkout").empty(); })) << "Return is the Pro action";
    // The upgrade's page is found in the fixture's `opened`, whereas the credit checkout's pages
    // are counted in `browser->pages`.
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front().host(), u"checkout.pay.vellora.app"_s);
    press(u"doneButton"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingPlans(); }));
}

// A Pro account whose cloud voice availability has not been read: the Pro
// card lists Talk and instant transcription without calling them coming.
TEST_F(BillingSheets, TheProCardSaysNothingOfAvailabilityBeforeItIsKnown) {
    answerBilling(R"({"plan":"pro","credits":{"balance":1250,"monthlyGrant":1000}})");
    NotesModel& notes = confirmedModel();
    ASSERT_TRUE(openPlans(notes));
    // The precondition of the test: an empty value means not read yet, which is different from a
    // known "off".
    ASSERT_FALSE(notes.cloudTalk().cloudVoiceEnabled().has_value()) << "availability was read";
    QStringList said;
    // Collects the visible texts of the card depth first. `std::function` lets the lambda call
    // itself, and the class is matched by name because `QQuickText` is not a public Qt type.
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (isShown(at) && at->inherits("QQuickText")) said << at->property("text").toString();
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(item(u"proCard"_s));
    EXPECT_TRUE(said.contains(u"Talk, a conversation that files your notes"_s)) << said.join(u" | "_s).toStdString();
    // `filter` matches parts of strings, so "coming soon" inside a longer sentence would be caught
    // as well.
    EXPECT_TRUE(said.filter(u"coming soon"_s).isEmpty()) << said.join(u" | "_s).toStdString();
    saveArtefactsLightAndDark(window, u"account"_s, u"plans-pro-availability-unknown"_s);
}

// In the smallest window the plans sheet stays inside it: the plans scroll
// under the wheel between the heading and the footer, whose Done button
// stays in view and closes the sheet; scrolled to, the Pro card's action is
// reached.
TEST_F(BillingSheets, ThePlansScrollInsideTheSheetInTheSmallestWindow) {
    // The past-due subscription adds a banner to the sheet, which leaves less height for the
    // plans.
    answerBilling(
        R"({"plan":"free","credits":{"balance":1250,"monthlyGrant":1000},"subscription":{"status":"past_due"},)"
        R"("offer":{"plan":"pro","name":"Vellora Pro","amountCents":1200,"currency":"usd","interval":"month","monthlyCredits":1000}})");
    NotesModel& notes = confirmedModel();
    ASSERT_TRUE(load(notes));
    window->resize(800, 520);
    ASSERT_TRUE(openPlans(notes));
    ASSERT_TRUE(waitUntil([&] { return shown(u"subscriptionBanner"_s); }));
    settleLayout(window);
    // Items have different parents, so their rectangles are compared only after being mapped to
    // the scene.
    const auto inScene = [](QQuickItem* of) { return of->mapRectToScene(QRectF(0, 0, of->width(), of->height())); };
    const QRectF sheet = inScene(item(u"planSheetContent"_s));
    EXPECT_GE(sheet.top(), 0);
    EXPECT_LE(sheet.bottom(), window->height());
    QQuickItem* plans = item(u"planBody"_s);
    ASSERT_NE(plans, nullptr);
    const QRectF shownPlans = inScene(plans);
    // Shows that there is something to scroll: the content is taller than the area it is seen
    // through.
    EXPECT_GT(plans->property("contentHeight").toReal(), shownPlans.height());
    EXPECT_LE(inScene(item(u"doneButton"_s)).bottom(), sheet.bottom());
    QQuickItem* upgrade = item(u"proAction"_s);
    ASSERT_NE(upgrade, nullptr);
    const QPointF at = shownPlans.center();
    // Turns the wheel one notch down at a time, -120 being one notch in Qt, until the button's
    // lower edge is inside the visible area. The limit of 40 ends the loop if scrolling has no
    // effect, and the check after it then fails.
    for (int turn = 0; turn < 40 && inScene(upgrade).bottom() > shownPlans.bottom(); ++turn) {
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QGuiApplication::sendEvent(window, &wheel);
        // Positions are measured again only once the movement has ended; otherwise the loop would
        // judge a button still in motion.
        waitUntil([&] { return !plans->property("moving").toBool(); });
    }
    EXPECT_LE(inScene(upgrade).bottom(), shownPlans.bottom());
    click(u"doneButton"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingPlans(); }));
}

// Follows one purchase from a browser that refuses, through a retry and a confirmed payment, to an
// empty sheet ready for the next. The opening amount of 5,000 credits costs $50, one cent a
// credit.
TEST_F(BillingSheets, TheCreditSheetGoesToCheckoutRetriesAndStartsANewPurchase) {
    answerBilling(offerStatus);
    NotesModel& notes = confirmedModel();
    ASSERT_TRUE(openCredits(notes));
    ASSERT_TRUE(waitUntil([&] { return shown(u"catalogueBlock"_s); }));
    EXPECT_EQ(text(u"amountField"_s), u"5000"_s);
    EXPECT_EQ(text(u"customPrice"_s), u"$50"_s);
    EXPECT_FALSE(item(u"amountField"_s)->hasActiveFocus());

    // The refusal leaves a checkout that exists but was not opened, the state in which Retry
    // Checkout is offered and the packs are locked.
    browser->answers = false;
    press(u"packRow_pack_large"_s);
    ASSERT_TRUE(waitUntil([&] { return findByName(window, u"creditTopUpState"_s)->property("selected") == u"pack_large"_s; }));
    press(u"checkoutButton"_s);
    ASSERT_TRUE(waitUntil([&] { return purchase()->hasCheckout() && !purchase()->busy(); }));
    EXPECT_EQ(text(u"problemText"_s), u"The browser could not open. Retry to open the same checkout."_s);
    EXPECT_EQ(text(u"checkoutButton"_s), u"Retry Checkout"_s);
    EXPECT_EQ(text(u"statusLine"_s), u"Payment is not confirmed yet."_s);
    EXPECT_FALSE(enabled(u"packRow_pack_small"_s)) << "a pending purchase holds the amount";

    browser->answers = true;
    press(u"checkoutButton"_s);
    // Two pages, because the refused opening was recorded as well.
    ASSERT_TRUE(waitUntil([&] { return browser->pages.size() == 2 && !purchase()->busy(); }));
    const auto keys = credits.checkoutKeys();
    ASSERT_EQ(keys.size(), 2u);
    // The retry sends the key of the first attempt again, and the service counts a single purchase
    // for the two requests. A fresh key here would risk a second purchase.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(credits.purchaseCount(), 1u);

    // The status is set before the check is pressed, since that press is what asks for it.
    credits.setStatuses({"fulfilled"});
    press(u"checkPaymentButton"_s);
    // The billing reload after a final status holds the model busy a moment.
    ASSERT_TRUE(waitUntil([&] { return shown(u"newPurchaseButton"_s) && !purchase()->busy(); }));
    EXPECT_EQ(text(u"statusLine"_s), u"Payment completed."_s);
    EXPECT_FALSE(shown(u"checkoutButton"_s));
    press(u"newPurchaseButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"checkoutButton"_s); }));
    EXPECT_EQ(text(u"checkoutButton"_s), u"Continue to Checkout"_s);
    // Starting anew drops the finished purchase, so the next checkout does not continue the old
    // one.
    EXPECT_FALSE(purchase()->hasPurchase());
    press(u"cancelButton"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingAddCredits(); }));
}

// Follows the custom amount from raw typing to a value that can be bought: letters, spaces and
// signs are dropped, the arrow key adds a step, and leaving the field rounds to the grid.
TEST_F(BillingSheets, TheAmountFieldFiltersStepsAndRounds) {
    NotesModel& notes = confirmedModel();
    // Billing is read before the sheet opens, so the balance needed for the "after purchase" line
    // is already known.
    runTask(notes.refreshBilling());
    ASSERT_TRUE(notes.billing().has_value());
    ASSERT_TRUE(openCredits(notes));
    ASSERT_TRUE(waitUntil([&] { return shown(u"catalogueBlock"_s); }));
    QQuickItem* field = item(u"amountField"_s);
    press(u"customChoice"_s);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    // Selects the opening amount so that typing replaces it instead of adding digits to it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    // Of these keys only the digits 5, 2, 5 and 0 stay, giving 5250. It lies between 1,000 and
    // 10,000 but halfway between two steps of 500, so checkout stays disabled.
    for (char c : std::string("5a2 5-0")) QTest::keyClick(window, c);
    ASSERT_TRUE(waitUntil([&] { return text(u"amountField"_s) == u"5250"_s; }));
    EXPECT_EQ(text(u"customCaption"_s), u"Enter 1,000 to 10,000 credits, in steps of 500."_s);
    EXPECT_FALSE(enabled(u"checkoutButton"_s));
    // Up adds 500 without rounding: 5250 becomes 5750, which is still off the grid.
    key(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return text(u"amountField"_s) == u"5750"_s; }));
    key(Qt::Key_Tab);
    // 5750 is halfway between 5500 and 6000 and is rounded up.
    ASSERT_TRUE(waitUntil([&] { return text(u"amountField"_s) == u"6000"_s; })) << "leaving the field rounds onto the grid";
    EXPECT_TRUE(enabled(u"checkoutButton"_s));
    // The 6,000 credits chosen plus a present balance of 10.
    EXPECT_EQ(text(u"balance_Available after purchase"_s), u"6,010"_s);
}

// After "Upgrade to Pro…" the browser has the checkout: the sentence that
// says so stands above the plans, the credits stay in view below them, and
// on the Notes page its button checks billing, not the notes.
TEST_F(BillingSheets, TheCheckoutInTheBrowserIsToldWithACheckOfBilling) {
    const QString inBrowser = u"Complete billing in your browser. Your plan updates here when you come back."_s;
    answerBilling(offerStatus);
    NotesModel& notes = confirmedModel();
    // Puts the Notes page behind the sheet, so that its banner can be checked after the sheet
    // closes.
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes), nullptr);
    click(u"accountRow"_s);
    press(u"accountItem:upgrade"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"planSheetContent"_s) && text(u"proAction"_s) == u"Upgrade to Pro\u2026"_s; }));
    press(u"proAction"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"messageBanner"_s) && !notes.accountBusy(); }));
    ASSERT_EQ(opened.size(), 1u);
    settleLayout(window);
    const auto inScene = [](QQuickItem* of) { return of->mapRectToScene(QRectF(0, 0, of->width(), of->height())); };
    EXPECT_EQ(findByName(window, u"messageBanner"_s)->property("message").toString(), inBrowser);
    ASSERT_TRUE(shown(u"creditsMeter"_s));
    const QRectF meter = inScene(item(u"creditsMeter"_s));
    // The meter has to start at or below the lower edge of the plans' area; inside it, the banner
    // would push the meter out of view.
    EXPECT_GE(meter.top(), inScene(item(u"planBody"_s)).bottom()) << "the credits are not among the plans the banner pushes down";
    EXPECT_LE(meter.bottom(), inScene(item(u"planSheetContent"_s)).bottom());
    EXPECT_LE(meter.bottom(), inScene(item(u"doneButton"_s)).top());
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        settleLayout(window);
        saveArtefact(window, u"account"_s, u"plan-sheet-billing-in-browser"_s, appearance);
    }
    // The loop leaves the last appearance applied. Going back to the first keeps it from carrying
    // over into the steps and tests that follow.
    artefactAppearances().front().apply();
    press(u"doneButton"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->showingPlans(); }));

    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryBanner"_s); }));
    settleLayout(window);
    EXPECT_EQ(findByName(window, u"libraryBanner"_s)->property("message").toString(), inBrowser);
    EXPECT_EQ(text(u"libraryBannerButton"_s), u"Check Billing"_s);
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        settleLayout(window);
        saveArtefact(window, u"library"_s, u"banner-billing-in-browser"_s, appearance);
    }
    artefactAppearances().front().apply();
    // The new plan must be served before the button is pressed, and the request log is emptied so
    // that the counts below cover that press alone.
    answerBilling(R"({"plan":"pro","credits":{"balance":2250,"monthlyGrant":1000}})");
    service.clearRequests();
    press(u"libraryBannerButton"_s);
    ASSERT_TRUE(waitUntil([&] { return !shown(u"libraryBanner"_s) && !notes.accountBusy(); }));
    EXPECT_EQ(requestsTo("GET", "billing/status").size(), 1u);
    // Checking billing must not reload the library: neither notes nor labels are asked for.
    EXPECT_TRUE(requestsTo("GET", "notes").empty()) << "the notes are not what changed";
    EXPECT_TRUE(requestsTo("GET", "labels").empty());
    EXPECT_EQ(notes.billing()->plan, u"pro"_s);
}

// A custom range that does not take the sheet's opening amount: Add
// Credits opens on the first pack, ready to continue, with no refusal shown.
TEST_F(BillingSheets, AddCreditsOpensOnTheFirstPackWhenTheCustomRangeRefusesTheOpeningAmount) {
    answerBilling(offerStatus);
    // Custom amounts run from 100 to 1,000 here, so the usual opening amount of 5,000 is above the
    // range and the sheet has to choose something else.
    credits.setCatalogue(R"({"packs":[)" + billing::packJson("pack_100", 100, 100) + "," + billing::packJson("pack_500", 500, 450)
                         + R"(],"custom":{"minCredits":100,"maxCredits":1000,"stepCredits":100,"amountCentsPerCredit":1,)"
                           R"("currency":"usd"},"requiresPro":false})");
    NotesModel& notes = confirmedModel();
    // The window is loaded and closed once per appearance, so the opening choice is checked afresh
    // and not carried over from the round before.
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        ASSERT_NE(load(notes), nullptr);
        click(u"accountRow"_s);
        press(u"accountItem:usage"_s);
        press(u"usageAddCredits"_s);
        ASSERT_TRUE(waitUntil([&] { return shown(u"catalogueBlock"_s); }));
        ASSERT_TRUE(waitUntil([&] { return enabled(u"checkoutButton"_s); })) << "the first pack can be bought at once";
        settleLayout(window);
        EXPECT_EQ(findByName(window, u"creditTopUpState"_s)->property("selected").toString(), u"pack_100"_s);
        EXPECT_NE(text(u"customCaption"_s), u"Enter 100 to 1,000 credits, in steps of 100."_s);
        EXPECT_EQ(text(u"amountField"_s), u"100"_s) << "a custom amount the offer takes, should the user choose it";
        saveArtefact(window, u"account"_s, u"credit-sheet-first-pack"_s, appearance);
        // A custom amount out of the range is refused in the caption, and
        // Continue waits for one the offer takes.
        click(u"customChoice"_s);
        click(u"amountField"_s);
        key(Qt::Key_A, Qt::ControlModifier);
        // 150 lies between 100 and 1,000 but not on a step of 100, so it is refused just as an
        // amount outside the limits would be.
        type(u"150"_s);
        ASSERT_TRUE(waitUntil([&] { return text(u"customCaption"_s) == u"Enter 100 to 1,000 credits, in steps of 100."_s; }))
            << text(u"customCaption"_s).toStdString();
        EXPECT_FALSE(enabled(u"checkoutButton"_s));
        settleLayout(window);
        saveArtefact(window, u"account"_s, u"credit-sheet-custom-refused"_s, appearance);
        closeWindow();
    }
    artefactAppearances().front().apply();
}

// The element a screen reader meets for `item`.
QAccessibleInterface* accessible(QQuickItem* item) { return item ? QAccessible::queryAccessibleInterface(item) : nullptr; }

// The drawn text `sentence` inside `item`.
QQuickItem* drawnText(QQuickItem* item, const QString& sentence) {
    // Accepts null, so the result of `item` can be passed on unchecked; callers assert on what
    // comes back.
    if (!item) return nullptr;
    if (item->inherits("QQuickText") && item->property("text").toString() == sentence) return item;
    // Searches depth first and stops at the first text that matches exactly. Visibility is not
    // considered.
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = drawnText(child, sentence)) return found;
    return nullptr;
}

// Add Credits as a screen reader meets it, opened from Usage: a dialog named
// by its title; each pack and the custom amount a radio button that says
// whether it is chosen; the steppers named for what they do; a refused
// amount's price said in words; and while a checkout is open, the choices
// reported disabled are drawn disabled too.
TEST_F(BillingSheets, AScreenReaderHearsAddCreditsAsItIsDrawn) {
    AccessibilityEvents reader;
    answerBilling(offerStatus);
    NotesModel& notes = confirmedModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"accountRow"_s);
    press(u"accountItem:usage"_s);
    press(u"usageAddCredits"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"catalogueBlock"_s); }));
    settleLayout(window);

    // The title is expected twice in the tree, once as the name of the dialog and once as a
    // heading.
    const std::vector<AccessibleElement> tree = accessibleTree(window);
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [](const AccessibleElement& element) {
        return element.role == QAccessible::Dialog && element.name == u"Add Credits"_s;
    }));
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [](const AccessibleElement& element) {
        return element.role == QAccessible::Heading && element.name == u"Add Credits"_s;
    }));

    press(u"packRow_pack_large"_s);
    ASSERT_TRUE(waitUntil([&] { return findByName(window, u"creditTopUpState"_s)->property("selected") == u"pack_large"_s; }));
    // One pack is chosen and the other two rows are not, which checks that the choices exclude one
    // another.
    for (const auto& [row, chosen] : {std::pair{u"packRow_pack_large"_s, true}, std::pair{u"packRow_pack_small"_s, false},
                                      std::pair{u"customChoice"_s, false}}) {
        // Waits for the row's accessible interface, since the calls below would dereference null
        // without it.
        ASSERT_TRUE(waitUntil([&] { return accessible(item(row)) != nullptr; })) << row.toStdString();
        QAccessibleInterface* choice = accessible(item(row));
        EXPECT_EQ(choice->role(), QAccessible::RadioButton) << row.toStdString();
        EXPECT_TRUE(choice->state().checkable) << row.toStdString();
        EXPECT_EQ(bool(choice->state().checked), chosen) << row.toStdString();
    }
    EXPECT_EQ(accessible(item(u"customChoice"_s))->text(QAccessible::Name), u"Custom amount"_s);
    EXPECT_EQ(accessible(item(u"stepUp"_s))->text(QAccessible::Name), u"Increase custom amount"_s);
    EXPECT_EQ(accessible(item(u"stepDown"_s))->text(QAccessible::Name), u"Decrease custom amount"_s);

    click(u"customChoice"_s);
    ASSERT_TRUE(waitUntil([&] { return item(u"amountField"_s)->hasActiveFocus(); }));
    // Choosing the custom amount has to release the pack as well, or a reader would hear two
    // chosen radio buttons.
    EXPECT_TRUE(accessible(item(u"customChoice"_s))->state().checked);
    EXPECT_FALSE(accessible(item(u"packRow_pack_large"_s))->state().checked);
    // An emptied field has no price. The dash drawn in its place says little when read aloud, so
    // its accessible name is put in words.
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return text(u"customPrice"_s) == u"\u2013"_s; }));
    EXPECT_EQ(accessible(item(u"customPrice"_s))->text(QAccessible::Name), u"No price"_s);

    press(u"packRow_pack_small"_s);
    // The row's accessible name starts with the pack's title, followed by a comma; the part before
    // the first ", " is the text to look for on screen.
    const QString packTitle = accessible(item(u"packRow_pack_small"_s))->text(QAccessible::Name).section(u", "_s, 0, 0);
    QQuickItem* title = drawnText(item(u"packRow_pack_small"_s), packTitle);
    ASSERT_NE(title, nullptr) << packTitle.toStdString();
    // Taken while the pack can still be chosen, as the colour to compare with once the checkout is
    // pending.
    const QColor enabledColour = title->property("color").value<QColor>();
    browser->answers = false;
    press(u"checkoutButton"_s);
    ASSERT_TRUE(waitUntil([&] { return purchase()->hasCheckout() && !purchase()->busy(); }));
    QAccessibleInterface* pack = accessible(item(u"packRow_pack_small"_s));
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->state().disabled);
    // The title is looked up again after the checkout, so the comparison does not depend on the
    // earlier item still being there.
    title = drawnText(item(u"packRow_pack_small"_s), packTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->property("color").value<QColor>(), enabledColour) << "a disabled choice is drawn as the enabled ones are";
}

// The plans sheet opened from the account menu draws the credits bar to the
// balance's share of the grant, whatever order the two arrive in, as
// Settings › Account does.
struct MeterCase : NamedCase {
    // `share` is the part of the bar expected to be filled: 89 of 100 gives 0.89, and a balance
    // above the grant stops at 1.
    int balance;
    int grant;
    double share;
};

class PlanSheetMeter : public BillingSheets, public testing::WithParamInterface<MeterCase> {};

TEST_P(PlanSheetMeter, TheCreditsBarIsDrawnToTheBalance) {
    const MeterCase& c = GetParam();
    // The numbers of the case are spliced into the billing answer, so balance and grant reach the
    // sheet through the same read as in the other tests.
    answerBilling(R"({"plan":"free","credits":{"balance":)" + std::to_string(c.balance) + R"(,"monthlyGrant":)"
                  + std::to_string(c.grant)
                  + R"(},"offer":{"plan":"pro","name":"Vellora Pro","amountCents":1200,"currency":"usd","interval":"month",)"
                    R"("monthlyCredits":1000}})");
    NotesModel& notes = confirmedModel();
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        ASSERT_NE(load(notes), nullptr);
        click(u"accountRow"_s);
        press(u"accountItem:upgrade"_s);
        ASSERT_TRUE(waitUntil([&] { return shown(u"planSheetContent"_s); }));
        ASSERT_TRUE(waitUntil([&] { return shown(u"creditsBar"_s); }));
        // The drawn count shows that billing has arrived; measuring the bar earlier could catch it
        // before the balance was known. The text goes on after the number, hence `startsWith`.
        ASSERT_TRUE(waitUntil([&] { return text(u"creditsAvailable"_s).startsWith(VLPrice::count(c.balance)); }));
        settleLayout(window);
        QQuickItem* bar = item(u"creditsBar"_s);
        // The filled part is the first child of the bar's content item. `value(0)` gives null when
        // there are no children, which the assertion below reports.
        auto* fill = bar->property("contentItem").value<QQuickItem*>()->childItems().value(0);
        ASSERT_NE(fill, nullptr);
        // Compares a ratio of widths, so the bar's size in pixels does not matter. The tolerance
        // of 0.01 leaves room for rounding: 0.89 passes between 0.88 and 0.90.
        EXPECT_NEAR(fill->width() / bar->width(), c.share, 0.01) << appearance.name;
        saveArtefact(window, u"account"_s, u"plan-sheet-credits-"_s + QString::fromLatin1(c.name), appearance);
        closeWindow();
    }
    artefactAppearances().front().apply();
}

// 1,100 credits against a grant of 1,000 would be 1.1 of the bar; the fill has to stay within it.
INSTANTIATE_TEST_SUITE_P(Balances, PlanSheetMeter,
                         testing::Values(MeterCase{{"part"}, 89, 100, 0.89}, MeterCase{{"full"}, 1000, 1000, 1.0},
                                         MeterCase{{"aboveTheGrant"}, 1100, 1000, 1.0}),
                         caseName);

class BillingArtefacts : public BillingSheets, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    void save(const QString& name) { saveArtefact(window, u"account"_s, name, GetParam()); }
};

// Takes one picture per state of the two sheets, from signed out to a completed purchase, in the
// appearance given as the parameter.
TEST_P(BillingArtefacts, PlanAndCreditSheetsRenderForAPerson) {
    GetParam().apply();
    NotesModel& local = localModel();
    ASSERT_TRUE(openPlans(local));
    // "On this computer" wraps in its card: the two separators still line up.
    const auto separatorOf = [&](const QString& card) {
        // Gives the separator's height in the scene, or -1 if the card or its separator is
        // missing. The check for a value above 0 comes first, because two missing separators would
        // otherwise compare as equal.
        QObject* held = findByName(window, card);
        auto* rule = held ? qobject_cast<QQuickItem*>(findByName(held, u"planSeparator"_s)) : nullptr;
        return rule ? rule->mapToScene(QPointF(0, 0)).y() : -1;
    };
    EXPECT_GT(separatorOf(u"freeCard"_s), 0);
    EXPECT_EQ(separatorOf(u"freeCard"_s), separatorOf(u"proCard"_s));
    save(u"plan-sheet-signed-out"_s);
    closeWindow();

    answerBilling(
        R"({"plan":"free","credits":{"balance":1250,"monthlyGrant":1000},"subscription":{"status":"past_due"},)"
        R"("offer":{"plan":"pro","name":"Vellora Pro","amountCents":1200,"currency":"usd","interval":"month","monthlyCredits":1000}})");
    NotesModel& notes = confirmedModel();
    ASSERT_TRUE(openPlans(notes));
    ASSERT_TRUE(waitUntil([&] { return shown(u"subscriptionBanner"_s); }));
    save(u"plan-sheet-past-due"_s);
    // The plan sheet has to be gone before the credit sheet is opened in the same window, so that
    // the next picture shows one sheet.
    view->setShowingPlans(false);
    ASSERT_TRUE(waitUntil([&] { return !shown(u"planSheetContent"_s); }));

    view->setShowingAddCredits(true);
    ASSERT_TRUE(waitUntil([&] { return shown(u"catalogueBlock"_s); }));
    save(u"credit-sheet-catalogue"_s);
    // Starts the checkout on the model itself instead of through the buttons; the sheet then draws
    // the pending state from that same model.
    purchase()->startCheckout(1000, u"pack_small"_s);
    ASSERT_TRUE(waitUntil([&] { return purchase()->hasCheckout() && !purchase()->busy(); }));
    save(u"credit-sheet-pending"_s);
    // Set before the refresh, which reads the status and brings the sheet to its final state.
    credits.setStatuses({"fulfilled"});
    purchase()->startRefresh();
    ASSERT_TRUE(waitUntil([&] { return shown(u"newPurchaseButton"_s) && !purchase()->busy(); }));
    save(u"credit-sheet-final"_s);
}

INSTANTIATE_TEST_SUITE_P(Appearances, BillingArtefacts, testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
