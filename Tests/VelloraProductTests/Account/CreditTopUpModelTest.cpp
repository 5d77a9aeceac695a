/*
 * Drives the credit purchase model against a stateful fake service and checks what it stores,
 * sends, shows and opens. A purchase normally runs through load, which fetches the catalogue, then
 * begin, which stores an intent and sends its operation id as the idempotency key, then refresh
 * until the status is final, then newPurchase, which forgets it. The tests break that path at
 * different points with lost answers, refusals, mismatched replies, account or region changes and
 * expired prices. Counts of requests at the fake show whether a step really sent something or was
 * stopped in the model.
 */
#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "FakeBillingRoutes.h"
#include "FakeCloudRoutes.h"
#include "TestCases.h"

#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"
#include "VelloraProduct/Presenters/Account/CreditTopUpPresenter.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// The sentence for a checkout that failed without a more specific reason; the lost answer and the
// plain conflict both end here.
const QString openFailed = u"Could not finish opening checkout. Retry uses the same purchase request."_s;
const QString checkFailed = u"Could not check payment yet. Try again."_s;

// A confirmed cloud account against the fake's stateful credit routes; the
// purchase models it makes share the fixture's defaults file and a browser
// that records what it was asked to open.
class CreditPurchase : public NotesFixture {
protected:
    // Each call builds a fresh model over the same defaults, so a second call stands for a restart
    // of the application. The browser callback captures the fixture, so a model must not outlive
    // it.
    std::unique_ptr<CreditTopUpModel> purchaseModel(NotesModel& notes) {
        return std::make_unique<CreditTopUpModel>(&notes, defaults, [this](const QUrl& url) {
            browsed.push_back(url);
            return browserAnswers;
        });
    }

    // Reads under the model's current key, which changes with the signed-in account.
    QString storedText(const CreditTopUpModel& model) const { return defaults->value(model.key()).toString(); }

    // A running total, so a test has to take it before and after a step and compare the two.
    std::size_t billingReads() const { return requestsTo("GET", "billing/status").size(); }

    billing::FakeCreditRoutes credits{service};
    std::vector<QUrl> browsed;
    // What the recording browser returns; false plays a browser that refuses to open. The URL is
    // recorded either way.
    bool browserAnswers = true;
};

TEST_F(CreditPurchase, TheIntentIsStoredBeforeTheCheckoutIsSent) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    const QString file = defaults->filePath();
    auto seen = std::make_shared<std::string>();
    auto sentKey = std::make_shared<std::string>();
    // The file is read from disk while the request is being handled, because asking the shared
    // defaults object would not prove that the intent had been written. The results sit in shared
    // pointers since the fixture's fake, which holds this callback, outlives the test body.
    credits.observeCheckouts([file, seen, sentKey](const FakeService::Request& request) {
        QFile stored(file);
        if (stored.open(QIODevice::ReadOnly)) *seen = stored.readAll().toStdString();
        *sentKey = request.header("Idempotency-Key");
    });
    runTask(purchase->load());
    ASSERT_TRUE(purchase->catalogIsCurrent());
    runTask(purchase->begin(1000, u"pack_small"_s));

    ASSERT_TRUE(purchase->intent().has_value());
    EXPECT_EQ(purchase->key(), u"com.dunmere.vellora.dev.creditCheckout.t1.u1"_s);
    // A UUID with hyphens has 36 characters: 32 hex digits and 4 hyphens.
    EXPECT_EQ(sentKey->size(), 36u);
    EXPECT_EQ(QString::fromStdString(*sentKey), purchase->intent()->operationID);
    EXPECT_NE(seen->find(*sentKey), std::string::npos) << "the defaults file held the key before the POST";
    EXPECT_EQ(purchase->intent()->checkoutID, u"cs_test_1"_s);
    EXPECT_EQ(purchase->status()->status, u"open"_s);
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].toString(), u"https://checkout.pay.vellora.app/c/pay/cs_test_1"_s);
    EXPECT_FALSE(purchase->problem().has_value());
    EXPECT_FALSE(purchase->busy());
}

