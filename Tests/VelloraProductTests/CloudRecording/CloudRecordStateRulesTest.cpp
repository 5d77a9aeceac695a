// The cloud recording model's gates and texts over states built by hand
// (the notes model's own switches are tested through the model): what the
// phase allows, what recovers, which transcript shows, and how the account's
// confirmation reads in the list.
#include "VelloraProduct/Models/CloudRecording/CloudRecordStateRules.h"

#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "TestCases.h"

#include <gtest/gtest.h>
#include <functional>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using State = CloudRecordModel::State;
using Account = CloudRecordModel::Account;
using Phase = CloudRecordModel::Phase;
namespace Rules = CloudRecordStateRules;

// The baseline for the gates: with a default State this account may open, act and start. A case
// then changes just what it is about, so a closed gate can be traced to that change.
Account ready() {
    Account a;
    a.signedIn = true;
    a.sessionConfirmed = true;
    return a;
}

CloudVoiceIdentity identity() {
    return CloudVoiceIdentity(u"https://api.example.test/api/v1/"_s, ServiceConfiguration::developmentBundleID,
                              u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s, u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s);
}

// The values are positional and must follow the order in which CloudRecordManifest declares its
// fields. A field added in the middle would shift the ones after it, and neighbouring flags could
// swap without a compile error. remoteOnly marks a recording that cannot be recovered from here,
// as the RemoteOnlyJournal case shows.
CloudRecordManifest manifest(bool remoteOnly = false) {
    return CloudRecordManifest{1, 1, {}, identity(), {}, {}, {}, {}, remoteOnly, {}, {}, {}, {}, false, false, false, false};
}

// Also positional. The note ID stays empty, so a live record from here does not count as a saved
// note until a test sets one.
CloudLiveRecordManifest liveRecord() {
    return CloudLiveRecordManifest{1, {}, identity(), {}, {}, {}, {}, {}, {}, 0, {}, {}, {}, {}, false};
}

// Fills in the session state alone; a transcript or a record result has to be added by the test
// that needs it.
CloudVoiceSnapshot snapshotIn(const QString& sessionState) {
    CloudVoiceSnapshot snapshot;
    snapshot.session.state = sessionState;
    return snapshot;
}

// journalOpen is a separate argument because canRecover takes it beside the State and the Account.
// The four flags default to false and are listed in the table in the order open, act, start,
// recover.
struct GateCase : NamedCase {
    std::function<void(State&, Account&, bool& journalOpen)> arrange;
    bool canOpen = false;
    bool canAct = false;
    bool canStart = false;
    bool canRecover = false;
};

class CloudRecordStateGates : public ::testing::TestWithParam<GateCase> {};

TEST_P(CloudRecordStateGates, FollowThePhaseTheAccountAndTheSelection) {
    State s;
    Account a = ready();
    bool journalOpen = false;
    GetParam().arrange(s, a, journalOpen);
    EXPECT_EQ(Rules::canOpen(s, a), GetParam().canOpen);
    EXPECT_EQ(Rules::canAct(s, a), GetParam().canAct);
    EXPECT_EQ(Rules::canStart(s, a), GetParam().canStart);
    EXPECT_EQ(Rules::canRecover(s, a, journalOpen), GetParam().canRecover);
}

// Recovery needs the selected manifest and its open journal together, so both are set in one
// place; the last case sets the manifest alone and expects no recovery. With no captures and at
// namespace scope, it can be called from the table's own captureless lambdas.
const auto selectedJournal = [](State& s, bool& journalOpen) {
    s.selectedManifest = manifest();
    journalOpen = true;
};

// The gates close one by one: a busy local recording stops only starting, an unconfirmed session
// stops acting and starting but not opening, and capturing stops all of them. Processing leaves
// them open, so a new recording can start while the service works on an earlier one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudRecordStateGates,
    ::testing::Values(
        GateCase{{"ReadyAndConfirmed"}, [](State&, Account&, bool&) {}, true, true, true, false},
        GateCase{{"Capturing"}, [](State& s, Account&, bool&) { s.phase = Phase::capturing; }, false, false, false, false},
        GateCase{
            {"ProcessingIsNotBusy"}, [](State& s, Account&, bool&) { s.phase = Phase::processing; }, true, true, true, false},
        GateCase{{"Unconfirmed"}, [](State&, Account& a, bool&) { a.sessionConfirmed = false; }, true, false, false, false},
        GateCase{{"LocalRecordingBusy"}, [](State&, Account& a, bool&) { a.voiceBusy = true; }, true, true, false, false},
        GateCase{{"JournalStillCapturing"},
                 [](State& s, Account&, bool& open) {
                     // The service still has the session as capturing, so the upload is not
                     // finished and the journal can be recovered. The next case has no snapshot at
                     // all and is recoverable too.
                     selectedJournal(s, open);
                     s.snapshot = snapshotIn(u"capturing"_s);
                 },
                 true,
                 true,
                 true,
                 true},
        GateCase{{"JournalNotYetOnTheService"},
                 [](State& s, Account&, bool& open) { selectedJournal(s, open); },
                 true,
                 true,
                 true,
                 true},
        GateCase{{"JournalAlreadyUploaded"},
                 [](State& s, Account&, bool& open) {
                     // Once the service is processing the session, there is nothing left to
                     // recover, even though the journal is still open.
                     selectedJournal(s, open);
                     s.snapshot = snapshotIn(u"processing"_s);
                 },
                 true,
                 true,
                 true,
                 false},
        GateCase{{"JournalWhileUnconfirmed"},
                 [](State& s, Account& a, bool& open) {
                     // An open journal is not enough: the account must be confirmed before its
                     // recording can be recovered.
                     selectedJournal(s, open);
                     a.sessionConfirmed = false;
                 },
                 true,
                 false,
                 false,
                 false},
        GateCase{{"RemoteOnlyJournal"},
                 [](State& s, Account&, bool& open) {
                     // The order matters: the helper sets an ordinary manifest, which is then
                     // replaced. Called afterwards, it would put the ordinary one back and the
                     // case would be recoverable.
                     selectedJournal(s, open);
                     s.selectedManifest = manifest(true);
                 },
                 true,
                 true,
                 true,
                 false},
        GateCase{{"ManifestWithoutItsJournal"},
                 [](State& s, Account&, bool&) { s.selectedManifest = manifest(); },
                 true,
                 true,
                 true,
                 false}),
    caseName);

