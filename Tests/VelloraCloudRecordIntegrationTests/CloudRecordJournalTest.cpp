/*
 * Tests the journal that takes a recording from creation to its closed input. A journal is created
 * or attached, bound to a session, filled by a capture, sealed into an upload plan, and then has
 * its parts verified before closure can be requested. Its state is a manifest saved in
 * recording.json, and the tests read it back through snapshot or straight from the file. Two rules
 * recur: a repeated request returns the earlier result without a new revision, and a refused one
 * leaves the saved file and the audio as they were. A held journal cannot be opened again, so
 * tests release it first.
 */
#include "CloudRecordTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"

namespace vellora {
namespace {

using namespace test::record;
using test::readAll;
using test::runTask;
using test::TempFolder;

// Builds the service's answer for this manifest. Before a session is bound, each call makes up a
// new session ID but keeps the operation ID of the manifest, so two calls with an unbound manifest
// describe two different sessions. With a bound manifest the ID stays the same.
CloudVoiceSession sessionFor(const CloudRecordManifest& manifest, const QString& state = QStringLiteral("capturing")) {
    CloudVoiceSession session;
    session.id = manifest.sessionID.value_or(freshID());
    session.operationId = manifest.createOperationID;
    session.mode = QStringLiteral("record");
    session.language = manifest.language;
    session.instructions = manifest.instructions;
    session.state = state;
    return session;
}

QString recordingFile(const CloudRecordJournal& journal) { return journal.directory() + QStringLiteral("/recording.json"); }

class Journal : public ::testing::Test {
protected:
    // Each call makes a separate journal in the same account folder, and several may be held at
    // once. A result that is not kept is released at the end of the statement.
    std::shared_ptr<CloudRecordJournal> created() {
        return CloudRecordJournal::create(temp.path(), identity(), QStringLiteral("en"), QStringLiteral("Keep names."));
    }
    // A new journal bound to a fresh session.
    std::shared_ptr<CloudRecordJournal> admitted() {
        auto journal = created();
        runTask(journal->bind(sessionFor(runTask(journal->snapshot()))));
        return journal;
    }
    // Journals lie one level below the root, in a folder named after the identity's storage key.
    QString account() const { return temp.path() + QLatin1Char('/') + identity().storageKey(); }

    TempFolder temp;
};

TEST_F(Journal, createWritesTheFirstRevisionInAPrivateLockedFolder) {
    const auto journal = created();
    EXPECT_EQ(journal->directory(), account() + QLatin1Char('/') + journal->localID());
    EXPECT_EQ(journal->audioDirectory(), journal->directory() + QStringLiteral("/Audio"));
    EXPECT_TRUE(isCloudVoiceUUID(journal->localID()));
    for (const QString& folder : {temp.path(), account(), journal->directory()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(account() + QStringLiteral("/.cloud-record-owner.lock")));
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    // Revisions count from 1, the state written at creation; later tests count their writes from
    // there.
    EXPECT_EQ(manifest.revision, 1);
    EXPECT_TRUE(isCloudVoiceUUID(manifest.createOperationID));
    EXPECT_FALSE(manifest.sessionID || manifest.remoteOnly || manifest.seal);
    EXPECT_TRUE(QDateTime::fromString(manifest.createdAt, Qt::ISODateWithMs).isValid());
    // The form is yyyy-MM-ddTHH:mm:ss.zzzZ, in UTC with milliseconds: 10 + 1 + 12 + 1 = 24
    // characters.
    EXPECT_TRUE(manifest.createdAt.endsWith(QLatin1Char('Z')) && manifest.createdAt.size() == 24);
    // The file holds exactly the encoded manifest, so other tests can compare its bytes to detect
    // a write.
    EXPECT_EQ(readAll(recordingFile(*journal)), manifest.encode());
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::create(temp.path(), identity(), QStringLiteral("fr"), {}); }),
              "Choose a supported cloud language and instructions under 16 KB.");
}