TEST_F(CreditPurchase, ALostAnswerARefusedBrowserAndARestartKeepOnePurchase) {
    NotesModel& notes = confirmedModel();
    // The first checkout reaches the fake and is counted, but its answer is lost, so the model
    // cannot tell whether a purchase exists. It must keep the intent, without a checkout id, for a
    // retry.
    credits.dropCheckouts(1);
    {
        auto purchase = purchaseModel(notes);
        runTask(purchase->load());
        runTask(purchase->begin(5500, std::nullopt));
        EXPECT_EQ(purchase->problem(), openFailed);
        ASSERT_TRUE(purchase->intent().has_value());
        EXPECT_FALSE(purchase->intent()->checkoutID.has_value());
        EXPECT_TRUE(browsed.empty());
        EXPECT_FALSE(purchase->busy());
    }
    // The application restarts: a new model over the same defaults file.
    browserAnswers = false;
    auto restarted = purchaseModel(notes);
    ASSERT_TRUE(restarted->intent().has_value());
    EXPECT_EQ(restarted->intent()->credits, 5500);
    runTask(restarted->load());
    // The pending intent is for 5500 credits, so a request for 1000 is stopped in the model.
    // Sending it under the old key would pair one key with two different amounts.
    runTask(restarted->begin(1000, u"pack_small"_s));
    EXPECT_EQ(restarted->problem(), u"Check the current purchase before changing the amount."_s);
    EXPECT_EQ(credits.checkoutKeys().size(), 1u) << "another amount sends nothing";

    // This answer arrives, but the browser refuses. The next call sends the same key again and
    // opens the page, which gives three requests, one purchase and two recorded URLs: the refused
    // one and the opened one.
    runTask(restarted->begin(5500, std::nullopt));
    EXPECT_EQ(restarted->problem(), u"The browser could not open. Retry to open the same checkout."_s);
    browserAnswers = true;
    runTask(restarted->begin(5500, std::nullopt));
    EXPECT_FALSE(restarted->problem().has_value());

    const auto keys = credits.checkoutKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[1], keys[2]);
    EXPECT_EQ(credits.purchaseCount(), 1u);
    // A free amount has no pack, so the body carries the credits alone.
    EXPECT_EQ(credits.purchases()[0].body, R"({"credits":5500})");
    EXPECT_EQ(browsed.size(), 2u);
    EXPECT_EQ(restarted->intent()->checkoutID, u"cs_test_1"_s);
    EXPECT_EQ(CreditTopUpModel::Intent::fromJsonText(storedText(*restarted)), restarted->intent());
}

// Each case changes one field of the status reply, and nullopt leaves that field as it was. In the
// last case the reply says 999 credits for a purchase of 1000.
struct MismatchCase : NamedCase {
    std::optional<std::string> id;
    std::optional<std::string> kind;
    std::optional<long long> credits;
};

class StatusMismatch : public CreditPurchase, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(StatusMismatch, LeavesTheStatusAndAsksToCheckAgain) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    runTask(purchase->load());
    runTask(purchase->begin(1000, u"pack_small"_s));
    ASSERT_EQ(purchase->status()->status, u"open"_s);

    // The mismatched reply claims "fulfilled", so wrongly accepting it would show as a change from
    // "open".
    credits.setStatuses({"fulfilled"});
    credits.setStatusMismatch(GetParam().id, GetParam().kind, GetParam().credits);
    runTask(purchase->refresh());
    EXPECT_EQ(purchase->status()->status, u"open"_s);
    EXPECT_EQ(purchase->problem(), checkFailed);
    // A load with a pending purchase checks its status too, and so meets the same mismatch. That
    // failure must not cost the user the catalogue.
    runTask(purchase->load());
    EXPECT_EQ(purchase->status()->status, u"open"_s);
    EXPECT_EQ(purchase->problem(), checkFailed);
    EXPECT_TRUE(purchase->catalog().has_value()) << "the catalogue still loads";
}

INSTANTIATE_TEST_SUITE_P(Replies, StatusMismatch,
                         ::testing::Values(MismatchCase{{"otherCheckout"}, std::string("cs_other"), std::nullopt, std::nullopt},
                                           MismatchCase{{"otherKind"}, std::nullopt, std::string("subscription"), std::nullopt},
                                           MismatchCase{{"otherCredits"}, std::nullopt, std::nullopt, 999}),
                         caseName);