// The words shown: a live recording's kept turns while it or its session
// is held, else the service's transcript of the selected session.
TEST(CloudRecordStateTexts, TheTranscriptComesFromTheLiveTurnsOrTheService) {
    State s;
    EXPECT_EQ(Rules::transcript(s, false), QString());
    s.snapshot = snapshotIn(u"completed"_s);
    s.snapshot->transcript = CloudVoiceTranscript{u"session"_s, u"From the service"_s, {}};
    EXPECT_EQ(Rules::transcript(s, false), u"From the service"_s);
    // The service's transcript stays in the snapshot, so reading "Spoken" below shows that the
    // live turns take precedence. "still" is an open turn and is left out. Either the flag or a
    // held live record is enough to choose the live turns.
    s.liveTranscript.update({{u"a"_s, u"Spoken"_s, true, std::nullopt}, {u"b"_s, u"still"_s, false, std::nullopt}});
    EXPECT_EQ(Rules::transcript(s, true), u"Spoken"_s);
    s.live = liveRecord();
    EXPECT_EQ(Rules::transcript(s, false), u"Spoken"_s);
}

TEST(CloudRecordStateTexts, ANoteIsSavedByTheLiveRecordOrTheServicesResult) {
    State s;
    EXPECT_FALSE(Rules::notesSaved(s));
    s.snapshot = snapshotIn(u"completed"_s);
    s.snapshot->recordResult = CloudRecordResult{u"saved"_s, u"batch"_s, {}, false};
    EXPECT_FALSE(Rules::notesSaved(s)) << "saved, but no note";
    // The disposition alone does not make a saved note; the result must name at least one note and
    // must not be undone.
    s.snapshot->recordResult->noteIDs = {u"note-1"_s};
    EXPECT_TRUE(Rules::notesSaved(s));
    s.snapshot->recordResult->undone = true;
    EXPECT_FALSE(Rules::notesSaved(s));
    s.live = liveRecord();
    EXPECT_FALSE(Rules::notesSaved(s));
    // The service's result is still marked undone here, so the live record's note ID is enough by
    // itself.
    s.live->noteID = u"note-2"_s;
    EXPECT_TRUE(Rules::notesSaved(s));
}

// The hold and the running session show only while the model is busy with
// a live session.
TEST(CloudRecordStateTexts, TheHoldShowsWhileBusyWithASession) {
    State s;
    VoiceCloudSession running;
    running.id = u"session-1"_s;
    running.reservedSeconds = 900;
    running.reservedCredits = 45;
    EXPECT_FALSE(Rules::holdSummary(s, running));
    EXPECT_FALSE(Rules::runningSessionID(s, running));
    // The phase is the only thing changed, so the same session now yields both its hold text and
    // its ID.
    s.phase = Phase::capturing;
    EXPECT_EQ(Rules::holdSummary(s, running), CloudRecordModel::holdText(900, 45));
    EXPECT_EQ(Rules::runningSessionID(s, running), u"session-1"_s);
    EXPECT_FALSE(Rules::holdSummary(s, std::nullopt));
    // A session that reserved no credits has no hold to show, even while the model is busy.
    running.reservedCredits = 0;
    EXPECT_FALSE(Rules::holdSummary(s, running));
}

// An account not confirmed yet keeps the list pending until its check
// fails, and then the list says so instead of its own problem.
TEST(CloudRecordStateTexts, TheListWaitsForTheAccountsConfirmation) {
    State s;
    s.historyMessage = u"The list could not be loaded."_s;
    Account a = ready();
    EXPECT_FALSE(Rules::historyPending(s, a));
    EXPECT_EQ(Rules::historyProblem(s, a), s.historyMessage);
    a.accountUnconfirmed = true;
    EXPECT_TRUE(Rules::historyPending(s, a));
    EXPECT_FALSE(Rules::historyProblem(s, a));
    // A failed check ends the wait, and its message replaces the list's own problem, which is
    // still set in the state.
    a.accountCheckFailed = true;
    EXPECT_FALSE(Rules::historyPending(s, a));
    EXPECT_EQ(Rules::historyProblem(s, a), NotesModel::unconfirmedAccountMessage);
    // A load in progress makes the list pending again whatever the account check said.
    s.loadingHistory = true;
    EXPECT_TRUE(Rules::historyPending(s, a));
}

} // namespace
} // namespace vellora::test
