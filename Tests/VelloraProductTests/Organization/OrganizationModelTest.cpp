/*
 * Runs VoiceOrganizationModel against a real library file and checks both what it presents and
 * what reaches the database. Its operations are coroutines, which runTask() drives to their end;
 * counts and opened conversations arrive later and are awaited with waitUntil(). The tests follow
 * three threads: the instructions draft with its revisions and conflicts, the undo of organized
 * batches, and the history pages. Event ids link them, since a failed write must be retried under
 * the same id. SQL triggers make writes fail, a second NotesModel plays another window, and
 * HeldLibrary keeps the file locked.
 */
#include "OrganizationTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSupport/Utf8.h"

#include <QSignalSpy>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Adds to the shared fixture a model that has its instructions loaded and a second window for
// conflicts.
class OrganizationModelTest : public OrganizationFixture {
protected:
    // The organization model with the saved revision presented.
    VoiceOrganizationModel& loaded() {
        // Returns a reference, so the check inside has to be an EXPECT: gtest's ASSERT macros only
        // work in functions returning void.
        VoiceOrganizationModel& org = organization();
        runTask(org.readInstructions());
        EXPECT_TRUE(org.instructions());
        return org;
    }
    // A second window on the same library file.
    NotesModel& secondWindow() {
        // The new model shares the library folder, which is what lets one window overtake the
        // other's revision. A further call would destroy the earlier window and leave references
        // to it dangling.
        second = std::make_unique<NotesModel>(ProductService(*configuration, vault), libraryFolder(), false, billingFollowUp(),
                                              accountRetry(), platform);
        return *second;
    }
    void TearDown() override {
        // The second window was built from the fixture's own platform and services, so it goes
        // first, before the base class takes those down.
        second.reset();
        OrganizationFixture::TearDown();
    }
    std::unique_ptr<NotesModel> second;
};

// A draft text and whether it may be saved. The stored instructions start at revision 1, so a
// permitted save shows as revision 2.
struct DraftCase : NamedCase {
    QString body;
    bool canSave;
};

class DraftRules : public OrganizationModelTest, public ::testing::WithParamInterface<DraftCase> {};

TEST_P(DraftRules, SaveFollowsTheSizeAndBlankRules) {
    VoiceOrganizationModel& org = loaded();
    org.setBody(GetParam().body);
    // Each body differs from the stored one, so where saving is refused the reason is the size or
    // the blank text, not a lack of changes.
    EXPECT_TRUE(org.instructionsDirty());
    EXPECT_EQ(org.canSaveInstructions(), GetParam().canSave);
    EXPECT_EQ(org.bodyTooLong(), utf8::byteLength(GetParam().body) > 16384);
    // Calls save even when canSaveInstructions() is false: the method itself has to refuse, not
    // just the button, and the revision then stays at 1.
    runTask(org.saveInstructions());
    EXPECT_EQ(org.instructions()->revision, GetParam().canSave ? 2 : 1);
}

// The limit counts UTF-8 bytes, not characters. 8193 letters of two bytes make 16386, which is
// over 16384 although the string is only half as long as the longest one allowed.
INSTANTIATE_TEST_SUITE_P(Drafts, DraftRules,
                         ::testing::Values(DraftCase{{"exactly16384Bytes"}, QString(16384, u'a'), true},
                                           DraftCase{{"oneByteMore"}, QString(16385, u'a'), false},
                                           DraftCase{{"twoByteCharactersOverTheLimit"}, QString(8193, u'\u00E9'), false},
                                           DraftCase{{"onlySpacesAndLineBreaks"}, u"  \n\t \n"_s, false},
                                           DraftCase{{"ordinaryText"}, u"Keep notes short."_s, true}),
                         caseName);