TEST_F(CreditPurchase, AFinalStatusReloadsBillingOnceAndANewPurchaseForgetsIt) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    runTask(purchase->load());
    // With no intent pending this has nothing to forget and must do no harm.
    purchase->newPurchase();
    EXPECT_FALSE(purchase->intent().has_value());

    // The statuses are handed out in order: begin takes "open" and the later refresh takes
    // "fulfilled".
    credits.setStatuses({"open", "fulfilled"});
    runTask(purchase->begin(1000, u"pack_small"_s));
    purchase->newPurchase();
    EXPECT_TRUE(purchase->intent().has_value()) << "not final yet";
    // Taken after begin, so that the difference below counts just the reload caused by the final
    // status.
    const std::size_t before = billingReads();
    runTask(purchase->refresh());
    EXPECT_EQ(purchase->status()->status, u"fulfilled"_s);
    EXPECT_EQ(billingReads(), before + 1);
    EXPECT_TRUE(notes.billing().has_value());

    // The finished intent is still held at this point, so begin sends nothing. It takes
    // newPurchase to clear the intent, the status and the stored entry, after which the next
    // purchase gets a new key.
    runTask(purchase->begin(1000, u"pack_small"_s));
    EXPECT_EQ(credits.checkoutKeys().size(), 1u) << "a final purchase is not bought again";
    EXPECT_TRUE(defaults->contains(purchase->key()));
    purchase->newPurchase();
    EXPECT_FALSE(purchase->intent().has_value());
    EXPECT_FALSE(purchase->status().has_value());
    EXPECT_FALSE(defaults->contains(purchase->key()));

    runTask(purchase->begin(5000, u"pack_large"_s));
    const auto keys = credits.checkoutKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(credits.purchaseCount(), 2u);
}

TEST_F(CreditPurchase, AnAccountChangeDuringARequestDropsTheReply) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    credits.setCatalogueDelay(std::chrono::milliseconds(800));
    // The task runs up to its first suspension as soon as it is called, so the model is already
    // busy on the next line. The 800 ms delay leaves room to sign out before the reply comes.
    auto loading = purchase->load();
    EXPECT_TRUE(purchase->busy());
    runTask(notes.signOut());
    runTask(std::move(loading));
    EXPECT_FALSE(purchase->busy());
    EXPECT_FALSE(purchase->catalog().has_value());
    // The late reply is dropped without a problem sentence, because it belongs to an account that
    // is no longer signed in; busy must still be cleared.
    EXPECT_FALSE(purchase->problem().has_value());
    const int asked = credits.catalogueRequests();
    runTask(purchase->load());
    EXPECT_EQ(credits.catalogueRequests(), asked) << "a stale model asks nothing";
}

// The sheet's model outlives a sign-out: it reads the account signed in
// after it, not the one it was first handed.
TEST_F(CreditPurchase, AnotherAccountSignedInLaterBuysUnderItsOwnIntent) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    runTask(purchase->load());
    runTask(purchase->begin(1000, u"pack_small"_s));
    ASSERT_TRUE(purchase->intent().has_value());
    const QString firstKey = purchase->key();

    runTask(notes.signOut());
    // The saved session and the fake's identity both move to u2 while the tenant stays t1, so the
    // two storage keys differ only in the user part.
    vault->save(accountSession(QString::fromStdString(sessionToken), u"2027-01-01T00:00:00.000Z"_s, u"u2"_s));
    account.setIdentity(FakeAccountCore::identityOf("u2", "t1", "pro"));
    runTask(notes.restoreSession());
    ASSERT_TRUE(notes.sessionConfirmed());
    ASSERT_EQ(notes.session()->user.id, u"u2"_s);

    EXPECT_EQ(purchase->key(), u"com.dunmere.vellora.dev.creditCheckout.t1.u2"_s);
    EXPECT_FALSE(purchase->intent().has_value()) << "the first account's purchase is not the second's";
    const int asked = credits.catalogueRequests();
    runTask(purchase->load());
    EXPECT_EQ(credits.catalogueRequests(), asked + 1);
    ASSERT_TRUE(purchase->catalogIsCurrent());
    runTask(purchase->begin(5500, std::nullopt));
    ASSERT_TRUE(purchase->intent().has_value());
    EXPECT_EQ(purchase->intent()->credits, 5500);
    EXPECT_EQ(CreditTopUpModel::Intent::fromJsonText(storedText(*purchase)), purchase->intent());
    // Read with the key remembered from before the sign-out, since key() now names the second
    // account. The first purchase has to survive so that its owner can still retry it.
    const auto first = CreditTopUpModel::Intent::fromJsonText(defaults->value(firstKey).toString());
    ASSERT_TRUE(first.has_value()) << "the first account's intent stays under its own key";
    EXPECT_EQ(first->credits, 1000);
    const auto keys = credits.checkoutKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
}

