/*
 * Checks the CloudRecordRules functions, which take a CloudRecordReadings value, or a few plain
 * arguments, and return what the record panel, its menu, the change history, the options and the
 * recordings page should show. Each test fills the readings by hand, calls a rule and compares the
 * returned value, so no model or widget runs here. Cases that differ only in data sit in value
 * tables, where a row gives the input and the expected result; sequences that change one reading
 * at a time are plain tests. Tests share only the small helpers and constants in this namespace,
 * so they can run in any order.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Capture/CloudRecordRules.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;
using Phase = CloudRecordModel::Phase;
using Row = CloudRecordRules::SessionRow;

namespace {

// Baseline for the panel and menu tests: a confirmed account with nothing else going on. Tests
// then change the few fields they are about, so a different result can be traced to those fields.
// A default-constructed CloudRecordReadings counts as signed out.
CloudRecordReadings signedIn(Phase phase) {
    CloudRecordReadings r;
    r.signedIn = true;
    r.sessionConfirmed = true;
    r.canOpen = true;
    r.phase = phase;
    // A marker text: finding it in the panel shows that the model's status was passed through and
    // not replaced by a fixed sentence.
    r.status = u"Model status"_s;
    return r;
}

// Joins the keys of buttons, banners or menu items with spaces, so one comparison checks number,
// order and identity together. An empty list gives an empty string, which the tables write as "".
QString keys(const auto& list) {
    QStringList names;
    for (const auto& entry : list) names << entry.key;
    return names.join(u' ');
}

// ---- Cloud record panel: the phase summary ------------------------------------------

struct PhaseCase : NamedCase {
    Phase phase;
    bool notesSaved;
    const char* tone;
    bool busy;
    bool live;
    bool steps;
    // Expected button keys in display order, separated by spaces as keys() joins them; "" means no
    // buttons.
    const char* buttons;
    bool actionRow;
    // True where the panel replaces the model's status with its own two-line text, false where the
    // text set by signedIn must come through unchanged.
    bool fixedStatus;
};

class CloudPanelByPhase : public testing::TestWithParam<PhaseCase> {};

// A saved note is the one reading varied besides the phase, because it changes tone, buttons and
// action row together.
TEST_P(CloudPanelByPhase, SummaryOfThePhase) {
    const auto& c = GetParam();
    auto r = signedIn(c.phase);
    r.notesSaved = c.notesSaved;
    // The second argument says whether the panel is drawn for a fixture stage; false asks for
    // normal behaviour.
    const auto p = CloudRecordRules::panel(r, false);
    EXPECT_FALSE(p.intro);
    EXPECT_EQ(p.tone, QString::fromLatin1(c.tone));
    EXPECT_EQ(p.busy, c.busy);
    EXPECT_EQ(p.live, c.live);
    EXPECT_EQ(p.showsSteps, c.steps);
    EXPECT_EQ(keys(p.buttons), QString::fromLatin1(c.buttons));
    EXPECT_EQ(p.actionRow, c.actionRow);
    EXPECT_EQ(p.status,
              c.fixedStatus ? u"Transcribing in the cloud as you speak.\nThe note is saved when you stop."_s : u"Model status"_s);
}

// The inner braces fill the NamedCase base and the other values follow the field order of
// PhaseCase, so adding a field in the middle shifts every row. The last three rows set a saved
// note. It turns Saved from neutral with an action row into success with close and openNote.
// Attention keeps its warning tone but gains the same two buttons. Capturing takes the success
// tone yet still offers only stop, since a running recording has to be stoppable.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudPanelByPhase,
    testing::Values(
        PhaseCase{{"Ready"}, Phase::ready, false, "neutral", false, false, false, "close", true, false},
        PhaseCase{{"Preparing"}, Phase::preparing, false, "neutral", true, false, false, "stop", false, false},
        PhaseCase{{"Capturing"}, Phase::capturing, false, "neutral", false, true, false, "stop", false, true},
        PhaseCase{{"Uploading"}, Phase::uploading, false, "neutral", true, false, true, "", true, false},
        PhaseCase{{"Working"}, Phase::working, false, "neutral", true, false, true, "", true, false},
        PhaseCase{{"Processing"}, Phase::processing, false, "neutral", true, false, true, "", true, false},
        PhaseCase{{"Saved"}, Phase::saved, false, "neutral", false, false, false, "", true, false},
        PhaseCase{{"Attention"}, Phase::attention, false, "warning", false, false, false, "close", true, false},
        PhaseCase{{"Cancelled"}, Phase::cancelled, false, "neutral", false, false, false, "", true, false},
        PhaseCase{{"SavedNote"}, Phase::saved, true, "success", false, false, false, "close openNote", false, false},
        PhaseCase{{"AttentionWithASavedNoteStaysWarning"},
                  Phase::attention,
                  true,
                  "warning",
                  false,
                  false,
                  false,
                  "close openNote",
                  false,
                  false},
        PhaseCase{{"CapturingWithASavedNoteStops"}, Phase::capturing, true, "success", false, true, false, "stop", false, true}),
    caseName);

// The phase is one that would otherwise show a live recording, so the introduction can only come
// from being signed out.
TEST(CloudPanel, SignedOutShowsTheIntroductionWhateverThePhase) {
    CloudRecordReadings r;
    r.phase = Phase::capturing;
    EXPECT_TRUE(CloudRecordRules::panel(r, false).intro);
    EXPECT_FALSE(CloudRecordRules::panel(r, true).intro) << "a fixture stage is always shown";
}

// While capturing, the words area is visible before any text exists. The placeholder then travels
// in partialWords, and the listening flag lets a view tell it apart from real speech.
TEST(CloudPanel, WordsFinalAndProvisional) {
    auto r = signedIn(Phase::capturing);
    auto p = CloudRecordRules::panel(r, false);
    EXPECT_TRUE(p.showsWords);
    EXPECT_EQ(p.finalWords, QString());
    EXPECT_EQ(p.partialWords, u"Listening…"_s);
    EXPECT_TRUE(p.listening) << "the stand-in is marked as such";
    // Provisional text takes the placeholder's place and clears the listening flag, while
    // finalWords stays empty because the transcript is still empty.
    r.provisional = u"and then we"_s;
    p = CloudRecordRules::panel(r, false);
    EXPECT_EQ(p.finalWords, QString());
    EXPECT_EQ(p.partialWords, u"and then we"_s);
    EXPECT_FALSE(p.listening);
    // Starts from fresh readings so that the provisional text above cannot be what makes the words
    // area appear.
    r = signedIn(Phase::ready);
    EXPECT_FALSE(CloudRecordRules::panel(r, false).showsWords) << "ready without a transcript has no words";
    r.transcript = u"Buy milk."_s;
    EXPECT_EQ(CloudRecordRules::panel(r, false).finalWords, u"Buy milk."_s);
}

// Sets every banner source at once, because the order can only be checked when all five compete.
TEST(CloudPanel, BannersInOrderAndCreditsHiddenOnceSaved) {
    auto r = signedIn(Phase::attention);
    r.fallbackToLocalAvailable = true;
    r.expiryWarning = u"Cloud transcription ends in 01:30 · Stop to save your note"_s;
    r.holdSummary = u"This recording holds up to 5 minutes (5 credits) until it ends; what it does not use is returned."_s;
    r.creditsWarning = u"About 3 minutes of cloud voice left"_s;
    r.historyMessage = u"Cloud history repeated a page."_s;
    auto p = CloudRecordRules::panel(r, false);
    // The indexes below rely on this order: 0 is fallback, 2 is hold and 3 is credits.
    EXPECT_EQ(keys(p.banners), u"fallback expiry hold credits history"_s);
    EXPECT_EQ(p.banners[0].message, u"Record on this computer works offline, transcribed by the local speech model."_s);
    EXPECT_EQ(p.banners[0].action, u"Record on this computer"_s);
    EXPECT_EQ(p.banners[2].tone, u"neutral"_s);
    EXPECT_EQ(p.banners[3].action, u"Manage Credits…"_s);
    // Only the phase changes, and only the credits banner disappears; the other four keep their
    // relative order.
    r.phase = Phase::saved;
    EXPECT_EQ(keys(CloudRecordRules::panel(r, false).banners), u"fallback expiry hold history"_s);
    EXPECT_TRUE(CloudRecordRules::panel(r, true).banners.empty()) << "a fixture stage has no banners";
}

// Each phase gets a non-empty history, so an empty list cannot be the reason the changes are
// hidden.
TEST(CloudPanel, ChangesHiddenWhileCapturingOrWorkingOrEmpty) {
    for (Phase phase : {Phase::capturing, Phase::preparing, Phase::working, Phase::processing, Phase::uploading}) {
        auto r = signedIn(phase);
        r.history = {{u"b1"_s, {u"Trip"_s}, u"2026-12-26T10:00:00Z"_s, u"saved"_s, false}};
        // The phase number is added to the failure message because the loop would otherwise not
        // tell which phase failed.
        EXPECT_FALSE(CloudRecordRules::panel(r, false).showsChanges) << int(phase);
    }
    // Saved is a phase that allows the changes, so the two checks below differ only in whether the
    // history has an entry.
    auto r = signedIn(Phase::saved);
    EXPECT_FALSE(CloudRecordRules::panel(r, false).showsChanges) << "empty history";
    r.history = {{u"b1"_s, {u"Trip"_s}, u"2026-12-26T10:00:00Z"_s, u"saved"_s, false}};
    EXPECT_TRUE(CloudRecordRules::panel(r, false).showsChanges);
}

// Attention normally offers close. A finished live record that has a transcript but no note offers
// retrySave in its place, so the text can still be turned into a note.
TEST(CloudPanel, RetrySavingNoteForAFinishedLiveRecordWithoutANote) {
    auto r = signedIn(Phase::attention);
    r.liveFinishedWithoutNote = true;
    r.transcript = u"Call Ana."_s;
    auto p = CloudRecordRules::panel(r, false);
    EXPECT_EQ(keys(p.buttons), u"retrySave"_s);
    // Without a confirmed session the button stays in the list but is disabled, so presence and
    // enabled state are decided separately.
    r.sessionConfirmed = false;
    EXPECT_FALSE(CloudRecordRules::panel(r, false).buttons[0].enabled);
    // With the transcript gone the panel falls back to close, even though liveFinishedWithoutNote
    // is still set: the flag alone is not enough.
    r.transcript.clear();
    EXPECT_EQ(keys(CloudRecordRules::panel(r, false).buttons), u"close"_s) << "nothing to save";
}

// The same attention readings outside a fixture stage give a close button and an action row, as
// the phase table shows; here both must be missing.
TEST(CloudPanel, FixtureStageHasNoActionsBeyondStopAndOpen) {
    auto r = signedIn(Phase::attention);
    EXPECT_TRUE(CloudRecordRules::panel(r, true).buttons.empty());
    EXPECT_FALSE(CloudRecordRules::panel(r, true).actionRow);
    r.notesSaved = true;
    // Cleared on purpose: outside a fixture stage the enabled state may depend on the account, but
    // here Open Note has to be enabled regardless.
    r.canOpen = false;
    const auto p = CloudRecordRules::panel(r, true);
    // ASSERT and not EXPECT, because buttons[1] below may be read only when there are two buttons.
    ASSERT_EQ(keys(p.buttons), u"close openNote"_s);
    EXPECT_TRUE(p.buttons[1].enabled) << "Open Note enabled on a fixed screen";
}

// ---- More Actions ------------------------------------------------------------------

struct MenuCase : NamedCase {
    // Changes the signedIn(Phase::ready) baseline in place; a case sets only the readings that
    // matter to it.
    std::function<void(CloudRecordReadings&)> set;
    const char* items;
    // Expected both from hasRecovery() and from the panel's menuVisible. In this table it is true
    // exactly when the item list is not empty, so the menu is never shown with nothing in it.
    bool hasRecovery;
};

class MoreActions : public testing::TestWithParam<MenuCase> {};

// Asks three functions about the same readings, so the menu's content, the recovery rule and the
// panel's visibility flag cannot drift apart unnoticed.
TEST_P(MoreActions, ItemsAndRecovery) {
    auto r = signedIn(Phase::ready);
    GetParam().set(r);
    EXPECT_EQ(keys(CloudRecordRules::menuItems(r)), QString::fromLatin1(GetParam().items));
    EXPECT_EQ(CloudRecordRules::hasRecovery(r), GetParam().hasRecovery);
    EXPECT_EQ(CloudRecordRules::panel(r, false).menuVisible, GetParam().hasRecovery);
}

// Rows come in pairs or small groups that differ in a reading or two, which isolates the condition
// for each item: refresh needs a snapshot and an idle model, resume and retry depend on the failed
// job, and cancel needs a selected local recording that is neither cancelled nor saved.
INSTANTIATE_TEST_SUITE_P(Table, MoreActions,
                         testing::Values(MenuCase{{"Nothing"}, [](auto&) {}, "", false},
                                         MenuCase{{"Recover"}, [](auto& r) { r.canRecover = true; }, "recover", true},
                                         MenuCase{{"SnapshotRefreshes"}, [](auto& r) { r.hasSnapshot = true; }, "refresh", true},
                                         MenuCase{{"BusyModelHasNoRefresh"},
                                                  [](auto& r) {
                                                      r.hasSnapshot = true;
                                                      // The snapshot alone gives refresh in the row above;
                                                      // being busy takes it away and leaves the menu
                                                      // empty.
                                                      r.isBusy = true;
                                                  },
                                                  "",
                                                  false},
                                         MenuCase{{"ResumableJobContinues"},
                                                  [](auto& r) {
                                                      r.hasSnapshot = true;
                                                      // The session has failed without a result here too,
                                                      // which would give retry as in the next row. A
                                                      // resumable job takes precedence, so resume appears
                                                      // and retry does not.
                                                      r.jobResumable = true;
                                                      r.sessionState = u"failed"_s;
                                                  },
                                                  "refresh resume",
                                                  true},
                                         MenuCase{{"FailedWithoutResultRetries"},
                                                  [](auto& r) {
                                                      r.hasSnapshot = true;
                                                      r.sessionState = u"failed"_s;
                                                  },
                                                  "refresh retry",
                                                  true},
                                         MenuCase{{"FailedWithAResultDoesNotRetry"},
                                                  [](auto& r) {
                                                      r.hasSnapshot = true;
                                                      r.sessionState = u"failed"_s;
                                                      // The only difference from the row above: once a
                                                      // result exists there is nothing to retry, and
                                                      // refresh is all that remains.
                                                      r.hasRecordResult = true;
                                                  },
                                                  "refresh",
                                                  true},
                                         MenuCase{{"CancelWhileUploading"},
                                                  [](auto& r) {
                                                      r.phase = Phase::uploading;
                                                      r.hasSelectedLocalID = true;
                                                      // Busy removes refresh but must not remove cancel,
                                                      // since an upload in progress is exactly when
                                                      // cancelling is useful.
                                                      r.isBusy = true;
                                                  },
                                                  "cancel",
                                                  true},
                                         MenuCase{{"NoCancelOfACancelledSession"},
                                                  [](auto& r) {
                                                      // Attention with a selected recording does offer
                                                      // cancel, as the test after this table shows, so its
                                                      // absence here comes from the cancelled session
                                                      // state.
                                                      r.phase = Phase::attention;
                                                      r.hasSelectedLocalID = true;
                                                      r.sessionState = u"cancelled"_s;
                                                  },
                                                  "",
                                                  false},
                                         MenuCase{{"NoCancelWhenSaved"},
                                                  [](auto& r) {
                                                      r.phase = Phase::saved;
                                                      r.hasSelectedLocalID = true;
                                                  },
                                                  "",
                                                  false}),
                         caseName);

// Only sessionConfirmed is cleared and canOpen stays true from signedIn, so the disabled items are
// due to the unconfirmed session. The items remain listed; the rule affects their enabled state
// only.
TEST(MoreActions, EveryItemButRecoverNeedsAConfirmedAccountThatCanOpen) {
    auto r = signedIn(Phase::attention);
    r.canRecover = true;
    r.hasSnapshot = true;
    r.hasSelectedLocalID = true;
    r.sessionConfirmed = false;
    const auto items = CloudRecordRules::menuItems(r);
    // Fixes the order before the items are read by index, and stops the test if there are not
    // three of them.
    ASSERT_EQ(keys(items), u"recover refresh cancel"_s);
    EXPECT_TRUE(items[0].enabled);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_FALSE(items[2].enabled);
}

// Working and processing are separate phases but give the same steps. In all three phases the last
// step stays pending, so it never shows as active.
TEST(CloudRecordSteps, UploadThenTranscribeAndSaveNoteNeverActive) {
    auto states = [](Phase phase) {
        QStringList list;
        for (const auto& step : CloudRecordRules::steps(phase)) list << step.title + u':' + step.state;
        return list.join(u' ');
    };
    EXPECT_EQ(states(Phase::uploading), u"Upload:active Transcribe:pending Save note:pending"_s);
    EXPECT_EQ(states(Phase::working), u"Upload:done Transcribe:active Save note:pending"_s);
    EXPECT_EQ(states(Phase::processing), u"Upload:done Transcribe:active Save note:pending"_s);
}

// ---- Change history ----------------------------------------------------------------

struct ChangeCase : NamedCase {
    QStringList titles;
    // Timestamp as it arrives, which need not be a valid date.
    const char* createdAt;
    bool undone;
    // Compared with case: "saved" allows undo, while "Saved" in the last row does not.
    const char* disposition;
    const char* title;
    // Holds the formatted date, the raw timestamp when it cannot be parsed, or "Undone".
    const char* detail;
    bool canUndo;
};

class ChangePresentation : public testing::TestWithParam<ChangeCase> {};

// Locale and time zone are passed in explicitly, so the expected text does not depend on the
// settings of the machine running the tests.
TEST_P(ChangePresentation, TitleDetailAndUndo) {
    const auto& c = GetParam();
    const auto shown = CloudRecordRules::change(c.titles, QString::fromUtf8(c.createdAt), c.undone,
                                                QString::fromLatin1(c.disposition), QLocale(u"en_US"_s), QTimeZone::utc());
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // value at its commas into several macro arguments.
    EXPECT_EQ(shown, (CloudRecordRules::ChangePresentation{QString::fromUtf8(c.title), QString::fromUtf8(c.detail), c.canUndo}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangePresentation,
    testing::Values(
        ChangeCase{{"TitlesJoined"},
                   {u"Trip"_s, u"Groceries"_s},
                   "2026-12-26T10:15:00Z",
                   false,
                   "saved",
                   "Trip, Groceries",
                   "Dec 26, 2026, 10:15\u202fAM",
                   true},
        ChangeCase{{"FractionalSeconds"},
                   {u"Trip"_s},
                   "2026-12-26T10:15:00.250Z",
                   false,
                   "saved",
                   "Trip",
                   "Dec 26, 2026, 10:15\u202fAM",
                   true},
        ChangeCase{
            {"NoTitles"}, {}, "2026-12-26T10:15:00Z", false, "saved", "No note changes", "Dec 26, 2026, 10:15\u202fAM", true},
        ChangeCase{{"EmptyTitlesJoinedLikeAny"}, {u""_s, u"Trip"_s}, "x", false, "saved", ", Trip", "x", true},
        ChangeCase{{"NotADateShownAsItCame"}, {u"Trip"_s}, "yesterday", false, "saved", "Trip", "yesterday", true},
        ChangeCase{{"UndoneWhateverTheDisposition"}, {u"Trip"_s}, "2026-12-26T10:15:00Z", true, "saved", "Trip", "Undone", false},
        ChangeCase{{"OtherDispositionHasNoUndo"}, {u"Trip"_s}, "x", false, "Saved", "Trip", "x", false}),
    caseName);

// ---- Options -----------------------------------------------------------------------

struct LimitCase : NamedCase {
    QString instructions;
    bool fits;
};

class ContextLimit : public testing::TestWithParam<LimitCase> {};

// Three rules must agree on one limit: the fit check, the danger state of the hint and permission
// to store.
TEST_P(ContextLimit, CountsUtf8Bytes) {
    const auto& c = GetParam();
    EXPECT_EQ(CloudRecordRules::instructionsFit(c.instructions), c.fits);
    const auto hint = CloudRecordRules::instructionsHint(c.instructions);
    EXPECT_EQ(hint.danger, !c.fits);
    EXPECT_EQ(hint.text, c.fits ? u"Names, vocabulary or language hints. Your labels are sent as keywords."_s
                                : u"Shorten this context to 4,000 characters before starting."_s);
    // Not busy and with an account, so the length of the text alone decides the answer.
    EXPECT_EQ(CloudRecordRules::mayStorePreferences(false, true, c.instructions), c.fits);
}

// The limit is 4000 bytes of UTF-8, not 4000 characters. An é takes two bytes, so 2000 of them
// make exactly 4000 and fit, while 2001 make 4002 and do not, although the string is only 2001
// characters long.
INSTANTIATE_TEST_SUITE_P(Table, ContextLimit,
                         testing::Values(LimitCase{{"FourThousandAscii"}, QString(4000, u'a'), true},
                                         LimitCase{{"FourThousandAndOne"}, QString(4001, u'a'), false},
                                         LimitCase{{"TwoThousandAndOneTwoByte"}, QString(2001, u'é'), false},
                                         LimitCase{{"TwoThousandTwoByte"}, QString(2000, u'é'), true},
                                         LimitCase{{"Empty"}, QString(), true}),
                         caseName);

// The first argument is the busy state and the second says whether there is an account. Each
// refusal changes one of them from the accepted combination in the last line, with a text well
// below the length limit.
TEST(StoringOptions, NothingWhileBusyOrWithoutAnAccount) {
    EXPECT_FALSE(CloudRecordRules::mayStorePreferences(true, true, u"ok"_s));
    EXPECT_FALSE(CloudRecordRules::mayStorePreferences(false, false, u"ok"_s));
    EXPECT_TRUE(CloudRecordRules::mayStorePreferences(false, true, u"ok"_s));
}

// The arguments are the account before the refresh, the account after it, the refresh error and
// whether billing is available. An empty error means success. Each refusal departs from the
// accepted first call in one argument.
TEST(ManageCredits, OpensOnlyAfterASuccessfulRefreshForTheSameAccount) {
    // Both parts of the identity count: the same u1 with t2 instead of t1 is a different account,
    // and a default-constructed identity means nobody is signed in.
    const CloudRecordRules::AccountIdentity ana{u"u1"_s, u"t1"_s};
    EXPECT_TRUE(CloudRecordRules::manageGoesOn(ana, ana, {}, true));
    EXPECT_FALSE(CloudRecordRules::manageGoesOn(ana, ana, u"Could not reach Vellora."_s, true)) << "refresh failed";
    EXPECT_FALSE(CloudRecordRules::manageGoesOn(ana, ana, {}, false)) << "no billing";
    EXPECT_FALSE(CloudRecordRules::manageGoesOn(ana, {u"u1"_s, u"t2"_s}, {}, true)) << "tenant switched";
    EXPECT_FALSE(CloudRecordRules::manageGoesOn(ana, {}, {}, true)) << "signed out meanwhile";
}

// ---- Cloud recordings page ---------------------------------------------------------

TEST(CloudRecordingsPage, ContentByPrecedence) {
    using Content = CloudRecordRules::PageContent;
    // One readings object is carried through the whole test, so each check builds on the changes
    // before it and the steps cannot be reordered.
    CloudRecordReadings r;
    r.remoteSessions = {{u"s1"_s, u"2026-12-26T10:00:00Z"_s, u"completed"_s}};
    EXPECT_EQ(CloudRecordRules::pageContent(r), Content::signedOut) << "signed out with lists still published";
    r.signedIn = true;
    EXPECT_EQ(CloudRecordRules::pageContent(r), Content::list);
    r.remoteSessions.clear();
    // With the rows gone, a pending history decides between loading and empty.
    r.historyPending = true;
    EXPECT_EQ(CloudRecordRules::pageContent(r), Content::loading);
    r.historyPending = false;
    EXPECT_EQ(CloudRecordRules::pageContent(r), Content::empty);
    // A problem brings back the list content although there are no rows, because the empty page
    // would leave no place for the banner.
    r.historyProblem = u"Cloud history repeated a page."_s;
    EXPECT_EQ(CloudRecordRules::pageContent(r), Content::list) << "the banner above an empty list";
}

struct RowCase : NamedCase {
    std::function<void(CloudRecordReadings&)> set;
    const char* id;
    const char* title;
    // No value means that the row carries no status. In this table a row never expects both a
    // status and an ending.
    std::optional<Row::Status> status;
    std::optional<Row::Ending> ending;
};

class CloudRows : public testing::TestWithParam<RowCase> {};

// The readings stay signed out, yet a row is still produced: rows() does not look at the sign-in
// state, and hiding the lists is left to pageContent().
TEST_P(CloudRows, OneRowOfItsSource) {
    CloudRecordReadings r;
    GetParam().set(r);
    const auto rows = CloudRecordRules::rows(r);
    ASSERT_EQ(rows.size(), 1u);
    // The prefix live:, local: or remote: names the source, so equal identifiers from two sources
    // still give different row ids.
    EXPECT_EQ(rows[0].id, QString::fromLatin1(GetParam().id));
    EXPECT_EQ(rows[0].title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(rows[0].status, GetParam().status);
    EXPECT_EQ(rows[0].ending, GetParam().ending);
}

// Shortens the table below. It is a row status, unrelated to Phase::attention.
const auto attention = Row::Status::needsAttention;

// Records are filled by position, so a new member in the middle of one changes the meaning of
// these rows. Rows without a title of their own expect "Cloud voice note".
INSTANTIATE_TEST_SUITE_P(Table, CloudRows,
                         testing::Values(RowCase{{"LiveNoSpeech"},
                                                 [](auto& r) {
                                                     // Differs from the next row only in the sixth value:
                                                     // true ends the record as noSpeech, false leaves it
                                                     // needing attention.
                                                     r.liveRecords = {{u"a"_s, true, {}, {}, false, true, true, u""_s}};
                                                 },
                                                 "live:a",
                                                 "Cloud voice note",
                                                 std::nullopt,
                                                 Row::Ending::noSpeech},
                                         RowCase{{"LiveUnfinishedNeedsAttention"},
                                                 [](auto& r) {
                                                     r.liveRecords = {{u"a"_s, true, {}, {}, false, false, true, u""_s}};
                                                 },
                                                 "live:a",
                                                 "Cloud voice note",
                                                 attention,
                                                 std::nullopt},
                                         RowCase{
                                             {"LiveWithItsNote"},
                                             [](auto& r) {
                                                 // Here the record has its own title, which replaces
                                                 // the default, and neither status nor ending is
                                                 // expected.
                                                 r.liveRecords = {{u"a"_s, true, {}, u"Trip plans"_s, true, true, false, u""_s}};
                                             },
                                             "live:a",
                                             "Trip plans",
                                             std::nullopt,
                                             std::nullopt},
                                         RowCase{{"JournalInputClosed"},
                                                 [](auto& r) {
                                                     // The three journal rows differ in the fifth and
                                                     // sixth values: the sixth set means the input was
                                                     // closed and nothing is flagged, the fifth set means
                                                     // cancelled, and neither set means the session is
                                                     // still open and needs attention.
                                                     r.localSessions = {{u"j"_s, true, {}, u""_s, false, true, {}}};
                                                 },
                                                 "local:j",
                                                 "Cloud voice note",
                                                 std::nullopt,
                                                 std::nullopt},
                                         RowCase{{"JournalCancelled"},
                                                 [](auto& r) {
                                                     r.localSessions = {{u"j"_s, true, {}, u""_s, true, false, {}}};
                                                 },
                                                 "local:j",
                                                 "Cloud voice note",
                                                 std::nullopt,
                                                 Row::Ending::cancelled},
                                         RowCase{{"JournalOpen"},
                                                 [](auto& r) {
                                                     r.localSessions = {{u"j"_s, true, {}, u""_s, false, false, {}}};
                                                 },
                                                 "local:j",
                                                 "Cloud voice note",
                                                 attention,
                                                 std::nullopt},
                                         RowCase{{"RemoteFailed"},
                                                 [](auto& r) {
                                                     r.remoteSessions = {{u"s"_s, u""_s, u"failed"_s}};
                                                 },
                                                 "remote:s",
                                                 "Cloud voice note",
                                                 attention,
                                                 std::nullopt},
                                         RowCase{{"RemoteCancelled"},
                                                 [](auto& r) {
                                                     r.remoteSessions = {{u"s"_s, u""_s, u"cancelled"_s}};
                                                 },
                                                 "remote:s",
                                                 "Cloud voice note",
                                                 std::nullopt,
                                                 Row::Ending::cancelled},
                                         RowCase{{"RemoteCompleted"},
                                                 [](auto& r) {
                                                     r.remoteSessions = {{u"s"_s, u""_s, u"completed"_s}};
                                                 },
                                                 "remote:s",
                                                 "Cloud voice note",
                                                 std::nullopt,
                                                 std::nullopt},
                                         RowCase{{"JournalStandsForItsRemoteSession"},
                                                 [](auto& r) {
                                                     // The last value links the journal to remote session
                                                     // s. Both sources describe one recording, so only
                                                     // the journal row appears, and the failed state of
                                                     // the remote session does not turn it into
                                                     // needsAttention.
                                                     r.localSessions = {{u"j"_s, true, {}, u""_s, false, true, u"s"_s}};
                                                     r.remoteSessions = {{u"s"_s, u""_s, u"failed"_s}};
                                                 },
                                                 "local:j",
                                                 "Cloud voice note",
                                                 std::nullopt,
                                                 std::nullopt}),
                         caseName);

// The second value of each live and local record is false, marking it unreadable. None of the four
// gives a row, and three of them give a banner: a missing sentence gets the standard text, a given
// one is used as it stands, and an empty one is dropped.
TEST(CloudRows, UnreadableJournalsHideNoRemoteSessionAndBecomeBanners) {
    CloudRecordReadings r;
    r.liveRecords = {{u"a"_s, false, u"The live record is damaged."_s}, {u"b"_s, false, std::nullopt}, {u"c"_s, false, u""_s}};
    // This journal names session s, but since it has no row itself, hiding s would make the
    // recording vanish from the list.
    r.localSessions = {{u"j"_s, false, std::nullopt, {}, false, false, u"s"_s}};
    r.remoteSessions = {{u"s"_s, u""_s, u"completed"_s}};
    const auto rows = CloudRecordRules::rows(r);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, u"remote:s"_s);
    EXPECT_EQ(CloudRecordRules::problems(r), (QStringList{u"The live record is damaged."_s, u"This recording needs recovery."_s,
                                                          u"This recording needs recovery."_s}))
        << "an empty sentence makes no banner";
}

// Input order is deliberately not the expected order: the newest remote session comes last, and
// the undated live record comes before others that must precede it.
TEST(CloudRows, NewestFirstLiveJournalRemoteAtEqualTimesUndatedLast) {
    CloudRecordReadings r;
    // Shared by one record from each source, so the order among them can only come from the rule
    // for equal times: live, then journal, then remote.
    const QString same = u"2026-12-25T09:00:00Z"_s;
    // The text "bad" is not a date, so this record goes to the end and into the Earlier group in
    // spite of its live source.
    r.liveRecords = {{u"a"_s, true, {}, {}, true, true, false, same}, {u"old"_s, true, {}, {}, true, true, false, u"bad"_s}};
    r.localSessions = {{u"j"_s, true, {}, same, false, true, {}}};
    r.remoteSessions = {{u"s"_s, same, u"completed"_s}, {u"new"_s, u"2026-12-26T08:00:00.5Z"_s, u"completed"_s}};
    // A fixed current time makes 26 December Today and 25 December Yesterday whenever the test
    // runs.
    const QDateTime now = QDateTime(QDate(2026, 12, 26), QTime(12, 0), QTimeZone::utc());
    const auto groups = CloudRecordRules::groups(CloudRecordRules::rows(r), now, QLocale(u"en_US"_s), QTimeZone::utc());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, u"Today"_s);
    // A dated group uses its ISO date as id, while the last group has the fixed id "earlier".
    EXPECT_EQ(groups[0].id, u"2026-12-26"_s);
    EXPECT_EQ(groups[1].title, u"Yesterday"_s);
    EXPECT_EQ(groups[2].id, u"earlier"_s);
    EXPECT_EQ(groups[2].title, u"Earlier"_s);
    // Flattens the groups into one list, which checks the order within each group and across
    // groups at once.
    QStringList order;
    for (const auto& group : groups)
        for (const auto& row : group.rows) order << row.id;
    EXPECT_EQ(order, (QStringList{u"remote:new"_s, u"live:a"_s, u"local:j"_s, u"remote:s"_s, u"live:old"_s}));
}

// The second argument is required for live rows even when the account is confirmed, as the last
// line shows. The third, the confirmed account, matters for remote rows only: live and journal
// rows open without it.
TEST(CloudRows, RemoteRowsOpenOnlyWithAConfirmedAccount) {
    EXPECT_TRUE(CloudRecordRules::mayOpen(Row::Source::live, true, false));
    EXPECT_TRUE(CloudRecordRules::mayOpen(Row::Source::journal, true, false));
    EXPECT_FALSE(CloudRecordRules::mayOpen(Row::Source::remote, true, false));
    EXPECT_TRUE(CloudRecordRules::mayOpen(Row::Source::remote, true, true));
    EXPECT_FALSE(CloudRecordRules::mayOpen(Row::Source::live, false, true));
}

} // namespace