TEST_F(Journal, aJournalIsOwnedByOneObjectAtATime) {
    std::shared_ptr<CloudRecordJournal> journal = created();
    const QString localID = journal->localID();
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::open(temp.path(), identity(), localID); }), lockHeld.toStdString());
    // Dropping the last reference releases the lock; without this the reopening would fail just as
    // the attempt before it.
    journal.reset();
    const auto reopened = CloudRecordJournal::open(temp.path(), identity(), localID);
    EXPECT_EQ(reopened->localID(), localID);
    // The journal is held at this point, yet the answer is not `lockHeld`: an ID in upper case is
    // turned away before the lock is tried.
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::open(temp.path(), identity(), localID.toUpper()); }),
              couldNotOpen.toStdString());
    // The identity is part of the path, so the same local ID under another identity does not lead
    // to this journal.
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::open(temp.path(), identity(test::voice::otherID), localID); }),
              notPrivate.toStdString());
}

// A session state and the flags that a journal attached in that state must start with.
struct Attachment {
    const char* state;
    bool inputClosed;
    bool cancelled;
};

class JournalAttach : public Journal, public ::testing::WithParamInterface<Attachment> {};

TEST_P(JournalAttach, makesARemoteOnlyJournalFromTheSessionsState) {
    CloudVoiceSession session;
    // Both IDs are new, so no saved journal matches and attach has to make one.
    session.id = freshID();
    session.operationId = freshID();
    session.mode = QStringLiteral("record");
    session.language = QStringLiteral("ro");
    session.instructions = QStringLiteral("Keep names.");
    session.state = QString::fromLatin1(GetParam().state);
    const auto journal = CloudRecordJournal::attach(temp.path(), identity(), session);
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    EXPECT_TRUE(manifest.remoteOnly);
    EXPECT_EQ(manifest.sessionID, session.id);
    EXPECT_EQ(manifest.createOperationID, session.operationId);
    EXPECT_EQ(manifest.language, QStringLiteral("ro"));
    EXPECT_EQ(manifest.inputClosed, GetParam().inputClosed);
    // The request flag and the result flag go together here: a session that is already cancelled
    // needs no further request from this side.
    EXPECT_EQ(manifest.cancellationRequested, GetParam().cancelled);
    EXPECT_EQ(manifest.cancelled, GetParam().cancelled);
    // The same session leads back to the same journal, which is still held. A second journal for
    // it would have been made without this failure.
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::attach(temp.path(), identity(), session); }), lockHeld.toStdString());
}

// In the cancelled case the input counts as closed as well, unlike in the observe cases below,
// where cancelling leaves that flag alone.
INSTANTIATE_TEST_SUITE_P(CloudRecordJournal, JournalAttach,
                         ::testing::Values(Attachment{"capturing", false, false}, Attachment{"queued", true, false},
                                           Attachment{"transcribed", true, false},
                                           Attachment{"reconciliation_required", true, false},
                                           Attachment{"cancelled", true, true}),
                         [](const auto& info) { return std::string(info.param.state); });

TEST_F(Journal, attachFindsTheSessionsJournalAndRefusesOtherSessions) {
    std::shared_ptr<CloudRecordJournal> journal = admitted();
    const CloudVoiceSession session = sessionFor(runTask(journal->snapshot()));
    const QString localID = journal->localID();
    // Released so that attach can take the lock of the journal it finds.
    journal.reset();
    EXPECT_EQ(CloudRecordJournal::attach(temp.path(), identity(), session)->localID(), localID);
    EXPECT_EQ(CloudRecordJournal::list(temp.path(), identity()).size(), 1u);

    // Another mode and an unknown state get the same sentence; a malformed ID, below, is reported
    // as unopenable.
    CloudVoiceSession talk = session;
    talk.mode = QStringLiteral("talk");
    CloudVoiceSession newer = session;
    newer.state = QStringLiteral("archived");
    for (const CloudVoiceSession& refused : {talk, newer})
        EXPECT_EQ(storageFailure([&] { CloudRecordJournal::attach(temp.path(), identity(), refused); }),
                  "This cloud session cannot be opened as a recording.");
    CloudVoiceSession malformed = session;
    malformed.id = malformed.id.toUpper();
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::attach(temp.path(), identity(), malformed); }),
              couldNotOpen.toStdString());
}