// Covers two states that must send nothing: a model with no cloud account, and a cloud account
// whose session has not been confirmed yet.
TEST_F(CreditPurchase, AModelOfNoConfirmedCloudAccountDoesNothing) {
    NotesModel& local = localModel();
    auto purchase = purchaseModel(local);
    runTask(purchase->load());
    EXPECT_EQ(credits.catalogueRequests(), 0);
    EXPECT_FALSE(purchase->busy());
    EXPECT_FALSE(purchase->problem().has_value());

    NotesModel& unconfirmed = cloudModel();
    auto waiting = purchaseModel(unconfirmed);
    runTask(waiting->load());
    EXPECT_EQ(credits.catalogueRequests(), 0);
}

// Pairs a refusal from the service with what the model should then show. keepsCatalog is false
// where credits cannot be sold at all, and true where just this checkout failed.
struct RefusalCase : NamedCase {
    FakeService::Response refusal;
    QString problem;
    QString reason;
    bool keepsCatalog;
};

class CheckoutRefusal : public CreditPurchase, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CheckoutRefusal, ShowsItsSentenceAndKeepsTheIntent) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    runTask(purchase->load());
    credits.refuseCheckouts(GetParam().refusal);
    runTask(purchase->begin(1000, u"pack_small"_s));
    EXPECT_EQ(purchase->problemText(), GetParam().problem);
    EXPECT_EQ(purchase->unavailabilityReasonText(), GetParam().reason);
    EXPECT_EQ(purchase->catalog().has_value(), GetParam().keepsCatalog);
    // The intent outlives a refusal, so a later try still goes out under the same key.
    EXPECT_TRUE(defaults->contains(purchase->key()));
    EXPECT_FALSE(purchase->busy());
    EXPECT_TRUE(browsed.empty());
}

// The service's own message is used, trimmed, for credit_packs_unavailable: "  Not sold here.  "
// becomes "Not sold here." and wins over the country sentence. Without a message the reason picks
// the sentence. For the 409 replies the message is ignored, so "Ask support." and "No." are not
// shown.
INSTANTIATE_TEST_SUITE_P(
    Service, CheckoutRefusal,
    ::testing::Values(RefusalCase{{"unavailableWithMessage"},
                                  cloud::refusal(403, "credit_packs_unavailable", "  Not sold here.  ", "unavailable_in_country"),
                                  u"Not sold here."_s,
                                  u"unavailable_in_country"_s,
                                  false},
                      RefusalCase{{"unavailableInCountry"},
                                  cloud::refusal(403, "credit_packs_unavailable", std::nullopt, "unavailable_in_country"),
                                  u"Credits are coming soon in your country."_s,
                                  u"unavailable_in_country"_s,
                                  false},
                      RefusalCase{{"unavailableOtherwise"},
                                  cloud::refusal(403, "credit_packs_unavailable"),
                                  u"Credit purchases are not available right now."_s,
                                  QString(),
                                  false},
                      RefusalCase{{"reconciliation"},
                                  cloud::refusal(409, "checkout_reconciliation_required", "Ask support."),
                                  u"This purchase needs support to reconcile it. Your request is kept."_s,
                                  QString(),
                                  true},
                      RefusalCase{{"otherConflict"}, cloud::refusal(409, "conflict", "No."), openFailed, QString(), true}),
    caseName);

