/*
 * Kills a real child process in the middle of a checkout and checks that a second model, in this
 * process, finishes the same purchase. The two share the fake credit service, which records the
 * idempotency keys it receives, and the defaults file in the child's folder, which carries the
 * pending intent across the kill. The order matters: the request must have reached the fake before
 * the kill, and the child must be gone before its file is read.
 */
#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "FakeBillingRoutes.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"
#include "VelloraProduct/Presenters/Account/CreditTopUpPresenter.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class CreditCrash : public NotesFixture {
protected:
    billing::FakeCreditRoutes credits{service};
};

// A child begins a purchase and is killed while the fake holds the checkout
// answer; the next process finds the pending purchase, and its retry sends
// the same key, so the fake counts one purchase.
TEST_F(CreditCrash, AKilledPurchaseIsRetriedAsTheSamePurchase) {
    const QString childFolder = folder.file(u"child"_s);
    ASSERT_TRUE(QDir().mkpath(childFolder));
    // Long enough that the child is still waiting for its answer when it is killed; an answer in
    // time would store a checkout id and spoil the trial.
    credits.setCheckoutDelay(std::chrono::seconds(20));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QString::fromUtf8(CREDIT_CRASH_CHILD), {u"buy"_s, service.baseUrl().toString(), childFolder});
    ASSERT_TRUE(child.waitForStarted(10'000));
    // A recorded key proves that the request arrived, so the kill cannot come too early. The
    // child's output is added to a failure to show how far it got.
    ASSERT_TRUE(waitUntil([&] { return credits.checkoutKeys().size() == 1; }, std::chrono::seconds(30)))
        << child.readAllStandardOutput().toStdString() << child.readAllStandardError().toStdString();
    // The child gets no chance to clean up or save, so what the next model finds had already been
    // written to disk.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10'000));
    credits.setCheckoutDelay(std::chrono::milliseconds(0));

    NotesModel& notes = confirmedModel();
    std::shared_ptr<UserDefaults> stored(UserDefaults::atPath(childFolder + u"/defaults.json"_s));
    std::vector<QUrl> browsed;
    CreditTopUpModel purchase(&notes, stored, [&browsed](const QUrl& url) {
        browsed.push_back(url);
        return true;
    });
    ASSERT_TRUE(purchase.intent().has_value()) << "the intent was stored before the request";
    EXPECT_EQ(purchase.intent()->packID, u"pack_small"_s);
    EXPECT_FALSE(purchase.intent()->checkoutID.has_value());
    runTask(purchase.load());

    CreditTopUpSheetState sheet;
    sheet.setPurchase(&purchase);
    sheet.adoptLoaded();
    EXPECT_EQ(sheet.selected(), u"pack_small"_s);
    EXPECT_EQ(sheet.checkoutTitle(), u"Retry Checkout"_s);
    ASSERT_TRUE(sheet.canCheckout());

    // The limit of 40 seconds is above the 20 second hold used for the child.
    runTask(purchase.begin(1000, u"pack_small"_s), std::chrono::seconds(40));
    const auto keys = credits.checkoutKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(QString::fromStdString(keys[0]), purchase.intent()->operationID);
    EXPECT_EQ(credits.purchaseCount(), 1u);
    EXPECT_EQ(purchase.intent()->checkoutID, u"cs_test_1"_s);
    EXPECT_EQ(browsed.size(), 1u);
}

} // namespace