TEST_F(Journal, listOnAMissingRootMakesTheAccountFolderAndPutsDamagedJournalsLast) {
    // Listing is not a pure read: on a missing root it makes the root and the account folder and
    // then returns an empty list.
    EXPECT_TRUE(CloudRecordJournal::list(temp.path() + QStringLiteral("/CloudRecordings"), identity()).empty());
    EXPECT_EQ(modeOf(temp.path() + QStringLiteral("/CloudRecordings/") + identity().storageKey()), 0700u);

    const QString damaged = created()->localID();
    const QString readable = created()->localID();
    // A lone brace is broken JSON. The journal must stay in the list with its ID and an error, so
    // that its audio is not silently lost from view.
    makePrivateFile(account() + QLatin1Char('/') + damaged + QStringLiteral("/recording.json"), "{");
    // A folder whose name is not a journal ID is passed over, which is why two entries are
    // expected and not three.
    CloudRecordFiles::directory(account() + QStringLiteral("/Live"), true);
    const auto listings = CloudRecordJournal::list(temp.path(), identity());
    ASSERT_EQ(listings.size(), 2u);
    EXPECT_EQ(listings[0].id, readable);
    EXPECT_TRUE(listings[0].manifest && !listings[0].error);
    EXPECT_EQ(listings[1].id, damaged);
    EXPECT_EQ(listings[1].error, needsRecovery);
}

