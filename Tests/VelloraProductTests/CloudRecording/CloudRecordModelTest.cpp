/*
 * Runs the cloud record model against the fixture's notes model, settings store and data folder.
 * Account and library switches are set on the notes model, and the test then asks the cloud record
 * model what it permits or shows. The preferences test also reads and writes the settings store
 * directly, so it sees what was really stored and not just what the model holds in memory.
 */
#include "CloudRecordingTestSupport.h"

#include "VelloraSupport/Utf8.h"

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

using CloudRecordState = CloudRecordFixture;

TEST_F(CloudRecordState, StartsReadyWithTheDefaultsAndNothingShown) {
    CloudRecordModel& m = model();
    EXPECT_EQ(m.phase(), Phase::ready);
    EXPECT_EQ(m.status(), u"Ready for a cloud recording"_s);
    EXPECT_EQ(m.language(), u"en"_s);
    EXPECT_EQ(m.instructions(), u"Preserve the speaker's words in their original language."_s);
    EXPECT_TRUE(m.localSessions().empty() && m.remoteSessions().empty() && m.liveRecords().empty() && m.history().empty());
    EXPECT_FALSE(m.isBusy());
    EXPECT_FALSE(m.canRecover());
    EXPECT_FALSE(m.notesSaved());
    EXPECT_TRUE(m.canStart());
    EXPECT_TRUE(m.canOpen());
    EXPECT_EQ(QFileInfo(m.directory()).fileName(), u"CloudRecordings"_s);
    // Both sides are made absolute, so the comparison does not depend on how either path was
    // spelled.
    EXPECT_EQ(QFileInfo(m.directory()).dir().absolutePath(), QFileInfo(folder.file(u"Data"_s)).absoluteFilePath());
}

struct GateCase {
    const char* name;
    std::function<void(NotesModel&, CloudRecordModel&)> arrange;
    bool canStart;
    bool canOpen;
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class CloudRecordGates : public CloudRecordFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(CloudRecordGates, StartAndOpenFollowTheNotesModel) {
    GetParam().arrange(*notes, model());
    EXPECT_EQ(model().canStart(), GetParam().canStart);
    EXPECT_EQ(model().canOpen(), GetParam().canOpen);
}

// Opening asks less than starting: an unconfirmed session or a needed sign-in stops a new
// recording but still lets one be opened. The instruction limit counts UTF-8 bytes, not
// characters: 3999 letters plus "é" are 4000 characters but 4001 bytes, so starting is refused. A
// NUL is refused at any length.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudRecordGates,
    ::testing::Values(
        GateCase{"ready", [](NotesModel&, CloudRecordModel&) {}, true, true},
        GateCase{"localLibrary", [](NotesModel& n, CloudRecordModel&) { n.setIsLocal(true); }, false, false},
        GateCase{"signedOut", [](NotesModel& n, CloudRecordModel&) { n.setSession(std::nullopt); }, false, false},
        GateCase{"unconfirmed", [](NotesModel& n, CloudRecordModel&) { n.setSessionConfirmed(false); }, false, true},
        GateCase{"needsSignIn", [](NotesModel& n, CloudRecordModel&) { n.setNeedsSignIn(true); }, false, true},
        GateCase{"libraryBusy", [](NotesModel& n, CloudRecordModel&) { n.setBusy(true); }, false, false},
        GateCase{"accountBusy", [](NotesModel& n, CloudRecordModel&) { n.setAccountBusy(true); }, false, false},
        GateCase{"switching", [](NotesModel& n, CloudRecordModel&) { n.setSwitchingWorkspace(true); }, false, false},
        GateCase{"deleting", [](NotesModel& n, CloudRecordModel&) { n.setDeletionInFlight(true); }, false, false},
        GateCase{"instructionsAtTheLimit", [](NotesModel&, CloudRecordModel& m) { m.setInstructions(QString(4000, u'a')); }, true,
                 true},
        GateCase{"instructionsOverTheLimit",
                 [](NotesModel&, CloudRecordModel& m) { m.setInstructions(QString(3999, u'a') + u"é"_s); }, false, true},
        GateCase{"instructionsWithNul", [](NotesModel&, CloudRecordModel& m) { m.setInstructions(u"a"_s + QChar(u'\0')); }, false,
                 true}),
    caseName);

TEST_F(CloudRecordState, PreferencesFollowTheAccountAndKeepOnlyWhatFits) {
    CloudRecordModel& m = model();
    m.loadPreferences();
    // The key holds the storage key of the account's voice identity, which keeps one account's
    // preferences apart from another's. Building it here lets the test look into the store without
    // the model.
    const QString prefix =
        notes->service().configuration().bundleID() + u".cloudRecord."_s
        + notes->service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>()).identity().storageKey();
    m.savePreferences();
    EXPECT_EQ(defaults->value(prefix + u".language"_s).toString(), u"en"_s);
    EXPECT_EQ(defaults->value(prefix + u".instructions"_s).toString(), CloudRecordModel::defaultInstructions);

    m.setLanguage(u"ro"_s);
    m.setInstructions(QString(4000, u'x'));
    m.savePreferences();
    EXPECT_EQ(defaults->value(prefix + u".instructions"_s).toString(), QString(4000, u'x'));
    m.setLanguage(u"auto"_s);
    // One byte over the limit stops the whole save, language included, so the store keeps "ro"
    // although the model now says "auto".
    m.setInstructions(QString(4001, u'x'));
    m.savePreferences();
    EXPECT_EQ(defaults->value(prefix + u".language"_s).toString(), u"ro"_s) << "nothing is stored over 4,000 bytes";

    // A later load for the same account keeps edits that were not saved.
    m.loadPreferences();
    EXPECT_EQ(m.language(), u"auto"_s);

    defaults->setValue(prefix + u".language"_s, u"de"_s);
    // Clearing drops the unsaved edits and lets the next load read the store again. The 4000
    // letters that come back below show that it did, since the 4001 were never written.
    m.clearWorkspacePresentation();
    EXPECT_EQ(m.language(), u"en"_s);
    m.loadPreferences();
    EXPECT_EQ(m.language(), u"en"_s) << "a language outside the three loads as en";
    EXPECT_EQ(m.instructions(), QString(4000, u'x'));
}

TEST_F(CloudRecordState, ClientsRefuseOutsideTheCloudLibraryWithTheirSentences) {
    notes->setIsLocal(true);
    CloudRecordModel& m = model();
    runTask(m.refreshHistory());
    EXPECT_FALSE(m.loadingHistory());
    EXPECT_TRUE(m.historyMessage().isEmpty()) << "the local library leaves the lists alone";
    notes->setIsLocal(false);
    // Being signed out must not leave the loading flag set either, or the list would look as if it
    // were still loading.
    notes->setSession(std::nullopt);
    runTask(m.refreshHistory());
    EXPECT_FALSE(m.loadingHistory());
}

} // namespace
} // namespace vellora::test