TEST_F(CreditPurchase, ChoicesOutsideTheCatalogueAreRefused) {
    NotesModel& notes = confirmedModel();
    auto purchase = purchaseModel(notes);
    runTask(purchase->load());
    // 999 does not match the 1000 credits of pack_small, and pack_none is not in the catalogue.
    // The other three name no pack and are refused as free amounts, although 5500 is accepted in
    // other tests.
    for (const auto& [count, pack] : std::vector<std::pair<qint64, std::optional<QString>>>{
             {999, u"pack_small"_s}, {1000, u"pack_none"_s}, {1250, std::nullopt}, {10500, std::nullopt}, {500, std::nullopt}}) {
        runTask(purchase->begin(count, pack));
        EXPECT_EQ(purchase->problem(), u"Choose an available credit amount."_s) << count;
    }
    // The refusal comes before an intent is stored, so a wrong choice cannot block the next
    // purchase.
    EXPECT_TRUE(credits.checkoutKeys().empty());
    EXPECT_FALSE(purchase->intent().has_value());
}

TEST_F(CreditPurchase, ARegionChangeDuringALoadAsksForARefresh) {
    NotesModel& notes = confirmedModel();
    // Shared with the callback below, so assigning a new value changes the region the model sees
    // from then on, even halfway through a load.
    auto region = std::make_shared<QString>(u"US"_s);
    notes.currentRegion = [region] { return std::optional<QString>(*region); };
    auto purchase = purchaseModel(notes);
    credits.setCatalogueDelay(std::chrono::milliseconds(500));
    // The request starts under US and its reply arrives under DE, so the prices may be for the
    // wrong region and are discarded. No unavailability reason is set, because the service refused
    // nothing.
    auto loading = purchase->load();
    *region = u"DE"_s;
    runTask(std::move(loading));
    EXPECT_FALSE(purchase->catalog().has_value());
    EXPECT_EQ(purchase->problem(), u"Refresh to see the current price."_s);
    EXPECT_FALSE(purchase->unavailabilityReason().has_value());

    credits.setCatalogueDelay(std::chrono::milliseconds(0));
    runTask(purchase->load());
    ASSERT_TRUE(purchase->catalogIsCurrent());
    *region = u"FR"_s;
    // The region is compared when the question is asked, so a catalogue loaded under DE stops
    // being current as soon as the region is FR, with no new load.
    EXPECT_FALSE(purchase->catalogIsCurrent()) << "a catalogue of another region is not shown";
}

