/*
 * Checks the decisions behind the setup guide as plain functions, without a window or a download:
 * values go in, and texts, symbols, buttons and rows come out. Most of it is tables, where a case
 * struct holds the inputs and the expected result, a TEST_P body makes the calls, and caseName
 * labels the cases. The speech tests cover how the voice model's state becomes an
 * OnboardingModelState, and the footer, card and summary tests then start from such states.
 * Expected values are compared whole, so a changed word, style or order fails a case.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Onboarding/OnboardingRules.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using State = OnboardingModelState;
using Kind = OnboardingModelState::Kind;
using SK = SpeechModelState::Kind;

// ---- Steps -----------------------------------------------------------------------

TEST(Steps, MoveWithinTheFourAndLabelTheDots) {
    // Raw values outside 0 to 3 give no step, while moving past either end stays on the end step
    // instead of failing.
    EXPECT_EQ(OnboardingSteps::fromRaw(-1), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRaw(4), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRaw(2), OnboardingStep::models);
    EXPECT_EQ(OnboardingSteps::moved(OnboardingStep::welcome, -1), OnboardingStep::welcome);
    EXPECT_EQ(OnboardingSteps::moved(OnboardingStep::done, 1), OnboardingStep::done);
    EXPECT_EQ(OnboardingSteps::moved(OnboardingStep::microphone, 1), OnboardingStep::models);
    // The label counts from one, unlike the raw values: the first step is 1 of 4.
    EXPECT_EQ(OnboardingSteps::dotsLabel(OnboardingStep::welcome), u"Step 1 of 4"_s);
    EXPECT_EQ(OnboardingSteps::dotsLabel(OnboardingStep::done), u"Step 4 of 4"_s);
    EXPECT_FALSE(OnboardingRules::showsBack(OnboardingStep::welcome));
    EXPECT_TRUE(OnboardingRules::showsBack(OnboardingStep::done));
}

// ---- The speech model as the guide sees it ------------------------------------------------

struct SpeechCase : NamedCase {
    SpeechModelState state;
    bool checking;
    bool downloading;
    std::optional<double> progress;
    State expected;
};

class GuideSpeech : public ::testing::TestWithParam<SpeechCase> {};

// The status sentence is the same in all cases, so a note or a problem in the result shows where
// its text came from.
TEST_P(GuideSpeech, FirstRuleThatAppliesWins) {
    const auto& c = GetParam();
    EXPECT_EQ(State::speech(c.state, u"status sentence"_s, c.checking, c.downloading, c.progress), c.expected);
}

// The order is download, ready, check, then the state itself. The first case sets all three at
// once, ready with a check and a download at 0.4, and must give downloading(0.4); without the
// download, ready beats the check. A downloading state without the download flag has no known
// progress. The problem case carries its own text "x", but the result must use the status
// sentence.
INSTANTIATE_TEST_SUITE_P(
    Table, GuideSpeech,
    ::testing::Values(
        SpeechCase{{"downloadTaskWinsOverReady"}, SpeechModelState::of(SK::ready), true, true, 0.4, State::downloading(0.4)},
        SpeechCase{{"readyWinsOverCheck"}, SpeechModelState::of(SK::ready), true, false, {}, State::of(Kind::ready)},
        SpeechCase{{"runningCheck"}, SpeechModelState::of(SK::notInstalled), true, false, {}, State::of(Kind::checking)},
        SpeechCase{{"checkingState"}, SpeechModelState::of(SK::checking), false, false, {}, State::of(Kind::checking)},
        SpeechCase{{"notInstalled"}, SpeechModelState::of(SK::notInstalled), false, false, {}, State::of(Kind::notInstalled)},
        SpeechCase{{"downloadingStateWithoutTask"},
                   SpeechModelState::of(SK::downloading),
                   false,
                   false,
                   {},
                   State::downloading(std::nullopt)},
        SpeechCase{{"cancelledIsANote"},
                   SpeechModelState::of(SK::downloadCancelled),
                   false,
                   false,
                   {},
                   State::note(u"status sentence"_s)},
        SpeechCase{{"problem"}, SpeechModelState::problem(u"x"_s), false, false, {}, State::problem(u"status sentence"_s)}),
    caseName);

// Equality has to tell unknown progress from zero, although the card shows both as 0%. The table
// runs as Table/GuideSpeech, so this plain test can use the same suite name.
TEST(GuideSpeech, AbsentAndPresentProgressDiffer) {
    EXPECT_NE(State::downloading(std::nullopt), State::downloading(0.0));
    EXPECT_EQ(State::downloading(std::nullopt), State::downloading(std::nullopt));
}

// ---- Footer ----------------------------------------------------------------------------

struct FooterCase : NamedCase {
    OnboardingStep step;
    MicrophoneAccess access;
    bool requesting;
    State speech;
    std::vector<OnboardingButton> buttons;
};

class Footer : public ::testing::TestWithParam<FooterCase> {};

// The buttons are compared as a list, so their number and order count as well as their contents.
TEST_P(Footer, OffersTheStepsButtons) {
    const auto& c = GetParam();
    EXPECT_EQ(OnboardingRules::footer(c.step, c.access, c.requesting, c.speech), c.buttons);
}

// A button is its id, its label, its style and whether it is enabled. Where the fourth value is
// left out, the struct's default applies.
const OnboardingButton next{u"continue"_s, u"Continue"_s, u"primary"_s};
const OnboardingButton skipGhost{u"skipForNow"_s, u"Skip for Now"_s, u"ghost"_s};
// Same id and label as the ghost one, so the click means the same; only the style differs. The
// models step uses this one, the microphone step the ghost.
const OnboardingButton skipSecondary{u"skipForNow"_s, u"Skip for Now"_s, u"secondary"_s};
const State notInstalled = State::of(Kind::notInstalled);
constexpr auto allowed = MicrophoneAccess::allowed;

// On the models step, Continue appears when the model is ready, downloading or cancelling; a
// check, a missing model, a note or a problem offers Skip for Now instead. On the microphone step,
// a running request keeps Allow Microphone… in place but disables it, so the footer does not
// change shape while the system asks. Denied and restricted leave just the skip button, since
// asking again is not offered there.
INSTANTIATE_TEST_SUITE_P(
    Table, Footer,
    ::testing::Values(
        FooterCase{{"welcome"},
                   OnboardingStep::welcome,
                   allowed,
                   false,
                   notInstalled,
                   {{u"skipSetup"_s, u"Skip Setup"_s, u"ghost"_s}, {u"getStarted"_s, u"Get Started"_s, u"primary"_s}}},
        FooterCase{{"microphoneAllowed"}, OnboardingStep::microphone, allowed, false, notInstalled, {next}},
        FooterCase{{"microphoneNotRequested"},
                   OnboardingStep::microphone,
                   MicrophoneAccess::notRequested,
                   false,
                   notInstalled,
                   {skipGhost, {u"allowMicrophone"_s, u"Allow Microphone…"_s, u"primary"_s, true}}},
        FooterCase{{"microphoneRequesting"},
                   OnboardingStep::microphone,
                   MicrophoneAccess::notRequested,
                   true,
                   notInstalled,
                   {skipGhost, {u"allowMicrophone"_s, u"Allow Microphone…"_s, u"primary"_s, false}}},
        FooterCase{{"microphoneDenied"}, OnboardingStep::microphone, MicrophoneAccess::denied, false, notInstalled, {skipGhost}},
        FooterCase{
            {"microphoneRestricted"}, OnboardingStep::microphone, MicrophoneAccess::restricted, false, notInstalled, {skipGhost}},
        FooterCase{{"modelsReady"}, OnboardingStep::models, allowed, false, State::of(Kind::ready), {next}},
        FooterCase{{"modelsDownloading"}, OnboardingStep::models, allowed, false, State::downloading(0.2), {next}},
        FooterCase{{"modelsCancelling"}, OnboardingStep::models, allowed, false, State::of(Kind::cancelling), {next}},
        FooterCase{{"modelsChecking"}, OnboardingStep::models, allowed, false, State::of(Kind::checking), {skipSecondary}},
        FooterCase{{"modelsNotInstalled"}, OnboardingStep::models, allowed, false, notInstalled, {skipSecondary}},
        FooterCase{{"modelsNote"}, OnboardingStep::models, allowed, false, State::note(u"n"_s), {skipSecondary}},
        FooterCase{{"modelsProblem"}, OnboardingStep::models, allowed, false, State::problem(u"p"_s), {skipSecondary}},
        FooterCase{{"done"},
                   OnboardingStep::done,
                   allowed,
                   false,
                   notInstalled,
                   {{u"writeNote"_s, u"Write a Note Instead"_s, u"ghost"_s},
                    {u"startSession"_s, u"Start First Session"_s, u"primary"_s}}}),
    caseName);

TEST(Headings, WelcomeNamesTheDevelopmentBuild) {
    EXPECT_EQ(OnboardingRules::welcomeHeading(false).title, u"Welcome to Vellora"_s);
    EXPECT_EQ(OnboardingRules::welcomeHeading(true).title, u"Welcome to Vellora Dev"_s);
}

// The texts are char pointers and go through fromUtf8 before they are compared. The below field is
// the key that microphoneBelow returns, so "nothing" is a real value and not an empty string.
struct MicrophoneCase : NamedCase {
    MicrophoneAccess access;
    const char* symbol;
    const char* tone;
    const char* title;
    const char* below;
    OnboardingSummary summary;
};

class MicrophonePage : public ::testing::TestWithParam<MicrophoneCase> {};

// The heading and summary are called without their second argument here; the test after the table
// covers what it changes for denied.
TEST_P(MicrophonePage, FollowsThePermission) {
    const auto& c = GetParam();
    const auto heading = OnboardingRules::microphoneHeading(c.access);
    EXPECT_EQ(heading.symbol, QString::fromUtf8(c.symbol));
    EXPECT_EQ(heading.tone, QString::fromUtf8(c.tone));
    EXPECT_EQ(heading.title, QString::fromUtf8(c.title));
    EXPECT_EQ(OnboardingRules::microphoneBelow(c.access), QString::fromUtf8(c.below));
    EXPECT_EQ(OnboardingRules::microphoneSummary(c.access), c.summary);
}

using SumK = OnboardingSummary::Kind;
// Denied and restricted share the symbol, the tone and the attention summary, but differ in title
// and in what stands below: a banner for one, checkAgain for the other. A permission that was not
// requested yet is mere information, because the question comes with the first recording.
INSTANTIATE_TEST_SUITE_P(Table, MicrophonePage,
                         ::testing::Values(MicrophoneCase{{"notRequested"},
                                                          MicrophoneAccess::notRequested,
                                                          "mic",
                                                          "accent",
                                                          "Allow the Microphone",
                                                          "features",
                                                          {SumK::info, u"Vellora asks when you first record"_s}},
                                           MicrophoneCase{{"allowed"},
                                                          MicrophoneAccess::allowed,
                                                          "checkmark.circle.fill",
                                                          "success",
                                                          "Microphone Ready",
                                                          "nothing",
                                                          {SumK::finished, u"Found and opened"_s}},
                                           MicrophoneCase{{"denied"},
                                                          MicrophoneAccess::denied,
                                                          "mic.slash",
                                                          "warning",
                                                          "Microphone Unavailable",
                                                          "banner",
                                                          {SumK::attention, u"Could not be opened"_s}},
                                           MicrophoneCase{{"restricted"},
                                                          MicrophoneAccess::restricted,
                                                          "mic.slash",
                                                          "warning",
                                                          "Microphone Access Is Restricted",
                                                          "checkAgain",
                                                          {SumK::attention, u"Off in Settings"_s}}),
                         caseName);

// Denied is a missing input or one that does not open, never a permission.
TEST(MicrophonePage, DeniedSaysWhetherAnInputExists) {
    EXPECT_EQ(OnboardingRules::microphoneHeading(MicrophoneAccess::denied, true).message,
              u"The microphone could not be opened, so Record cannot hear you yet."_s);
    // Without an input the title changes as well: the table expects "Microphone Unavailable" for
    // denied when the argument is left out.
    EXPECT_EQ(OnboardingRules::microphoneHeading(MicrophoneAccess::denied, false).title, u"No Microphone Found"_s);
    EXPECT_EQ(OnboardingRules::microphoneSummary(MicrophoneAccess::denied, false).text, u"No microphone found"_s);
}

// ---- The model card ----------------------------------------------------------------------

SystemCapabilities freeSpace(std::optional<std::int64_t> bytes, bool supported = true) {
    return {8ull << 30, supported, bytes, 6};
}

// The busy field stands for voice work that blocks a download even when the computer meets the
// requirements.
struct CardCase : NamedCase {
    State state;
    SystemCapabilities mac;
    bool busy;
    OnboardingButton control;
    std::vector<RequirementRow> rows;
};

class ModelCard : public ::testing::TestWithParam<CardCase> {};

// The storage rule and the busy flag meet in the third argument of cardControl, which says whether
// a download may start. The rows get the evaluation but not the flag, so voice work can disable
// the button without adding a row that explains it.
TEST_P(ModelCard, ShowsTheStatesControlAndRows) {
    const auto& c = GetParam();
    const auto evaluation = SystemRequirements::evaluate(77'691'713, c.mac);
    EXPECT_EQ(OnboardingRules::cardControl(c.state, u"78 MB"_s, !c.busy && evaluation.canDownload()), c.control);
    EXPECT_EQ(OnboardingRules::cardRows(c.state, evaluation), c.rows);
}

// The need is three times the model's size: 3 × 77,691,713 is 233,075,139 bytes, shown as 233 MB.
const RequirementRow plenty{u"internaldrive"_s, u"neutral"_s, u"Needs 233 MB free during setup · 500 GB available"_s};
// With the free space unknown, the row states the need alone and ends as a sentence.
const RequirementRow unknownSpace{u"internaldrive"_s, u"neutral"_s, u"Needs 233 MB free during setup."_s};
// One byte short rounds to the same 233 MB as the need, so the row names equal figures and still
// warns.
const RequirementRow tight{u"exclamationmark.triangle.fill"_s, u"warning"_s,
                           u"Needs 233 MB free during setup, but only 233 MB is available. Free up space, then choose "
                           u"Check Again."_s};
// The sentence is taken from SystemRequirements, so these cases check where the row appears and
// how it looks, not its wording.
const RequirementRow intelRow{u"xmark.octagon.fill"_s, u"danger"_s, SystemRequirements::intelSentence()};
const OnboardingButton download{u"download"_s, u"Download · 78 MB"_s, u"plain"_s, true};
// Differs from the one above in the last value alone: a blocked download keeps its label and is
// disabled, not hidden.
const OnboardingButton downloadBlocked{u"download"_s, u"Download · 78 MB"_s, u"plain"_s, false};

// The limit is inclusive: 233,075,139 free bytes allow the download and one fewer blocks it.
// Unknown space does not block. On an unsupported computer the storage row stays and the Intel row
// follows it. A running download has no rows, and its Cancel works although busy is set. After a
// pause or a failure the reason comes before the storage row, and busy still disables Download
// Again. The ready case has one free byte and shows no storage row, because an installed model
// needs no more room.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelCard,
    ::testing::Values(CardCase{{"freshInstall"}, notInstalled, freeSpace(500'000'000'000), false, download, {plenty}},
                      CardCase{{"exactlyEnough"},
                               notInstalled,
                               freeSpace(233'075'139),
                               false,
                               download,
                               {{u"internaldrive"_s, u"neutral"_s, u"Needs 233 MB free during setup · 233 MB available"_s}}},
                      CardCase{{"oneByteShort"}, notInstalled, freeSpace(233'075'138), false, downloadBlocked, {tight}},
                      CardCase{{"spaceUnknown"}, notInstalled, freeSpace(std::nullopt), false, download, {unknownSpace}},
                      CardCase{
                          {"intel"}, notInstalled, freeSpace(500'000'000'000, false), false, downloadBlocked, {plenty, intelRow}},
                      CardCase{{"voiceWorkRuns"}, notInstalled, freeSpace(500'000'000'000), true, downloadBlocked, {plenty}},
                      CardCase{{"downloading"},
                               State::downloading(0.4),
                               freeSpace(500'000'000'000),
                               true,
                               {u"cancel"_s, u"Cancel"_s, u"plain"_s, true},
                               {}},
                      CardCase{{"checking"},
                               State::of(Kind::checking),
                               freeSpace(500'000'000'000),
                               false,
                               {u"checking"_s, u"Checking…"_s, u"spinner"_s, true},
                               {plenty}},
                      CardCase{{"cancelling"},
                               State::of(Kind::cancelling),
                               freeSpace(500'000'000'000),
                               false,
                               {u"cancelling"_s, u"Cancelling…"_s, u"plain"_s, false},
                               {plenty}},
                      CardCase{{"paused"},
                               State::note(u"Download paused."_s),
                               freeSpace(500'000'000'000),
                               false,
                               {u"download"_s, u"Download Again"_s, u"plain"_s, true},
                               {{u"info.circle"_s, u"neutral"_s, u"Download paused."_s}, plenty}},
                      CardCase{{"failed"},
                               State::problem(u"It stopped."_s),
                               freeSpace(500'000'000'000),
                               true,
                               {u"download"_s, u"Download Again"_s, u"plain"_s, false},
                               {{u"exclamationmark.triangle.fill"_s, u"warning"_s, u"It stopped."_s}, plenty}},
                      CardCase{{"ready"},
                               State::of(Kind::ready),
                               freeSpace(1),
                               false,
                               {u"installed"_s, u"Installed"_s, u"badge"_s, true},
                               {{u"checkmark.circle"_s, u"neutral"_s, u"Verified and installed. Works offline."_s}}}),
    caseName);

// 3 × 147,951,465 is 443,854,395 bytes, shown as 444 MB. The storage row is read with front(), so
// it has to come first.
TEST(ModelCard, TheBalancedModelNeedsThreeTimesItsSize) {
    const auto evaluation = SystemRequirements::evaluate(147'951'465, freeSpace(500'000'000'000));
    EXPECT_EQ(OnboardingRules::checks(evaluation).front().text, u"Needs 444 MB free during setup · 500 GB available"_s);
}

// Holds the fraction as reported, which may be missing or above one, next to the bar's value and
// the sentence expected for it.
struct ProgressCase : NamedCase {
    std::optional<double> fraction;
    double value;
    const char* text;
};

class CardProgress : public ::testing::TestWithParam<ProgressCase> {};

// The bar keeps the exact fraction up to 1, while the text cuts the percent instead of rounding
// it: 0.427 gives a bar at 0.427 and "42%".
TEST_P(CardProgress, ClampsTheBarAndCutsThePercent) {
    EXPECT_DOUBLE_EQ(OnboardingRules::progressValue(GetParam().fraction), GetParam().value);
    EXPECT_EQ(OnboardingRules::progressText(GetParam().fraction, u"78 MB"_s), QString::fromUtf8(GetParam().text));
}

// Cutting keeps 0.999 at 99%, so the text does not claim 100% early. From 1.0 on it speaks of
// verifying, since the bytes are there but the model is not ready yet; 1.5 reads the same, with
// the bar held at 1. Unknown progress looks like the start.
INSTANTIATE_TEST_SUITE_P(
    Table, CardProgress,
    ::testing::Values(ProgressCase{{"unknown"}, std::nullopt, 0, "0% of 78 MB · Keeps downloading if you continue"},
                      ProgressCase{{"start"}, 0.0, 0, "0% of 78 MB · Keeps downloading if you continue"},
                      ProgressCase{{"part"}, 0.427, 0.427, "42% of 78 MB · Keeps downloading if you continue"},
                      ProgressCase{{"almost"}, 0.999, 0.999, "99% of 78 MB · Keeps downloading if you continue"},
                      ProgressCase{{"whole"}, 1.0, 1.0, "Verifying model files…"},
                      ProgressCase{{"beyond"}, 1.5, 1.0, "Verifying model files…"}),
    caseName);

// ---- The finish page ----------------------------------------------------------------------

struct SummaryCase : NamedCase {
    State state;
    OnboardingSummary summary;
};

class SpeechSummary : public ::testing::TestWithParam<SummaryCase> {};

// The second argument is the caller's ending for a model that is not there; it follows "Not
// downloaded · ".
TEST_P(SpeechSummary, SumsUpTheModel) {
    EXPECT_EQ(OnboardingRules::status(GetParam().state, u"Record asks you to set it up"_s), GetParam().summary);
}

// The percent is cut here too, so 0.379 shows 37%. A note reads the same as notInstalled, and its
// own text "n" is dropped. A problem's text "p" is dropped as well, in favour of a pointer to the
// settings.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeechSummary,
    ::testing::Values(
        SummaryCase{{"downloadingUnknown"}, State::downloading(std::nullopt), {SumK::working, u"Downloading · 0%"_s}},
        SummaryCase{{"downloadingPart"}, State::downloading(0.379), {SumK::working, u"Downloading · 37%"_s}},
        SummaryCase{{"downloadingAlmost"}, State::downloading(0.999), {SumK::working, u"Downloading · 99%"_s}},
        SummaryCase{{"note"}, State::note(u"n"_s), {SumK::info, u"Not downloaded · Record asks you to set it up"_s}},
        SummaryCase{{"notInstalled"}, notInstalled, {SumK::info, u"Not downloaded · Record asks you to set it up"_s}},
        SummaryCase{{"problem"}, State::problem(u"p"_s), {SumK::attention, u"Needs attention in Settings → Models"_s}},
        SummaryCase{{"checking"}, State::of(Kind::checking), {SumK::working, u"Checking…"_s}},
        SummaryCase{{"cancelling"}, State::of(Kind::cancelling), {SumK::working, u"Cancelling…"_s}},
        SummaryCase{{"ready"}, State::of(Kind::ready), {SumK::finished, u"Installed"_s}}),
    caseName);

// Either half missing makes the page not ready: a download at 0.379 with the microphone allowed
// fails, and so does a ready model with the microphone denied.
TEST(FinishPage, IsReadyOnlyWithTheModelAndTheMicrophone) {
    EXPECT_TRUE(OnboardingRules::ready(State::of(Kind::ready), MicrophoneAccess::allowed));
    EXPECT_FALSE(OnboardingRules::ready(State::downloading(0.379), MicrophoneAccess::allowed));
    EXPECT_FALSE(OnboardingRules::ready(State::of(Kind::ready), MicrophoneAccess::denied));
    EXPECT_EQ(OnboardingRules::doneHeading(true).title, u"You’re Ready to Record"_s);
    EXPECT_EQ(OnboardingRules::doneHeading(false).title, u"Setup Can Finish Later"_s);
    // The symbol is still a checkmark when setup is unfinished, so the title carries the
    // difference.
    EXPECT_EQ(OnboardingRules::doneHeading(false).symbol, u"checkmark.circle"_s);
}

} // namespace

namespace {

// The guide's card belongs to one chosen model, but a download may be running for another. The
// card then must not show that progress as its own, and must not offer a second download either.
TEST(ModelCard, FollowsOnlyItsOwnModelsDownload) {
    const LocalSpeechModel chosen{u"tiny"_s, u"Fast"_s, {}, u"ggml-tiny.bin"_s, 77'691'713, {}};
    const LocalSpeechModel other{u"base"_s, u"Balanced"_s, {}, u"ggml-base.bin"_s, 147'951'465, {}};
    EXPECT_TRUE(OnboardingRules::cardDownloadRuns(true, chosen, chosen));
    EXPECT_FALSE(OnboardingRules::cardDownloadRuns(true, other, chosen));
    // When nothing downloads there is no model to compare, so the second argument is empty.
    EXPECT_FALSE(OnboardingRules::cardDownloadRuns(false, std::nullopt, chosen));
    // Ample space and a supported computer, so the two flags alone decide the results below.
    const auto roomy = SystemRequirements::evaluate(chosen.bytes, {8ull << 30, true, 500'000'000'000, 6});
    EXPECT_TRUE(OnboardingRules::cardDownloadAllowed(false, false, roomy));
    EXPECT_FALSE(OnboardingRules::cardDownloadAllowed(false, true, roomy)) << "another model downloads";
    EXPECT_FALSE(OnboardingRules::cardDownloadAllowed(true, false, roomy)) << "voice work runs";
}

} // namespace