// Drafts are compared code unit by code unit: "é" as one character and as "e" with U+0301 look
// alike but are different texts to save, and so need different event ids.
TEST_F(OrganizationModelTest, ADifferentNormalisationCountsAsAChangeAndRenewsTheEventID) {
    VoiceOrganizationModel& org = loaded();
    org.setBody(u"Caf\u00E9 notes"_s);
    runTask(org.saveInstructions());
    ASSERT_FALSE(org.instructionsDirty());
    const QString before = org.saveEventID();
    org.setBody(u"Cafe\u0301 notes"_s);
    EXPECT_TRUE(org.instructionsDirty());
    EXPECT_NE(org.saveEventID(), before);
    // Assigning the same text again keeps the event id.
    const QString same = org.saveEventID();
    org.setBody(u"Cafe\u0301 notes"_s);
    EXPECT_EQ(org.saveEventID(), same);
    // Only the policy changed: dirty as well.
    runTask(org.dropInstructionDraft());
    // Dropping the draft first puts the stored text back, so the policy is the only difference
    // left to make the model dirty.
    org.setAutomation(VoiceAutomationPolicy::review);
    EXPECT_TRUE(org.instructionsDirty());
    EXPECT_TRUE(org.canSaveInstructions());
}

TEST_F(OrganizationModelTest, EachBusyFlagOfTheNotesModelHoldsSave) {
    VoiceOrganizationModel& org = loaded();
    org.setBody(u"New text"_s);
    const std::vector<std::function<void(bool)>> flags{
        [&](bool on) { model->setBusy(on); }, [&](bool on) { model->setAccountBusy(on); },
        [&](bool on) { model->setDeletionInFlight(on); }, [&](bool on) { model->setSwitchingWorkspace(on); }};
    for (const auto& flag : flags) {
        // Checked at the start of each round, so it also proves that switching the previous flag
        // off made saving possible again.
        ASSERT_TRUE(org.canSaveInstructions());
        // A new spy for each flag, so the count below can only come from the flag under test.
        QSignalSpy changed(&org, &VoiceOrganizationModel::settingsChanged);
        flag(true);
        EXPECT_FALSE(org.canSaveInstructions());
        EXPECT_GE(changed.count(), 1); // the pane's Save follows
        runTask(org.saveInstructions());
        EXPECT_EQ(org.instructions()->revision, 1);
        flag(false);
    }
}

