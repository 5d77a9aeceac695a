/*
 * Checks the content of the plan sheet as a pure result of its inputs and a given time. Small
 * builders compose a billing status, an optional price display and the signed-in inputs;
 * PlanSheetContent::make turns them into card marks, price texts, one action and a possible
 * problem sentence. A table walks through the account states and compares those fields row by row.
 * Two plain tests cover the feature list and the footer, which the table leaves out.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Account/PlanSheetPresenter.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A fixed moment in place of the clock, so that validity times one second before or sixty seconds
// after it give the same outcome in every run.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The offer is filled in whatever the plan, at 1200 cents a month, which is where the $12 in the
// table comes from. A subscription is set only when a state is passed, so "no subscription" and a
// "canceled" one stay different inputs.
BillingStatus status(const QString& plan, std::optional<QString> subscription = std::nullopt) {
    BillingStatus billing;
    billing.plan = plan;
    billing.credits = {1250, 1000, std::nullopt};
    if (subscription) billing.subscription = BillingStatus::Subscription{*subscription};
    BillingStatus::Offer offer;
    offer.plan = u"pro"_s;
    offer.amountCents = 1200;
    offer.currency = u"usd"_s;
    offer.interval = u"month"_s;
    offer.monthlyCredits = 1000;
    billing.offer = offer;
    return billing;
}

// An unavailable display carries no amount, so a row built from it cannot show a price by
// accident. The note is passed on as given, blanks included, which lets a row test the trimming.
BillingPriceDisplay display(bool available, std::optional<QString> note, const QDateTime& until) {
    BillingPriceDisplay d;
    d.mode = available ? u"plus_tax"_s : u"unavailable"_s;
    d.available = available;
    d.currency = u"usd"_s;
    d.amountCents = available ? std::optional<qint64>(1200) : std::nullopt;
    d.note = std::move(note);
    // The time travels as ISO text with whole seconds. Offsets in the table are therefore whole
    // seconds too; a fraction would be lost here.
    d.validUntil = until.toString(Qt::ISODate);
    return d;
}

// The expected texts are plain strings in which an empty one stands for "nothing shown". That
// keeps the rows short, since most of the sheet's texts are optional.
struct StateCase : NamedCase {
    PlanSheetInputs inputs;
    bool freeCurrent;
    bool proCurrent;
    QString price;
    QString placeholder;
    QString note;
    PlanSheetContent::Action action;
    QString problem;
    bool meter;
};

class PlanStates : public ::testing::TestWithParam<StateCase> {};

// An absent text and an empty one compare as equal here because of value_or. The action is
// compared as a whole: id, label and both flags have to match.
TEST_P(PlanStates, ShowTheCardsAndOneProAction) {
    const auto content = PlanSheetContent::make(GetParam().inputs, now);
    EXPECT_EQ(content.freeCurrent, GetParam().freeCurrent);
    EXPECT_EQ(content.proCurrent, GetParam().proCurrent);
    EXPECT_EQ(content.proPrice.value_or(QString()), GetParam().price);
    EXPECT_EQ(content.proPlaceholder, GetParam().placeholder);
    EXPECT_EQ(content.proNote.value_or(QString()), GetParam().note);
    EXPECT_EQ(content.action, GetParam().action);
    EXPECT_EQ(content.subscriptionProblem.value_or(QString()), GetParam().problem);
    EXPECT_EQ(content.showsMeter, GetParam().meter);
}

// Fills the inputs that the signed-in rows share, so that a row varies only in its billing status
// and in whether work is under way. Passing nullopt stands for an account whose billing is not
// there yet.
PlanSheetInputs signedIn(std::optional<BillingStatus> billing, bool busy = false) {
    return {std::move(billing), true, false, busy, QString(), true, true};
}

// Puts a display on the offer of a free account. The offer keeps its own 1200 cents, so a row that
// expects no price shows that the display overrules the offer.
BillingStatus withDisplay(BillingPriceDisplay d) {
    auto billing = status(u"free"_s);
    billing.offer->display = std::move(d);
    return billing;
}

// Also expected in rows that have a price: the placeholder is filled independently of whether it
// is needed.
const QString atCheckout = u"Price shown at checkout"_s;
// The last flag is what changes when the action cannot be used: the rows without billing and with
// work under way expect this same id and label with that flag false.
const PlanSheetContent::Action upgrade{u"upgrade"_s, u"Upgrade to Pro\u2026"_s, true, true};
// Expected for a Pro plan, active or canceled, and also for a free plan whose payment is past due,
// since that subscription still has to be managed.
const PlanSheetContent::Action manage{u"manage"_s, u"Manage Billing\u2026"_s, false, true};

// Signed out, the third input alone decides whether Free is marked as current. A display that ran
// out one second ago hides both price and note and asks for a refresh, although it says available.
// An unavailable one gives no action, and its trimmed note, or a general sentence without one,
// takes the placeholder's place. A valid available display shows $12 with its note. Among
// subscriptions, "incomplete" leaves the upgrade open with a problem sentence, while "canceled"
// has such a sentence on Pro but none on Free.
INSTANTIATE_TEST_SUITE_P(
    Sheet, PlanStates,
    ::testing::Values(StateCase{{"signedOutOnThisComputer"},
                                {std::nullopt, false, true},
                                true,
                                false,
                                QString(),
                                atCheckout,
                                QString(),
                                {u"signIn"_s, u"Sign In to Upgrade\u2026"_s, true, true},
                                QString(),
                                false},
                      StateCase{{"signedOutInTheCloud"},
                                {std::nullopt, false, false},
                                false,
                                false,
                                QString(),
                                atCheckout,
                                QString(),
                                {u"signIn"_s, u"Sign In to Upgrade\u2026"_s, true, true},
                                QString(),
                                false},
                      StateCase{{"freeWithOffer"},
                                signedIn(status(u"free"_s)),
                                true,
                                false,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                upgrade,
                                QString(),
                                true},
                      StateCase{{"expiredDisplay"},
                                signedIn(withDisplay(display(true, u"Tax added."_s, now.addSecs(-1)))),
                                true,
                                false,
                                QString(),
                                u"Refresh to see the current price."_s,
                                QString(),
                                {u"refresh"_s, u"Refresh Price"_s, false, true},
                                QString(),
                                true},
                      StateCase{{"unavailableWithNote"},
                                signedIn(withDisplay(display(false, u" Not here yet. "_s, now.addSecs(60)))),
                                true,
                                false,
                                QString(),
                                u"Not here yet."_s,
                                QString(),
                                {},
                                QString(),
                                true},
                      StateCase{{"unavailableWithoutNote"},
                                signedIn(withDisplay(display(false, std::nullopt, now.addSecs(60)))),
                                true,
                                false,
                                QString(),
                                u"Vellora Pro is coming soon in your country."_s,
                                QString(),
                                {},
                                QString(),
                                true},
                      StateCase{{"availableWithNote"},
                                signedIn(withDisplay(display(true, u"Tax added."_s, now.addSecs(60)))),
                                true,
                                false,
                                u"$12"_s,
                                atCheckout,
                                u"Tax added."_s,
                                upgrade,
                                QString(),
                                true},
                      StateCase{{"pro"},
                                signedIn(status(u"pro"_s, u"active"_s)),
                                false,
                                true,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                manage,
                                QString(),
                                true},
                      StateCase{{"pastDue"},
                                signedIn(status(u"free"_s, u"past_due"_s)),
                                true,
                                false,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                manage,
                                u"Your last payment didn\u2019t go through. Update your payment method to keep Pro."_s,
                                true},
                      StateCase{{"incomplete"},
                                signedIn(status(u"free"_s, u"incomplete"_s)),
                                true,
                                false,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                upgrade,
                                u"Your subscription isn\u2019t active yet. Finish checkout to start Pro."_s,
                                true},
                      StateCase{{"canceledPro"},
                                signedIn(status(u"pro"_s, u"canceled"_s)),
                                false,
                                true,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                manage,
                                u"Pro is cancelled and ends with the current period."_s,
                                true},
                      StateCase{{"canceledFree"},
                                signedIn(status(u"free"_s, u"canceled"_s)),
                                true,
                                false,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                upgrade,
                                QString(),
                                true},
                      StateCase{{"noBillingShown"},
                                signedIn(std::nullopt),
                                true,
                                false,
                                QString(),
                                atCheckout,
                                QString(),
                                {u"upgrade"_s, u"Upgrade to Pro\u2026"_s, true, false},
                                QString(),
                                false},
                      StateCase{{"busy"},
                                signedIn(status(u"free"_s), true),
                                true,
                                false,
                                u"$12"_s,
                                atCheckout,
                                QString(),
                                {u"upgrade"_s, u"Upgrade to Pro\u2026"_s, true, false},
                                QString(),
                                true}),
    caseName);

// The first argument is the monthly grant, the other two say whether a feature is open. The order
// of the lines is part of the expectation, and the checks by index below depend on it.
TEST(PlanFeatures, NameWhatIsComingAndTheMonthlyCredits) {
    // False marks the feature as coming soon, and a known grant is written out with its separator.
    // The inner parentheses keep the commas of the list from being read as macro arguments.
    EXPECT_EQ(PlanSheetContent::proFeatureLines(1000, false, false),
              (QStringList{u"Everything in Free"_s, u"Cloud library saved to your account"_s,
                           u"Cloud Record, transcribed for you"_s, u"Talk, a conversation that files your notes (coming soon)"_s,
                           u"Instant transcription in the cloud (coming soon)"_s, u"1,000 credits every month"_s}));
    const auto open = PlanSheetContent::proFeatureLines(std::nullopt, true, true);
    // An unknown state reads like an open one, so a feature is not announced as coming soon before
    // that is known.
    EXPECT_EQ(PlanSheetContent::proFeatureLines(std::nullopt, std::nullopt, std::nullopt)[3], open[3]) << "not known yet";
    EXPECT_EQ(open[3], u"Talk, a conversation that files your notes"_s);
    EXPECT_EQ(open[4], u"Instant transcription in the cloud"_s);
    // Without a known grant the line stays general and names no number.
    EXPECT_EQ(open[5], u"Monthly credits for cloud sessions"_s);
}

TEST(PlanFooter, SaysWherePricesAppear) {
    // Default inputs count as signed out, hence the promise of prices after signing in.
    EXPECT_EQ(PlanSheetContent::make({}, now).footer, u"Prices appear after you sign in."_s);
    // Being signed in is enough to change the footer; billing is still missing in this call.
    EXPECT_EQ(PlanSheetContent::make(signedIn(std::nullopt), now).footer, u"Checkout and billing open in your browser."_s);
    EXPECT_EQ(PlanSheetContent::make(signedIn(std::nullopt), now).proName, u"Vellora Pro"_s);
}

} // namespace
