/*
 * Checks the pure rules behind the settings window as value in, value out: account copy, plan and
 * upgrade choice, account deletion, text sizes, the speech-model rows and the setup banner.
 * Nothing here touches a network, a disk or a widget. Most rules run through a parameterised table
 * whose cases derive from NamedCase, with caseName giving each row its test name. Small builders
 * such as session(), fastModel() and notReady() supply the inputs, so a row states only what
 * differs. Expected texts are written out in full, so a change of wording in the rules has to be
 * repeated here.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Settings/SettingsRules.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// ---- The local account section's footer ----------------------------------------------------

TEST(CloudAccountFooter, NamesWhatIsComingSoon) {
    // The sentence is cut at the two places where a note can be inserted, so each expectation
    // below is the same pieces with or without a note between them.
    const QString first = u"Vellora Pro adds a cloud library, cloud Record transcribed by Dunmere’s hosted service using "
                          u"subscription credits, instant transcription in the cloud"_s;
    const QString third = u", and Talk, a conversation with your notes that runs in the cloud"_s;
    const QString last = u". Your local library stays available."_s;
    EXPECT_EQ(ProFeaturesCopy::cloudAccountFooter(true, true), first + third + last);
    // Each flag controls its own note: a false first flag puts "(coming soon)" after the cloud
    // features, a false second flag puts "(coming to this app soon)" after Talk. The two mixed
    // cases below would catch swapped arguments.
    EXPECT_EQ(ProFeaturesCopy::cloudAccountFooter(false, false),
              first + u" (coming soon)"_s + third + u" (coming to this app soon)"_s + last);
    EXPECT_EQ(ProFeaturesCopy::cloudAccountFooter(true, false), first + u" (coming soon)"_s + third + last);
    EXPECT_EQ(ProFeaturesCopy::cloudAccountFooter(false, true), first + third + u" (coming to this app soon)"_s + last);
}

// ---- Plan, upgrade and subscription -------------------------------------------------------------

BillingStatus billing(const QString& plan, std::optional<QString> subscription = std::nullopt) {
    BillingStatus status;
    status.plan = plan;
    // Without the argument the subscription stays unset, which is a different input from a
    // subscription with some status. The upgrade rule is tested on both.
    if (subscription) status.subscription = BillingStatus::Subscription{*subscription};
    return status;
}

// Builds a signed-in account. Only the tenant's plan and the email matter to the rules tested
// here; the token is filler.
AccountSession session(const QString& tenantPlan, const QString& email = u"ada@example.com"_s) {
    AccountSession s;
    s.token = u"t"_s;
    s.user.email = email;
    s.tenant.plan = tenantPlan;
    return s;
}

// One row of inputs and the three answers expected from them. An empty billing means no billing
// status is known, and an empty session means signed out.
struct PlanCase : NamedCase {
    std::optional<BillingStatus> billing;
    std::optional<AccountSession> session;
    const char* plan;
    bool pro;
    bool upgrade;
};

class Plan : public ::testing::TestWithParam<PlanCase> {};

// The plan is worked out first and then fed to the other two rules, so one wrong plan can fail all
// three expectations. upgradeOffered() gets the billing status as well, because the plan's name
// alone does not tell whether a subscription exists.
TEST_P(Plan, PrefersTheBillingStatus) {
    const auto& c = GetParam();
    const QString plan = SettingsRules::plan(c.billing, c.session);
    EXPECT_EQ(plan, QString::fromUtf8(c.plan));
    EXPECT_EQ(SettingsRules::isPro(plan), c.pro);
    EXPECT_EQ(SettingsRules::upgradeOffered(c.billing, plan), c.upgrade);
}

// Billing wins over the tenant in both directions: pro over free gives "pro", free over pro gives
// "free". Without billing the tenant's plan counts, and with neither the answer is "free". "team"
// counts as pro too. A free plan with an active, trialing or past_due subscription gets no upgrade
// offer, while canceled brings the offer back.
INSTANTIATE_TEST_SUITE_P(
    Table, Plan,
    ::testing::Values(PlanCase{{"billingOverTenant"}, billing(u"pro"_s), session(u"free"_s), "pro", true, false},
                      PlanCase{{"tenantWithoutBilling"}, std::nullopt, session(u"team"_s), "team", true, false},
                      PlanCase{{"freeTenantWithoutBilling"}, std::nullopt, session(u"free"_s), "free", false, true},
                      PlanCase{{"signedOut"}, std::nullopt, std::nullopt, "free", false, true},
                      PlanCase{{"freeWithoutSubscription"}, billing(u"free"_s), session(u"pro"_s), "free", false, true},
                      PlanCase{{"freeActive"}, billing(u"free"_s, u"active"_s), std::nullopt, "free", false, false},
                      PlanCase{{"freeTrialing"}, billing(u"free"_s, u"trialing"_s), std::nullopt, "free", false, false},
                      PlanCase{{"freePastDue"}, billing(u"free"_s, u"past_due"_s), std::nullopt, "free", false, false},
                      PlanCase{{"freeCanceled"}, billing(u"free"_s, u"canceled"_s), std::nullopt, "free", false, true},
                      PlanCase{{"paid"}, billing(u"pro"_s, u"active"_s), std::nullopt, "pro", true, false}),
    caseName);

TEST(SubscriptionText, CapitalisesEachWord) {
    EXPECT_EQ(SettingsRules::subscriptionText(u"past_due"_s), u"Past Due"_s);
    EXPECT_EQ(SettingsRules::subscriptionText(u"incomplete_expired"_s), u"Incomplete Expired"_s);
    // Letters after the first are lowered, not just left alone: "ACTIVE" becomes "Active".
    // Underscores turn into spaces, and an empty status stays empty.
    EXPECT_EQ(SettingsRules::subscriptionText(u"ACTIVE"_s), u"Active"_s);
    EXPECT_EQ(SettingsRules::subscriptionText(QString()), QString());
}

// ---- Deletion allowed -------------------------------------------------------------------------

struct DeletionCase : NamedCase {
    bool accountBusy;
    bool signedIn;
    QString typed;
    bool allowed;
};

class DeletionAllowed : public ::testing::TestWithParam<DeletionCase> {};

// The account's email holds a non-ASCII letter so that the table can tell a comparison by Unicode
// form from one by case or by spacing.
TEST_P(DeletionAllowed, NeedsTheExactEmail) {
    const auto& c = GetParam();
    // Signed out is passed as an empty optional, not as a session with an empty email.
    const auto account = c.signedIn ? std::optional(session(u"pro"_s, u"zoë@example.com"_s)) : std::nullopt;
    EXPECT_EQ(SettingsRules::deletionAllowed(c.accountBusy, account, c.typed), c.allowed);
}

// "e" followed by the combining mark U+0308 is accepted for "ë", since both spell the same
// character. Nothing else is forgiven: a space at either end or a capital Z refuses. The signedOut
// row types nothing, so a missing account must not be taken for an empty email that matches empty
// text.
INSTANTIATE_TEST_SUITE_P(Table, DeletionAllowed,
                         ::testing::Values(DeletionCase{{"exact"}, false, true, u"zoë@example.com"_s, true},
                                           DeletionCase{{"decomposed"}, false, true, u"zoe\u0308@example.com"_s, true},
                                           DeletionCase{{"trailingSpace"}, false, true, u"zoë@example.com "_s, false},
                                           DeletionCase{{"leadingSpace"}, false, true, u" zoë@example.com"_s, false},
                                           DeletionCase{{"caseChanged"}, false, true, u"Zoë@example.com"_s, false},
                                           DeletionCase{{"empty"}, false, true, QString(), false},
                                           DeletionCase{{"accountBusy"}, true, true, u"zoë@example.com"_s, false},
                                           DeletionCase{{"signedOut"}, false, false, QString(), false}),
                         caseName);

// ---- General --------------------------------------------------------------------------------

TEST(TextSize, OffersSevenChoicesAndNineteenIsNone) {
    EXPECT_EQ(SettingsRules::textSizeLabels(),
              (QStringList{u"13 pt"_s, u"14 pt"_s, u"15 pt · Standard"_s, u"16 pt"_s, u"17 pt"_s, u"18 pt"_s, u"20 pt"_s}));
    // The index is the position in the label list, not an offset from 13: the list skips 19, so 20
    // sits at 6. A size that is not offered gives -1.
    EXPECT_EQ(SettingsRules::textSizeIndex(15), 2);
    EXPECT_EQ(SettingsRules::textSizeIndex(20), 6);
    EXPECT_EQ(SettingsRules::textSizeIndex(19), -1);
}

// ---- The speech-model pane --------------------------------------------------------------------

LocalSpeechModel fastModel() {
    // 77,691,713 bytes read as "78 MB" throughout this file: sizes are in millions of bytes,
    // rounded. Counting in units of 1,048,576 would give 74.
    return {u"tiny"_s, u"Fast"_s, u"Smaller download. Good for quick notes."_s, u"ggml-tiny.bin"_s, 77'691'713, {}};
}

using Availability = LocalSpeechModelAvailability;
using Control = SpeechModelRules::Control;

// The inputs are filled by position. Going by the rows below, they are the file's availability,
// whether the model is in use, whether it is the one being downloaded, whether a download is
// running, and whether a recording is.
struct RowCase : NamedCase {
    SpeechModelRules::RowInputs inputs;
    const char* detail;
    std::vector<Control> controls;
};

class ModelRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ModelRow, OffersWhatTheFileAllows) {
    const auto& c = GetParam();
    EXPECT_EQ(SpeechModelRules::rowTitle(fastModel()), u"Fast · 78 MB"_s);
    EXPECT_EQ(SpeechModelRules::detail(fastModel(), c.inputs.availability), QString::fromUtf8(c.detail));
    EXPECT_EQ(SpeechModelRules::controls(fastModel(), c.inputs), c.controls);
}

// The last word is not in fastModel()'s own description; detail() adds it.
const char* const described = "Smaller download. Good for quick notes. Multilingual.";
const char* const damaged = "Incomplete or damaged. Repair downloads a verified copy; your recordings are kept.";
const Control removeInstalled{u"remove"_s, u"Remove"_s, true, u"Remove the Fast model"_s};

// A running recording leaves Download and Resume enabled but disables Remove on a partial file.
// Another model's download disables the buttons yet keeps them in place, whereas the row's own
// download replaces them all with an indicator. In that row 5 bytes show as "1 MB", because sizes
// are not shown below one.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelRow,
    ::testing::Values(
        RowCase{{"missingNotInUse"},
                {},
                described,
                {{u"download"_s, u"Download and Use"_s, true, u"Download the Fast model, 78 MB"_s}}},
        RowCase{
            {"missingInUse"}, {{}, true}, described, {{u"download"_s, u"Download"_s, true, u"Download the Fast model, 78 MB"_s}}},
        RowCase{{"missingWhileRecording"},
                {{}, false, false, false, true},
                described,
                {{u"download"_s, u"Download and Use"_s, true, u"Download the Fast model, 78 MB"_s}}},
        RowCase{{"missingWhileAnotherDownloads"},
                {{}, false, false, true},
                described,
                {{u"download"_s, u"Download and Use"_s, false, u"Download the Fast model, 78 MB"_s}}},
        RowCase{{"partialInUse"},
                {Availability::partial(12'000'000), true},
                "Download stopped at 12 MB of 78 MB. It resumes where it stopped.",
                {{u"resume"_s, u"Resume"_s, true, u"Resume the Fast model download"_s},
                 {u"remove"_s, u"Remove"_s, true, u"Remove the partial Fast download"_s}}},
        RowCase{{"partialWhileRecording"},
                {Availability::partial(12'000'000), false, false, false, true},
                "Download stopped at 12 MB of 78 MB. It resumes where it stopped.",
                {{u"resume"_s, u"Resume"_s, true, u"Resume the Fast model download"_s},
                 {u"remove"_s, u"Remove"_s, false, u"Remove the partial Fast download"_s}}},
        RowCase{{"damaged"},
                {Availability::invalid(u"bad"_s)},
                damaged,
                {{u"repair"_s, u"Repair"_s, true, u"Download and repair the Fast model, 78 MB"_s},
                 {u"remove"_s, u"Remove"_s, true, QString()}}},
        RowCase{{"readyInUse"},
                {Availability::ready(), true},
                described,
                {{u"selected"_s, u"Selected"_s, true, QString()}, removeInstalled}},
        RowCase{{"readyNotInUse"}, {Availability::ready()}, described, {{u"use"_s, u"Use"_s, true, QString()}, removeInstalled}},
        RowCase{{"readyWhileAnotherDownloads"},
                {Availability::ready(), false, false, true},
                described,
                {{u"use"_s, u"Use"_s, false, QString()}, {u"remove"_s, u"Remove"_s, false, u"Remove the Fast model"_s}}},
        RowCase{{"beingDownloaded"},
                {Availability::partial(5), true, true, true},
                "Download stopped at 1 MB of 78 MB. It resumes where it stopped.",
                {{u"indicator"_s, QString(), true, u"Downloading the Fast model"_s}}}),
    caseName);

TEST(ModelPane, FooterCountsTheWaitingRecordings) {
    const QString base = u"Record transcribes with a model that runs on this computer. After the one-time download from "
                         u"Hugging Face it works offline, and your audio never leaves this computer."_s;
    EXPECT_EQ(SpeechModelRules::footer(0), base);
    // A single recording is spelled out with a singular verb, larger counts use digits, and zero
    // adds no sentence at all.
    EXPECT_EQ(SpeechModelRules::footer(1),
              base + u" One recording is waiting for the model and will be transcribed once it is ready."_s);
    EXPECT_EQ(SpeechModelRules::footer(3),
              base + u" 3 recordings are waiting for the model and will be transcribed once it is ready."_s);
}

TEST(ModelPane, ProgressClampsTheBarButNotThePercent) {
    // The percentage is cut, not rounded: 0.999 shows 99%, so 100% does not appear before the
    // download is complete.
    EXPECT_EQ(SpeechModelRules::progressText(fastModel(), 0.999, 77'000'000), u"77 MB of 78 MB · 99%"_s);
    EXPECT_EQ(SpeechModelRules::progressText(fastModel(), 0.0, 0), u"1 MB of 78 MB · 0%"_s);
    EXPECT_DOUBLE_EQ(SpeechModelRules::clamped(-0.2), 0.0);
    EXPECT_DOUBLE_EQ(SpeechModelRules::clamped(1.4), 1.0);
}

// ---- The setup banner -----------------------------------------------------------------------------

using Banner = SpeechModelRules::Banner;

// The starting point for each banner row: a known model, no download and nothing ready. The status
// is a dummy sentence, so an expected message shows whether it was built from the status or from
// the download offer.
SpeechModelRules::BannerInputs notReady() {
    SpeechModelRules::BannerInputs in;
    in.speechModel = fastModel();
    in.modelStatus = u"Status sentence."_s;
    in.downloadOffer = u"Download the Fast model, 78 MB, to transcribe on this computer."_s;
    return in;
}

// The change is applied to a fresh notReady(), so rows cannot affect each other. An expected value
// of {} is a default Banner, meaning there is nothing to show.
struct BannerCase : NamedCase {
    std::function<void(SpeechModelRules::BannerInputs&)> change;
    Banner expected;
};

class SetupBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(SetupBanner, ShowsTheFirstStateThatHolds) {
    auto inputs = notReady();
    GetParam().change(inputs);
    EXPECT_EQ(SpeechModelRules::banner(inputs), GetParam().expected);
}

const QString label = u"Download the Fast speech model, 78 MB"_s;
// Must stay equal to the downloadOffer set in notReady(), since the rule passes that text through.
const QString offer = u"Download the Fast model, 78 MB, to transcribe on this computer."_s;
const QString here = u"Transcribe on this computer"_s;

// The not-installed state uses the offer, while partial, damaged and helper-missing use the status
// sentence. The waiting count is appended to either. The label keeps saying "Download" even where
// the button reads Resume or Repair.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupBanner,
    ::testing::Values(
        BannerCase{{"notInstalled"}, [](auto&) {}, {Banner::State::notInstalled, here, offer, u"Download"_s, label}},
        BannerCase{
            {"oneWaiting"},
            [](auto& in) { in.pendingTranscriptions = 1; },
            {Banner::State::notInstalled, here, offer + u" One recording is saved and waiting for it."_s, u"Download"_s, label}},
        BannerCase{
            {"threeWaiting"},
            [](auto& in) { in.pendingTranscriptions = 3; },
            {Banner::State::notInstalled, here, offer + u" 3 recordings are saved and waiting for it."_s, u"Download"_s, label}},
        BannerCase{{"partial"},
                   [](auto& in) { in.speechModelState = Availability::partial(10); },
                   {Banner::State::partial, here, u"Status sentence."_s, u"Resume"_s, label}},
        BannerCase{{"damaged"},
                   [](auto& in) { in.speechModelState = Availability::invalid(u"x"_s); },
                   {Banner::State::damaged, u"Repair the speech model"_s, u"Status sentence."_s, u"Repair"_s, label}},
        BannerCase{{"readyButNotReadyAfterAFailedCheck"},
                   [](auto& in) { in.speechModelState = Availability::ready(); },
                   {Banner::State::notInstalled, here, offer, u"Download"_s, label}},
        BannerCase{
            {"installedWithoutTheHelperOffersNoDownload"},
            [](auto& in) {
                // The model file is in place here, so a download would not help: the banner has a
                // message but neither button nor label.
                in.speechModelState = Availability::ready();
                in.helperMissing = true;
                in.pendingTranscriptions = 1;
            },
            {Banner::State::helperMissing, here, u"Status sentence. One recording is saved and waiting for it."_s, {}, {}}},
        BannerCase{{"ready"}, [](auto& in) { in.modelReady = true; }, {}},
        BannerCase{{"checking"}, [](auto& in) { in.checkingModel = true; }, {}},
        BannerCase{{"downloadWithoutProgressFallsThrough"},
                   [](auto& in) {
                       // With no modelProgress set the downloading state does not apply, and the
                       // next check finds the model ready, which gives the empty banner.
                       in.isDownloading = true;
                       in.downloadingModel = fastModel();
                       in.modelReady = true;
                   },
                   {}},
        BannerCase{{"downloadOfAnotherModelWhileReady"},
                   [](auto& in) {
                       in.isDownloading = true;
                       in.modelReady = true;
                       in.pendingTranscriptions = 2;
                       in.downloadingModel = LocalSpeechModel{u"base"_s, u"Balanced"_s, {}, {}, 147'951'465, {}};
                       // Out of range on purpose: the expected bar value is 1.0. Downloading also
                       // comes before ready here, and the two waiting recordings are not counted
                       // in its message.
                       in.modelProgress = 1.2;
                       in.downloadedBytes = 12'000'000;
                   },
                   {Banner::State::downloading,
                    u"Downloading the Balanced model"_s,
                    u"12 MB of 148 MB. You can record meanwhile; the note appears once the model is ready."_s,
                    {},
                    {},
                    1.0}}),
    caseName);

} // namespace