TEST_F(OrganizationModelTest, ARetriedSaveCarriesTheSameEventIDAndAnyEditRenewsIt) {
    VoiceOrganizationModel& org = loaded();
    org.setBody(u"Group by project."_s);
    // Taken before the first attempt, to be compared after the failure and looked up in the
    // database after the success.
    const QString eventID = org.saveEventID();
    // The trigger aborts the insert inside SQLite, so the save gets past the model's own checks
    // and fails in the store.
    execSql(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_instructions BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    runTask(org.saveInstructions());
    EXPECT_EQ(org.settingsStatus(),
              u"Could not read or save local notes. Your existing library has been kept. Check free disk space and file "
              "permissions, then retry."_s);
    // The id survives the failure, so the retry is recognisable as the same save. The draft stays
    // dirty and the revision does not move.
    EXPECT_EQ(org.saveEventID(), eventID);
    EXPECT_EQ(org.instructions()->revision, 1);
    EXPECT_TRUE(org.instructionsDirty());
    execSql(u"DROP TRIGGER refuse"_s);

    runTask(org.saveInstructions());
    EXPECT_EQ(org.instructions()->revision, 2);
    EXPECT_EQ(org.settingsStatus(), u"Saved \u00B7 Revision 2"_s);
    // Exactly one event row carries the id after two attempts. The next save is a new event, hence
    // the fresh id expected below.
    EXPECT_EQ(countSql(u"SELECT COUNT(*) FROM voice_instruction_events WHERE id = '%1'"_s.arg(eventID)), 1);
    EXPECT_NE(org.saveEventID(), eventID);

    // Any edit between two attempts sends a new id.
    org.setBody(u"Group by person."_s);
    const QString first = org.saveEventID();
    org.setBody(u"Group by place."_s);
    EXPECT_NE(org.saveEventID(), first);
}

// Both windows start from revision 1. Theirs saves revision 2, mine is refused and then keeps its
// draft, which becomes revision 3. In the second round theirs saves revision 4 and mine gives up
// its draft for it.
TEST_F(OrganizationModelTest, ARevisionSavedInAnotherWindowIsAConflictToKeepOrReload) {
    VoiceOrganizationModel& mine = loaded();
    mine.setBody(u"My draft"_s);
    VoiceOrganizationModel& theirs = secondWindow().organization();
    runTask(theirs.readInstructions());
    theirs.setBody(u"Their text"_s);
    theirs.setAutomation(VoiceAutomationPolicy::review);
    runTask(theirs.saveInstructions());
    ASSERT_EQ(theirs.instructions()->revision, 2);

    // Saving over it fails with the store's sentence and records the conflict.
    runTask(mine.saveInstructions());
    EXPECT_EQ(mine.settingsStatus(), u"Agent instructions changed in another window. Reload them before saving."_s);
    ASSERT_TRUE(mine.conflictingInstructions());
    EXPECT_EQ(mine.conflictTitle(), u"Saved in another window \u00B7 Revision 2"_s);
    EXPECT_EQ(mine.conflictMessage(), u"Their text\nRequires review before changes."_s);
    // An open conflict blocks saving until the draft is either kept or dropped; otherwise the
    // other window's text could be overwritten unseen.
    EXPECT_FALSE(mine.canSaveInstructions());

    // Loading again keeps the draft and says so.
    runTask(mine.readInstructions());
    EXPECT_EQ(mine.settingsStatus(), u"Instructions changed in another window. Your draft is kept."_s);
    EXPECT_EQ(mine.body(), u"My draft"_s);

    const QString before = mine.saveEventID();
    // Keeping moves the draft's base from revision 1 to 2 without writing anything. The id changes
    // too, because a save over another base is a different event.
    mine.keepInstructionDraft();
    EXPECT_FALSE(mine.conflictingInstructions());
    EXPECT_EQ(mine.instructions()->revision, 2);
    EXPECT_EQ(mine.settingsStatus(), u"Draft kept against revision 2. Save when ready."_s);
    EXPECT_NE(mine.saveEventID(), before);
    EXPECT_TRUE(mine.instructionsDirty());
    runTask(mine.saveInstructions());
    EXPECT_EQ(mine.instructions()->revision, 3);

    // Reload drops the draft for the newer revision.
    mine.setBody(u"Another draft"_s);
    // Without this step their window would still stand on revision 2, and its next save would
    // itself be refused as a conflict.
    runTask(theirs.dropInstructionDraft()); // presents revision 3
    theirs.setBody(u"Their second text"_s);
    runTask(theirs.saveInstructions());
    // This time reading alone finds the conflict: mine has an unsaved draft over revision 3 while
    // the library holds revision 4.
    runTask(mine.readInstructions());
    ASSERT_TRUE(mine.conflictingInstructions());
    runTask(mine.dropInstructionDraft());
    EXPECT_FALSE(mine.conflictingInstructions());
    EXPECT_EQ(mine.body(), u"Their second text"_s);
    EXPECT_EQ(mine.settingsStatus(), u"Saved \u00B7 Revision 4"_s);
}

TEST_F(OrganizationModelTest, LoadingPresentsACleanDraftAndLeavesAnUnsavedOneOnTheSameRevision) {
    VoiceOrganizationModel& org = organization();
    // Nothing loaded: Use Defaults and Keep do nothing.
    org.useDefaults();
    org.keepInstructionDraft();
    EXPECT_FALSE(org.instructions());
    EXPECT_TRUE(org.body().isEmpty());
    runTask(org.readInstructions());
    EXPECT_EQ(org.settingsStatus(), u"Saved \u00B7 Revision 1"_s);
    EXPECT_EQ(org.body(), VoiceInstructionRevision::defaultBody());
    org.setBody(u"Edited"_s);
    // The stored revision is still the one the draft is based on, so reading again leaves the edit
    // alone and reports no conflict.
    runTask(org.readInstructions());
    EXPECT_EQ(org.body(), u"Edited"_s);
    EXPECT_FALSE(org.conflictingInstructions());
    // Revision 1 holds the default text, so going back to the defaults here matches what is saved
    // and the draft is clean again.
    org.useDefaults();
    EXPECT_FALSE(org.instructionsDirty());
    EXPECT_TRUE(model->hasUnsavedDrafts() == false);
    org.setBody(u"Edited"_s);
    EXPECT_TRUE(model->hasUnsavedDrafts());
}

// Goes through an undo refused before it starts, two that fail in the store, two that overlap, and
// one on an entry already undone. The note may change only once in all of this.
TEST_F(OrganizationModelTest, UndoKeepsItsEventIDAcrossAFailedRetryAndAppliesOnce) {
    const notes::Note target = store(u"Groceries"_s, u"eggs"_s);
    const VoiceSession session = conversation();
    batch(session, {target});
    reload();
    VoiceOrganizationModel& org = organization();
    runTask(org.readHistory(false));
    ASSERT_EQ(org.history().size(), 1u);
    // A copy, taken before any undo. It still lacks the receipt when the history is refreshed, so
    // it can stand for a stale row that is clicked again.
    const VoiceOrganizationHistoryEntry entry = org.history().front();

    // The edit guard refuses: no event id is made.
    model->setBusy(true);
    runTask(org.undo(entry));
    EXPECT_EQ(org.historyStatus(), u"Wait for the current library request to finish, then retry."_s);
    EXPECT_FALSE(org.undoEventID(entry.sequence));
    model->setBusy(false);

    execSql(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_organization_undo BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    runTask(org.undo(entry));
    // Reaching the store creates the id, unlike the refusal above. It is kept for this entry, and
    // the second failure must reuse it.
    const auto kept = org.undoEventID(entry.sequence);
    ASSERT_TRUE(kept);
    runTask(org.undo(entry));
    EXPECT_EQ(org.undoEventID(entry.sequence), kept);
    EXPECT_NE(stored(target.id).bodyMarkdown, u"eggs"_s); // nothing was undone
    // Read after the failed attempts, so the later check for one more revision counts the
    // successful undo alone.
    const qint64 changedRevision = stored(target.id).revision;
    execSql(u"DROP TRIGGER refuse"_s);

    // Two undos of the one entry, the second begun while the first waits.
    auto first = org.undo(entry);
    // Starts from the same receipt-less entry as the first. Sharing the kept id is what lets the
    // pair end in one undo row and one new revision.
    auto again = org.undo(entry);
    runTask(std::move(first));
    runTask(std::move(again));
    EXPECT_EQ(countSql(u"SELECT COUNT(*) FROM voice_organization_undo WHERE event_id = '%1'"_s.arg(*kept)), 1);
    EXPECT_EQ(stored(target.id).bodyMarkdown, u"eggs"_s);
    EXPECT_EQ(stored(target.id).revision, changedRevision + 1);
    EXPECT_EQ(org.historyStatus(), VoiceOrganizationModel::undoneMessage);
    ASSERT_EQ(org.history().size(), 1u);
    EXPECT_TRUE(org.history().front().undo);

    // An entry that already has its undo receipt does nothing.
    org.setBody(u"x"_s);
    runTask(org.undo(org.history().front()));
    EXPECT_EQ(stored(target.id).revision, changedRevision + 1);
}

// The instructions' save and a batch's undo wait for a library another
// program holds on a worker: the window keeps turning, and the write lands
// once the library is free.
struct HeldWriteCase : NamedCase {
    bool undo; // else the instructions' save
};
class WriteWhileHeld : public OrganizationModelTest, public ::testing::WithParamInterface<HeldWriteCase> {};

// The preparation, including loading and the edit, comes before the lock, so the write is the only
// thing that has to wait for it.
TEST_P(WriteWhileHeld, keepsTheWindowTurningAndLandsOnceTheLibraryIsFree) {
    const notes::Note target = store(u"Groceries"_s, u"eggs"_s);
    batch(conversation(), {target});
    reload();
    VoiceOrganizationModel& org = loaded();
    runTask(org.readHistory(false));
    ASSERT_EQ(org.history().size(), 1u);
    const VoiceOrganizationHistoryEntry entry = org.history().front();
    org.setBody(u"Group by project."_s);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    if (GetParam().undo) {
        runTask(org.undo(entry));
        EXPECT_EQ(org.historyStatus(), VoiceOrganizationModel::undoneMessage);
        EXPECT_EQ(stored(target.id).bodyMarkdown, u"eggs"_s);
    } else {
        runTask(org.saveInstructions());
        EXPECT_EQ(org.settingsStatus(), u"Saved \u00B7 Revision 2"_s);
        // Reads the library itself, since the status text only shows what the model believes was
        // saved.
        EXPECT_EQ(library().currentVoiceInstructions().body, u"Group by project."_s);
    }
    // Uses the same number as hold(): a write that blocked the window's thread would leave the
    // count of turns short.
    EXPECT_GE(other.turns(), 20);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteWhileHeld,
                         ::testing::Values(HeldWriteCase{{"saveInstructions"}, false}, HeldWriteCase{{"undo"}, true}), caseName);

// Reading the instructions (a transaction, which takes the write lock) and
// the change history wait for a library another program holds beside the
// window: the window keeps turning, and what is stored shows once the
// library is free.
struct HeldReadCase : NamedCase {
    bool history; // else the instructions
};
class ReadWhileHeld : public OrganizationModelTest, public ::testing::WithParamInterface<HeldReadCase> {};

// Unlike the write test, this one leaves the model unloaded until the lock is held, so the read
// under test is the first one.
TEST_P(ReadWhileHeld, keepsTheWindowTurningAndShowsWhatIsStored) {
    const notes::Note target = store(u"Groceries"_s, u"eggs"_s);
    const VoiceSession session = conversation();
    batch(session, {target});
    reload();
    VoiceOrganizationModel& org = organization();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    if (GetParam().history) {
        runTask(org.readHistory(false));
        ASSERT_EQ(org.history().size(), 1u) << org.historyStatus().toStdString();
        // The count of changed notes comes after the page itself, so it has to be waited for even
        // though the read has finished.
        EXPECT_TRUE(waitUntil([&] { return org.changedNotes().value(session.id) == 1; }));
    } else {
        runTask(org.readInstructions());
        EXPECT_EQ(org.settingsStatus(), u"Saved \u00B7 Revision 1"_s);
        EXPECT_EQ(org.body(), VoiceInstructionRevision::defaultBody());
    }
    EXPECT_GE(other.turns(), 20) << "the window kept turning while the library was held";
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadWhileHeld,
                         ::testing::Values(HeldReadCase{{"instructions"}, false}, HeldReadCase{{"history"}, true}), caseName);

// What is typed while a save waits for the library is not replaced by the
// saved text: it stays the draft, over the new revision.
TEST_F(OrganizationModelTest, AnEditWhileTheSaveWaitsStaysTheDraft) {
    VoiceOrganizationModel& org = loaded();
    org.setBody(u"Group by project."_s);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    // A QCoro::Task starts running as soon as it is called, so this save has already taken the
    // first text when the next line edits the draft.
    QCoro::Task<> saving = org.saveInstructions();
    org.setBody(u"Group by person."_s);
    runTask(std::move(saving));
    EXPECT_EQ(org.instructions()->revision, 2);
    // The saved revision has the first text and the draft the second. Presenting the saved text as
    // the body would lose what was typed meanwhile.
    EXPECT_EQ(org.instructions()->body, u"Group by project."_s);
    EXPECT_EQ(org.body(), u"Group by person."_s);
    EXPECT_TRUE(org.instructionsDirty());
    EXPECT_EQ(org.settingsStatus(), u"Saved \u00B7 Revision 2"_s);
}

// With 100 batches the first page comes back full, and a full page cannot tell whether anything
// follows. The model therefore offers more, and the next read finds nothing, adds nothing and
// withdraws the offer.
TEST_F(OrganizationModelTest, AFullPageOfExactlyOneHundredEntriesPromisesMore) {
    const VoiceSession session = conversation();
    for (int i = 0; i < 100; ++i) batch(session, {}, u"Note %1"_s.arg(i));
    VoiceOrganizationModel& org = organization();
    runTask(org.readHistory(false));
    EXPECT_EQ(org.history().size(), 100u);
    EXPECT_TRUE(org.hasMoreHistory());
    // The counts are read after the page.
    EXPECT_TRUE(waitUntil([&] { return org.changedNotes().value(session.id) == 100; }));
    runTask(org.readHistory(true));
    EXPECT_EQ(org.history().size(), 100u);
    EXPECT_FALSE(org.hasMoreHistory());
    EXPECT_EQ(org.noteHistory(org.history().front().receipt.changes.front().noteID, std::nullopt).size(), 1u);
    // Index 49 is the fiftieth of 100 entries, so 50 follow it. The result fits a cursor that
    // leaves out the entry it names.
    EXPECT_EQ(org.sessionHistory(session.id, org.history()[49].sequence).size(), 50u);
}

TEST_F(OrganizationModelTest, OpeningANoteInTrashShowsTheTrashAndAGoneNoteSaysSo) {
    const notes::Note trashed = store(u"Old"_s, u"gone"_s, {}, false, true);
    // A leftover search could hide the note being opened, so openNote() has to clear it as well as
    // switch the section.
    model->navigation().setSearch(u"something"_s);
    VoiceOrganizationModel& org = organization();
    runTask(org.openNote(trashed.id));
    EXPECT_EQ(model->section(), u"trash"_s);
    EXPECT_EQ(model->selectionText(), trashed.id);
    EXPECT_TRUE(model->search().isEmpty());

    runTask(org.openNote(u"no-such-note"_s));
    EXPECT_EQ(org.historyStatus(), VoiceOrganizationModel::noteGoneMessage);

    const VoiceSession session = conversation();
    org.openSession(session.id);
    // openSession() is not run as a task here; its effect shows up later, so the test waits for
    // the section to change before looking at the details.
    ASSERT_TRUE(waitUntil([&] { return model->section() == u"sessions"_s; }));
    EXPECT_EQ(model->sessionDetailIDText(), session.id);
    EXPECT_FALSE(model->selection());
    org.openSession(u"gone"_s);
    EXPECT_TRUE(waitUntil([&] { return org.historyStatus() == VoiceOrganizationModel::conversationGoneMessage; }));
}

TEST_F(OrganizationModelTest, AWorkspaceChangeForgetsEverythingShown) {
    const notes::Note target = store(u"Groceries"_s, u"eggs"_s);
    const VoiceSession session = conversation();
    batch(session, {target});
    VoiceOrganizationModel& org = loaded();
    org.setBody(u"draft"_s);
    runTask(org.readHistory(false));
    execSql(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_organization_undo BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    const VoiceOrganizationHistoryEntry entry = org.history().front();
    // The failed undo leaves behind an event id and a status text, which gives the clearing below
    // something to remove.
    runTask(org.undo(entry));
    ASSERT_TRUE(org.undoEventID(entry.sequence));
    const QString eventID = org.saveEventID();

    org.clearWorkspacePresentation();
    EXPECT_FALSE(org.instructions());
    EXPECT_TRUE(org.body().isEmpty());
    EXPECT_EQ(org.automation(), VoiceAutomationPolicy::automatic);
    EXPECT_TRUE(org.settingsStatus().isEmpty());
    EXPECT_TRUE(org.history().empty());
    EXPECT_FALSE(org.hasMoreHistory());
    EXPECT_TRUE(org.historyStatus().isEmpty());
    EXPECT_TRUE(org.changedNotes().isEmpty());
    EXPECT_NE(org.saveEventID(), eventID);
    // Undo ids are looked up by sequence number alone, so one left behind could be picked up by an
    // entry with the same number in the next workspace.
    EXPECT_FALSE(org.undoEventID(entry.sequence));
}

TEST_F(OrganizationModelTest, TheCloudLibraryReadsNothingAndOpensNoConversation) {
    cloudModel();
    VoiceOrganizationModel& org = organization();
    EXPECT_TRUE(org.sessionHistory(u"s"_s, std::nullopt).empty());
    EXPECT_TRUE(org.noteHistory(u"n"_s, std::nullopt).empty());
    EXPECT_FALSE(org.sessionExists(u"s"_s));
    org.openSession(u"s"_s);
    // The refusal is there at once, with no waiting, unlike the missing conversation in a local
    // library.
    EXPECT_EQ(org.historyStatus(), VoiceOrganizationModel::conversationGoneMessage);
    runTask(org.readInstructions());
    // The reads finish without an error and simply leave nothing loaded, so callers must be ready
    // for empty instructions after a completed read.
    EXPECT_FALSE(org.instructions());
    runTask(org.readHistory(false));
    EXPECT_TRUE(org.history().empty());
}

} // namespace