TEST_F(CreditPurchase, AnExpiredPriceDisplayHidesTheCatalogueAndRefusesPurchases) {
    NotesModel& notes = confirmedModel();
    // Built from whole seconds because Qt::ISODate writes no milliseconds; with a fraction, the
    // expiry read back from the reply would not equal this value.
    const QDateTime until = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600, Qt::UTC);
    credits.setCatalogue(
        R"({"packs":[{"id":"pack_small","credits":1000,"amountCents":1000,"displayAmountCents":1000,"currency":"usd"}],)"
        R"("requiresPro":false,"display":{"mode":"plus_tax","available":true,"currency":"usd","taxIncluded":false,"validUntil":")"
        + until.toString(Qt::ISODate).toStdString() + R"("}})");
    auto purchase = purchaseModel(notes);
    runTask(purchase->load());
    ASSERT_TRUE(purchase->catalog().has_value());
    EXPECT_EQ(purchase->priceExpiry(), until);
    EXPECT_TRUE(purchase->catalogIsCurrent(until.addSecs(-1)));
    // The expiry itself is already too late: one second before it the catalogue is current, at
    // that very moment it is not.
    EXPECT_FALSE(purchase->catalogIsCurrent(until));

    // The sheet's next redraw after the expiry shows no catalogue and offers a refresh.
    CreditTopUpSheetState sheet;
    sheet.setPurchase(purchase.get());
    // The sheet is handed its time, so the test can step over the expiry, from one second before
    // to one second after, without waiting an hour.
    sheet.setNow(until.addSecs(-1));
    EXPECT_TRUE(sheet.showsCatalog());
    EXPECT_EQ(sheet.packRows().size(), 1);
    EXPECT_FALSE(sheet.showsRefreshPrices());
    sheet.setNow(until.addSecs(1));
    EXPECT_FALSE(sheet.showsCatalog());
    EXPECT_TRUE(sheet.packRows().isEmpty());
    EXPECT_TRUE(sheet.showsRefreshPrices());
    EXPECT_FALSE(sheet.canCheckout());

    // A successful reply can still say that nothing is for sale. The model then drops the
    // catalogue it held and keeps the reason.
    credits.setCatalogue(R"({"packs":[],"requiresPro":false,"available":false,"reason":"unavailable_in_country"})");
    runTask(purchase->load());
    EXPECT_FALSE(purchase->catalog().has_value());
    // A load gives the general sentence even with the reason unavailable_in_country, whereas a
    // refused checkout with that reason and no message names the country.
    EXPECT_EQ(purchase->problem(), u"Credit purchases are not available right now."_s);
    EXPECT_EQ(purchase->unavailabilityReason(), u"unavailable_in_country"_s);

    // A failed request gets a sentence of its own that invites another try, unlike the reply
    // above, which was a proper answer.
    credits.setCatalogue("{}", 503);
    runTask(purchase->load());
    EXPECT_EQ(purchase->problem(), u"Could not load credit purchases. Try again."_s);
}

// A QVariant, so that a case can also store something that is not text.
struct StoredCase : NamedCase {
    QVariant stored;
};

class StoredIntent : public CreditPurchase, public ::testing::WithParamInterface<StoredCase> {};

// The entry is written before the model is made, as if left by an earlier run. An entry that
// cannot be used counts as no intent, but it is not erased or rewritten.
TEST_P(StoredIntent, IsIgnoredAndLeftInPlace) {
    NotesModel& notes = confirmedModel();
    const QString key = u"com.dunmere.vellora.dev.creditCheckout.t1.u1"_s;
    defaults->setValue(key, GetParam().stored);
    auto purchase = purchaseModel(notes);
    EXPECT_FALSE(purchase->intent().has_value());
    EXPECT_EQ(defaults->value(key), GetParam().stored);
}

// An intent needs a UUID as its operation id and a whole, non-zero credit count, so "abc", 0 and
// 1.5 each rule one out. The last two fail earlier: one is cut-off JSON, the other a number where
// text is expected.
INSTANTIATE_TEST_SUITE_P(
    Entries, StoredIntent,
    ::testing::Values(
        StoredCase{{"notUuid"}, QVariant(uR"({"operationID":"abc","credits":5})"_s)},
        StoredCase{{"noCredits"}, QVariant(uR"({"operationID":"6f1c0e8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b","credits":0})"_s)},
        StoredCase{{"fractional"}, QVariant(uR"({"operationID":"6f1c0e8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b","credits":1.5})"_s)},
        StoredCase{{"notJson"}, QVariant(u"{"_s)}, StoredCase{{"notText"}, QVariant(qlonglong(7))}),
    caseName);

// The text form lists its keys in alphabetical order and leaves out an absent packID instead of
// writing null. Reading is more lenient: the second text has an upper-case UUID and an unknown key
// "other", and still gives an intent.
TEST(CreditIntent, RoundTripsAndIgnoresUnknownKeys) {
    const CreditTopUpModel::Intent intent{u"6f1c0e8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b"_s, 1500, std::nullopt, u"cs_1"_s};
    EXPECT_EQ(intent.toJsonText(),
              uR"({"checkoutID":"cs_1","credits":1500,"operationID":"6f1c0e8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b"})"_s);
    EXPECT_EQ(CreditTopUpModel::Intent::fromJsonText(intent.toJsonText()), intent);
    const auto extra = CreditTopUpModel::Intent::fromJsonText(
        uR"({"operationID":"6F1C0E8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B","credits":3,"packID":"p","other":1})"_s);
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(extra->packID, u"p"_s);
}

} // namespace