TEST_F(Journal, aThousandJournalsAreListedButNoMoreCreated) {
    // Both folders must be private before the loop fills them, or creation would fail on the
    // folder check instead of on the limit.
    CloudRecordFiles::directory(temp.path(), true);
    CloudRecordFiles::directory(account(), true);
    // Empty folders with ID names are enough, since the limit counts folders and not readable
    // manifests.
    for (int i = 0; i < 1'000; ++i) QDir().mkdir(account() + QLatin1Char('/') + freshID());
    { const CloudRecordOwnership accountLock(account()); } // as an earlier creation leaves it
    // The account's lock file already exists by now, so the refused creation has no reason to add
    // anything to the tree.
    const FileTree before = FileTree::of(account());
    EXPECT_EQ(storageFailure([&] { created(); }),
              "Cloud recording storage has reached its journal limit. Original files were kept.");
    EXPECT_EQ(FileTree::of(account()), before);
    EXPECT_EQ(CloudRecordJournal::list(temp.path(), identity()).size(), 1'000u);
    // The two limits differ by one: with 1,000 folders creation is refused but listing works, and
    // with 1,001 listing is refused as well.
    QDir().mkdir(account() + QLatin1Char('/') + freshID());
    EXPECT_EQ(storageFailure([&] { CloudRecordJournal::list(temp.path(), identity()); }),
              "There are too many saved cloud recording journals. Original files were kept.");
}

TEST_F(Journal, bindRecordsItsSessionOnceAndRefusesAnother) {
    const auto journal = created();
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    // The operation ID ties a session to the journal that asked for it, so a session with another
    // one is foreign.
    CloudVoiceSession foreign = sessionFor(manifest);
    foreign.operationId = freshID();
    const std::string notOurs = "This cloud session does not belong to the saved recording. Original files were kept.";
    EXPECT_EQ(storageFailure([&] { runTask(journal->bind(foreign)); }), notOurs);

    const CloudVoiceSession session = sessionFor(manifest);
    runTask(journal->bind(session));
    runTask(journal->bind(session));
    // Creation wrote revision 1 and the first bind revision 2; the repeated bind wrote nothing.
    EXPECT_EQ(runTask(journal->snapshot()).revision, 2);
    // `manifest` was read before the bind and has no session ID, so this session has the right
    // operation ID but a new session ID. It is refused because the journal is already bound.
    EXPECT_EQ(storageFailure([&] { runTask(journal->bind(sessionFor(manifest))); }), notOurs);
}

// A state reported by the service and the flags that an active journal must then show.
struct Observation {
    const char* state;
    bool inputClosed;
    bool cancelled;
};

class JournalObserve : public Journal, public ::testing::WithParamInterface<Observation> {};

TEST_P(JournalObserve, recordsWhatTheServiceReported) {
    const auto journal = admitted();
    const CloudRecordManifest before = runTask(journal->snapshot());
    runTask(journal->observe(sessionFor(before, QString::fromLatin1(GetParam().state))));
    const CloudRecordManifest after = runTask(journal->snapshot());
    EXPECT_EQ(after.inputClosed, GetParam().inputClosed);
    EXPECT_EQ(after.cancellationRequested, GetParam().cancelled);
    EXPECT_EQ(after.cancelled, GetParam().cancelled);
    // Input closed at the service is kept apart from the request to close it, which only this side
    // can make.
    EXPECT_FALSE(after.closeInputRequested);
    // A revision is written only if something changed: "capturing" leaves the manifest equal,
    // while "queued" sets `inputClosed` and adds 1.
    EXPECT_EQ(after.revision, before.revision + (after == before ? 0 : 1));
    // Flags stay set whatever comes later.
    runTask(journal->observe(sessionFor(before)));
    EXPECT_EQ(runTask(journal->snapshot()), after);
}

INSTANTIATE_TEST_SUITE_P(CloudRecordJournal, JournalObserve,
                         ::testing::Values(Observation{"capturing", false, false}, Observation{"queued", true, false},
                                           Observation{"transcribing", true, false}, Observation{"transcribed", true, false},
                                           Observation{"failed", true, false},
                                           Observation{"reconciliation_required", true, false},
                                           Observation{"cancelled", false, true}),
                         [](const auto& info) { return std::string(info.param.state); });

TEST_F(Journal, observeRefusesOtherRecordingsAndNewerStatesWithoutWriting) {
    const auto journal = admitted();
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    const QByteArray before = readAll(recordingFile(*journal));
    CloudVoiceSession other = sessionFor(manifest);
    // Only a trailing space differs, so the instructions must match exactly and are not trimmed
    // first.
    other.instructions = QStringLiteral("Keep names. ");
    EXPECT_EQ(storageFailure([&] { runTask(journal->observe(other)); }), "The service returned a different recording.");
    EXPECT_EQ(storageFailure([&] { runTask(journal->observe(sessionFor(manifest, QStringLiteral("paused")))); }),
              "This recording uses a newer cloud state. Update the app to continue; its source was kept.");
    EXPECT_EQ(readAll(recordingFile(*journal)), before);
    // A journal without a bound session refuses the foreign recording with the same sentence.
    EXPECT_EQ(storageFailure([&] { runTask(created()->observe(other)); }), "The service returned a different recording.");
}

// An action is found again by what it asks for, here the number or the batch, and keeps its
// operation ID. A caller that stops midway can therefore ask again and send the same request
// instead of a second one.
TEST_F(Journal, journaledRequestsKeepTheirOperationIdentifiers) {
    const auto journal = admitted();
    const CloudRecordAction resume = runTask(journal->prepareResume(3));
    EXPECT_EQ(runTask(journal->prepareResume(3)), resume);
    runTask(journal->completeAction(resume.operationID));
    CloudRecordAction completed = resume;
    completed.completed = true;
    // Completion does not free the number: the finished action comes back with its old ID and is
    // not made anew.
    EXPECT_EQ(runTask(journal->prepareResume(3)), completed);
    EXPECT_NE(runTask(journal->prepareResume(4)).operationID, resume.operationID);
    // Checked before the cancellation below, since a cancelled recording refuses a resume with
    // another sentence.
    EXPECT_EQ(storageFailure([&] { runTask(journal->prepareResume(32)); }), "This recording has reached its continuation limit.");

    const CloudRecordAction undo = runTask(journal->prepareUndo(QStringLiteral("batch_7")));
    runTask(journal->requestCancellation());
    // Cancelling ends resumes but not undos: the earlier undo comes back unchanged, and a new one
    // for batch_8 is still accepted.
    EXPECT_EQ(runTask(journal->prepareUndo(QStringLiteral("batch_7"))), undo);
    EXPECT_EQ(runTask(journal->prepareUndo(QStringLiteral("batch_8"))).kind, QStringLiteral("undo"));
    EXPECT_EQ(storageFailure([&] { runTask(journal->prepareResume(5)); }), "This recording cannot be continued.");
    // The space makes the batch ID invalid, so it is refused before an action is journaled.
    EXPECT_EQ(storageFailure([&] { runTask(journal->prepareUndo(QStringLiteral("no batch"))); }), couldNotOpen.toStdString());
    EXPECT_EQ(storageFailure([&] { runTask(journal->completeAction(freshID())); }), couldNotOpen.toStdString());
    EXPECT_EQ(storageFailure([&] { runTask(created()->prepareUndo(QStringLiteral("b"))); }),
              "This recording cannot be continued.");
}

TEST_F(Journal, theActionJournalHoldsAHundredRequests) {
    const auto journal = admitted();
    for (int i = 0; i < 100; ++i) runTask(journal->prepareUndo(QStringLiteral("b") + QString::number(i)));
    // A full journal still answers for requests it already holds; only a new one, the 101st, is
    // refused.
    EXPECT_EQ(runTask(journal->prepareUndo(QStringLiteral("b42"))).batchID, QStringLiteral("b42"));
    EXPECT_EQ(storageFailure([&] { runTask(journal->prepareUndo(QStringLiteral("b100"))); }),
              "This recording has reached its action journal limit.");
}

// A journal with a small finished capture of `bytes` bytes.
class SealedJournal : public Journal {
protected:
    // The session must be bound before the capture. Nothing is sealed yet, so each test decides
    // when the plan is fixed. The 96,002 bytes are 48,001 samples of two bytes and fit into one
    // part.
    void SetUp() override {
        journal = admitted();
        pcm = test::patternPCM(96'002);
        capture(*journal, pcm);
    }
    // Hidden files are included so that a leftover temporary file with a leading dot would show up
    // too.
    QStringList audioFiles() const { return QDir(journal->audioDirectory()).entryList(QDir::Files | QDir::Hidden); }

    std::shared_ptr<CloudRecordJournal> journal;
    QByteArray pcm;
};

// The receipt that the service would give for a stored part, copied from the plan. It needs a
// sealed manifest with a session and an index within the plan, since none of these is checked.
CloudVoiceSource receipt(const CloudRecordManifest& manifest, std::size_t index) {
    const CloudRecordPart& part = manifest.seal->parts[index];
    CloudVoiceSource source;
    source.id = part.manifest.sourceId;
    source.sessionId = *manifest.sessionID;
    source.ordinal = part.manifest.ordinal;
    source.byteLength = part.manifest.byteLength;
    source.sha256 = part.manifest.sha256;
    source.contentType = QStringLiteral("audio/wav");
    source.state = QStringLiteral("verified");
    // Counts the audio alone, at two bytes a sample: 96,002 bytes give 48,001 samples, while
    // `byteLength` above also includes the WAV header.
    source.sampleCount = (part.endByte - part.startByte) / 2;
    return source;
}

TEST_F(SealedJournal, sealFixesThePlanOnceAndWaveRebuildsThePartExactly) {
    const CloudRecordManifest sealed = runTask(journal->seal());
    ASSERT_TRUE(sealed.seal);
    EXPECT_EQ(sealed.seal->bytes, pcm.size());
    EXPECT_EQ(sealed.seal->sha256, test::sha256Hex(pcm));
    ASSERT_EQ(sealed.seal->parts.size(), 1u);
    const CloudRecordPart& part = sealed.seal->parts[0];
    // The plan gives the size of the WAV to upload: 96,002 bytes of audio and a 44-byte header
    // make 96,046.
    EXPECT_EQ(part.manifest.byteLength, pcm.size() + 44);
    EXPECT_EQ(part.pcmSHA256, test::sha256Hex(pcm));
    // Sealing again returns an equal manifest, so the source IDs do not change and parts already
    // sent stay valid.
    EXPECT_EQ(runTask(journal->seal()), sealed);

    const QByteArray wave = runTask(journal->wave(0));
    EXPECT_EQ(wave.sliced(44), pcm);
    EXPECT_EQ(test::sha256Hex(wave), part.manifest.sha256);
    // The wave was returned in memory, and no file from building it stays beside the source.
    EXPECT_EQ(audioFiles(), (QStringList{QStringLiteral("capture.json"), QStringLiteral("source.pcm")}));
    // The plan has one part, so index 1 is just past its end.
    EXPECT_EQ(storageFailure([&] { runTask(journal->wave(1)); }), couldNotOpen.toStdString());
}

TEST_F(SealedJournal, aCaptureThatMovedOnIsRefusedBySealAndWave) {
    runTask(journal->seal());
    // The capture goes on after the plan was fixed: more audio, a newer checkpoint.
    const QByteArray more = test::patternPCM(4'000, 3);
    QFile source(journal->audioDirectory() + QStringLiteral("/source.pcm"));
    ASSERT_TRUE(source.open(QIODevice::Append));
    source.write(more);
    // Closing writes out the buffered bytes, so the file is complete before the checkpoint that
    // describes it is saved.
    source.close();
    // The checkpoint agrees with the longer file of 100,002 bytes, in size and digest. The
    // refusals can therefore come only from the saved plan, which still describes 96,002 bytes.
    const CaptureAudioCheckpoint grown{1,
                                       QUuid::fromString(journal->localID()),
                                       QStringLiteral("en"),
                                       pcm.size() + more.size(),
                                       test::sha256Hex(QByteArray(pcm + more)),
                                       true};
    makePrivateFile(journal->audioDirectory() + QStringLiteral("/capture.json"), grown.encode());
    const QByteArray before = readAll(recordingFile(*journal));
    EXPECT_EQ(storageFailure([&] { runTask(journal->seal()); }),
              "The recording changed after its upload plan was saved. Its source was kept.");
    EXPECT_EQ(storageFailure([&] { runTask(journal->wave(0)); }),
              "The saved source no longer matches its upload boundary. It was kept on this computer.");
    // Neither refusal moved the plan to the new length; the first boundary stays in force.
    EXPECT_EQ(readAll(recordingFile(*journal)), before);
    EXPECT_EQ(audioFiles(), (QStringList{QStringLiteral("capture.json"), QStringLiteral("source.pcm")}));
}

TEST_F(Journal, aCaptureWithoutAudioIsNotSealed) {
    const auto journal = admitted();
    // The capture ends properly but with no bytes, so sealing must fail because of the missing
    // audio and not because of an unfinished capture.
    capture(*journal, {});
    EXPECT_EQ(storageFailure([&] { runTask(journal->seal()); }),
              "No audio was saved for this recording. No empty note was submitted.");
    // Without a bound session the recording is refused before its audio matters.
    EXPECT_EQ(storageFailure([&] { runTask(created()->seal()); }), "This recording cannot be submitted. Its audio was kept.");
}

TEST_F(SealedJournal, aRebuiltPartThatDiffersFromItsPlanLeavesNoTemporaryWave) {
    CloudRecordManifest planned = runTask(journal->seal());
    // The plan now names another WAV digest than the audio gives.
    planned.seal->parts[0].manifest.sha256 = QString(64, QLatin1Char('0'));
    // Written past the journal object, which is not told. `wave` refuses because it works from the
    // saved file and not from a plan kept in memory.
    CloudRecordJournal::write(planned, recordingFile(*journal));
    EXPECT_EQ(storageFailure([&] { runTask(journal->wave(0)); }),
              "other error: The saved audio changed. Its source was kept; no upload was sent.");
    EXPECT_EQ(audioFiles(), (QStringList{QStringLiteral("capture.json"), QStringLiteral("source.pcm")}));
    // The recovery lease was released too: a capture-side lease can be taken.
    EXPECT_TRUE(CaptureAudioJournal::acquireRecovery(journal->audioDirectory())->isHeld());
}

TEST_F(SealedJournal, sealWhileCapturingIsRefusedAndLeavesNoTemporaryWave) {
    const CloudRecordManifest before = runTask(journal->snapshot());
    // The finished capture from SetUp is removed so that a new one can begin in the same journal.
    QDir(journal->audioDirectory()).removeRecursively();
    auto capturing = runTask(journal->beginCapture());
    capturing->append(pcm);
    // Puts the audio and its checkpoint on disk, so the seal cannot fail for lack of audio.
    // `capturing` stays alive through the checks and keeps the capture open.
    capturing->forceCheckpoint();
    EXPECT_EQ(
        storageFailure([&] { runTask(journal->seal()); }),
        "other error: This session is still recording or processing in another window. Finish it there before recovering it.");
    EXPECT_EQ(audioFiles(), (QStringList{QStringLiteral("capture.json"), QStringLiteral("source.pcm")}));
    EXPECT_EQ(runTask(journal->snapshot()), before);
}

TEST_F(SealedJournal, verifiedPartsAndTheInputsClosure) {
    const CloudRecordManifest sealed = runTask(journal->seal());
    // The plan has one part and none is verified yet, so closing now would start a transcription
    // without its audio.
    EXPECT_EQ(storageFailure([&] { runTask(journal->requestInputClosure()); }),
              "Every audio part must be verified before transcription can start.");
    CloudVoiceSource counted = receipt(sealed, 0);
    // A receipt without a sample count does not prove the audio's length, even if its size and
    // digest match.
    counted.sampleCount.reset();
    const std::string mismatch = "The verification receipt does not match this recording. Its source was kept.";
    EXPECT_EQ(storageFailure([&] { runTask(journal->markVerified(counted)); }), mismatch);
    CloudVoiceSource pending = receipt(sealed, 0);
    // Everything matches except the state; a part that is still pending does not count as
    // verified.
    pending.state = QStringLiteral("pending");
    EXPECT_EQ(storageFailure([&] { runTask(journal->markVerified(pending)); }), mismatch);

    runTask(journal->markVerified(receipt(sealed, 0)));
    // The same receipt may arrive twice; the ID must be listed only once.
    runTask(journal->markVerified(receipt(sealed, 0)));
    runTask(journal->requestInputClosure());
    runTask(journal->requestInputClosure());
    const CloudRecordManifest closed = runTask(journal->snapshot());
    EXPECT_EQ(closed.verifiedSourceIDs, QStringList{sealed.seal->parts[0].manifest.sourceId});
    EXPECT_TRUE(closed.closeInputRequested);
    // One revision for the verified part and one for the closure request; the two repeated calls
    // add none.
    EXPECT_EQ(closed.revision, sealed.revision + 2);
    // Once closure is requested, new audio would fall outside the sealed plan, so capturing is
    // refused.
    EXPECT_EQ(storageFailure([&] { runTask(journal->beginCapture()); }),
              "This cloud recording is no longer accepting audio. Start a new session or recover its saved source.");
}

TEST_F(SealedJournal, aCancellationStopsSealingAndWaves) {
    runTask(journal->seal());
    runTask(journal->requestCancellation());
    runTask(journal->requestCancellation());
    // The plan and the audio are still intact; the cancellation alone stops the part from being
    // built.
    EXPECT_EQ(storageFailure([&] { runTask(journal->wave(0)); }), couldNotOpen.toStdString());
    // A second journal is needed because the first already has its plan. This one is bound and
    // captured but cancelled before sealing, so no plan may be made for it.
    const auto fresh = admitted();
    capture(*fresh, pcm);
    runTask(fresh->requestCancellation());
    EXPECT_EQ(storageFailure([&] { runTask(fresh->seal()); }), "This recording cannot be submitted. Its audio was kept.");
}

} // namespace
} // namespace vellora
