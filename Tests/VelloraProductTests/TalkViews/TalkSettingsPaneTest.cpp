// The Talk settings pane in the settings page against the fake voice service.
#include "FixedTalkSource.h"
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/TalkViews/CloudTalkSettingsView.h"

namespace vellora::test {
namespace {

// Each test scripts the availability answer, opens the settings page at its Talk pane and checks
// what the pane offers. Whether that answer carries a policy decides between the auto-stop picker
// and the row about longer conversations. A choice is followed through to the engine and the
// stored setting, and the balance is followed as its source changes. The answer has to be scripted
// before the pane opens, because opening it starts a check of its own.
const std::string supportedPolicy =
    R"("talkPolicy":{"version":1,"enabled":true,"defaultAutoStopSeconds":1800,"autoStopChoices":[0,1800,3600,7200],)"
    R"("renewalWindowSeconds":300,"transportSafetySeconds":600,"dailyLimitApplies":false})";

class TalkSettingsPane : public TalkWindowFixture {
protected:
    // The voice service's availability answer, after `delay`.
    void answerAvailability(const std::string& extra, std::chrono::milliseconds delay = {}) {
        // The extra text goes straight after the balance, so it must be empty or begin with a
        // comma. Both values are captured by copy because the handler runs after this function has
        // returned.
        service.on("GET", "/api/v1/voice/availability", [extra, delay](const FakeService::Request&) {
            FakeService::Response response =
                FakeService::Response::json(200, R"({"transcription":true,"live":true,"balance":40)" + extra + "}");
            response.delay = delay;
            return response;
        });
    }

    void openPane() {
        talk();
        model->navigation().setSettingsPane(SettingsPane::talk);
        model->navigation().setSection(QStringLiteral("settings"));
        ASSERT_NE(load(*model), nullptr);
        ASSERT_TRUE(waitUntil([&] { return findByName(window, QStringLiteral("talkSettingsPane")) != nullptr; }));
        settleLayout(window);
    }

    // Tenant and user are part of the key, so each account keeps its own choice. It must match the
    // key the engine writes, or the tests below would read a missing value.
    QString autoStopKey() const {
        return ServiceConfiguration::developmentBundleID + QStringLiteral(".cloudTalk.") + tenant + u'.' + user
               + QStringLiteral(".autoStopSeconds");
    }
};

TEST_F(TalkSettingsPane, BeforeAnAnswerLongerConversationsWaitForTheCheck) {
    // The delay holds the first answer back for 1.5 seconds, long enough to see the disabled
    // button while the check runs.
    answerAvailability("", std::chrono::milliseconds(1500));
    openPane();
    EXPECT_TRUE(shown(QStringLiteral("longerConversationsRow")));
    EXPECT_FALSE(shown(QStringLiteral("autoStopRow")));
    ASSERT_TRUE(waitUntil([&] { return model->cloudTalk().checkingAvailability(); }));
    EXPECT_FALSE(item(QStringLiteral("talkCheckAgain"))->isEnabled()) << "disabled while the pane's own check runs";
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("talkCheckAgain"))->isEnabled(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(shown(QStringLiteral("longerConversationsRow"))) << "an answer without a policy offers no choice";
    saveAppearances(QStringLiteral("settings-pane-longer-conversations"));

    // "Check Again" asks the service once more; its policy brings the picker.
    answerAvailability("," + supportedPolicy);
    // Counted just before the click, so that asked + 1 proves one new request and leaves out those
    // from opening the pane.
    const std::size_t asked = requestsTo("GET", "voice/availability").size();
    waitAndClick(QStringLiteral("talkCheckAgain"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("autoStopRow")); }));
    EXPECT_EQ(requestsTo("GET", "voice/availability").size(), asked + 1);
}

TEST_F(TalkSettingsPane, ChoosingNoAutoStopSavesZeroAndExplainsIt) {
    answerAvailability("," + supportedPolicy);
    openPane();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("autoStopRow")); }));
    EXPECT_FALSE(shown(QStringLiteral("noAutoStopNote")));
    // Zero comes first in the policy's list but last in the picker: segment 3 saves 0, and segment
    // 1 saves 3600.
    waitAndClick(QStringLiteral("segment:3"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("noAutoStopNote")); }));
    EXPECT_EQ(model->cloudTalk().autoStopSeconds(), 0);
    EXPECT_EQ(defaults->value(autoStopKey()).toLongLong(), 0);
    // A missing value also reads as 0, so the check above can't tell a saved zero from nothing
    // saved; this one can.
    EXPECT_TRUE(defaults->value(autoStopKey()).isValid());
    saveAppearances(QStringLiteral("settings-pane-auto-stop"));
    waitAndClick(QStringLiteral("segment:1"));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("noAutoStopNote")); }));
    EXPECT_EQ(defaults->value(autoStopKey()).toLongLong(), 3600);
}

TEST_F(TalkSettingsPane, TheEnginesBalanceWinsAndViewUsageOpensTheUsagePane) {
    answerAvailability("," + supportedPolicy);
    openPane();
    QObject* row = findByName(window, QStringLiteral("availableNowRow"));
    ASSERT_NE(row, nullptr);
    // The settings page reloads the billing status when it opens.
    ASSERT_TRUE(waitUntil([&] { return model->billing() && !model->accountBusy(); }));
    // Changed only after the reload has finished, since a late answer would overwrite the 1200 set
    // here.
    BillingStatus billing = *model->billing();
    billing.credits.balance = 1200;
    model->setBilling(billing);
    ASSERT_TRUE(waitUntil([&] { return row->property("value").toString() == QStringLiteral("1,200 credits"); }));
    // The balance the voice service last told the engine.
    auto told = std::make_shared<FixedTalkSource>(model->cloudTalk().readings());
    // Billing still says 1,200, so a row showing 40 proves that the engine's figure takes
    // precedence.
    told->r.balance = 40;
    auto* pane = findByName(window, QStringLiteral("talkSettingsPane"))->property("view").value<CloudTalkSettingsView*>();
    ASSERT_NE(pane, nullptr);
    pane->setSource(told);
    ASSERT_TRUE(waitUntil([&] { return row->property("value").toString() == QStringLiteral("40 credits"); }));
    waitAndClick(QStringLiteral("viewUsage"));
    ASSERT_TRUE(waitUntil([&] { return model->settingsPane() == SettingsPane::usage; }));
    ASSERT_TRUE(waitUntil([&] { return findByName(window, QStringLiteral("cloudUsageList")) != nullptr; }));
}

} // namespace
} // namespace vellora::test
