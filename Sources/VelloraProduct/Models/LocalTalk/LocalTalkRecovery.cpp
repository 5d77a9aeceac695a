/*
 * Prepares an interrupted local conversation for further work by checking its saved audio against
 * the store. Ownership of the session's audio is taken first, then the epochs are read, their
 * journals verified on a pool thread, and the ones still open ended in the store. The caller gets
 * a lease with the user audio turns that still need a transcript. Verification comes before any
 * change, so audio that fails it stops recovery with the epochs still as they were. The lease
 * carries the ownership on until it is released or destroyed.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkRecovery.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceTalkError.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <vector>

namespace vellora {

namespace {

const QString changedAudio = QStringLiteral("Saved Talk audio changed during recovery. No changed source was accepted.");
const QString tooLarge =
    QStringLiteral("This conversation holds more saved Talk source than recovery supports. Its source is kept.");
const QString endReason = QStringLiteral("interrupted");

// Ids become folder names, so one spelling is accepted: lower case, with hyphens, without braces.
// An id in upper case parses but differs from its own rendering, and ".." does not parse at all.
bool isCanonical(const QString& id) {
    const QUuid parsed = QUuid::fromString(id);
    return !parsed.isNull() && parsed.toString(QUuid::WithoutBraces) == id;
}

QString newEventID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// One stored epoch as the check off the main thread needs it.
struct EpochCheck {
    QString epochID;
    QString folder;
    std::optional<VoiceTalkCheckpoint> stored;
    bool open = false; // preparing or active: ended after the check
};

// What the journal of one epoch holds, verified; absent without a journal.
using Verified = std::optional<VoiceTalkCheckpoint>;

// QFileInfo::exists follows links and is false for a dangling one. Counting links as present keeps
// such a path from passing as a missing journal.
bool exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// Runs on a pool thread: reads only the epoch's journal.
Verified verify(const EpochCheck& check) {
    const QString checkpointFile = QDir(check.folder).filePath(QStringLiteral("capture.json"));
    // A journal killed while it was being made has no checkpoint yet; it
    // committed no audio, which only matters when the store recorded some.
    if (!exists(check.folder) || (!check.stored && !exists(checkpointFile))) {
        if (check.stored) throw VoiceTalkError::missing();
        return std::nullopt;
    }
    const CaptureAudioCheckpoint journal =
        CaptureAudioJournal::readCheckpoint(check.folder, QUuid::fromString(check.epochID), false);
    const QString source = QDir(check.folder).filePath(QStringLiteral("source.pcm"));
    const QString journalDigest = journal.sha256.toLower();
    // The file may be longer than the journal says; the tail is ignored. With a file of 10,000
    // bytes, a journal of 9,600 and a stored checkpoint of 6,400, the first 9,600 bytes are
    // checked against the journal, the first 6,400 against the store, and 9,600 is returned.
    if (QFileInfo(source).size() < journal.bytes || PrivateVoiceFiles::digest(source, journal.bytes) != journalDigest)
        throw VoiceTalkError::invalid(changedAudio);
    if (check.stored) {
        // The journal may be ahead of the store, but not behind it: that would mean committed
        // audio is gone.
        if (journal.bytes < check.stored->bytes) throw VoiceTalkError::invalid(changedAudio);
        // The stored prefix must still be the audio the store committed.
        const QString prefix =
            journal.bytes == check.stored->bytes ? journalDigest : PrivateVoiceFiles::digest(source, check.stored->bytes);
        if (prefix != check.stored->sha256) throw VoiceTalkError::invalid(changedAudio);
    }
    return VoiceTalkCheckpoint{journal.bytes, journalDigest};
}

std::vector<VoiceTalkEpoch> allEpochs(LocalNotesStore& store, const QString& sessionID) {
    std::vector<VoiceTalkEpoch> epochs;
    // Each page continues after the order of the last epoch read. A full page may have a
    // successor, so 250 epochs take three reads, and 200 take three as well, the last one empty.
    qint64 after = -1;
    for (;;) {
        std::vector<VoiceTalkEpoch> page = store.talkEpochs(sessionID, after, 100);
        const bool full = page.size() == 100;
        if (!page.empty()) after = page.back().order;
        epochs.insert(epochs.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        // Tested after every page, so an oversized conversation is refused without being read to
        // its end.
        if (qint64(epochs.size()) > LocalTalkRecovery::maximumEpochs) throw VoiceTalkError::invalid(tooLarge);
        if (!full) return epochs;
    }
}

QStringList untranscribedTurns(LocalNotesStore& store, const QString& sessionID) {
    QStringList ids;
    qint64 after = -1;
    qint64 count = 0;
    for (;;) {
        const std::vector<VoiceTalkTurn> page = store.talkTurns(sessionID, after, false, 100);
        count += qint64(page.size());
        // The bound covers all turns read, not just those still to be transcribed.
        if (count > LocalTalkRecovery::maximumTurns) throw VoiceTalkError::invalid(tooLarge);
        for (const VoiceTalkTurn& turn : page)
            if (turn.kind == VoiceTalkTurnKind::userAudio && turn.state != VoiceTalkTurnState::finalized) ids.append(turn.id);
        // A short page ends the loop first, so back() is not called on an empty page.
        if (page.size() < 100) return ids;
        after = page.back().sequence;
    }
}

// Results keep the order of the checks, which prepare relies on to match them by index. The first
// epoch that fails throws, and no results are returned.
std::vector<Verified> verifyAll(const std::vector<EpochCheck>& checks) {
    std::vector<Verified> results;
    results.reserve(checks.size());
    for (const EpochCheck& check : checks) results.push_back(verify(check));
    return results;
}

} // namespace

LocalTalkRecoveryLease::LocalTalkRecoveryLease(QString sessionID, QStringList turnIDs,
                                               std::shared_ptr<CaptureRecoveryLease> ownership)
    : m_sessionID(std::move(sessionID)), m_turnIDs(std::move(turnIDs)), m_ownership(std::move(ownership)) {}

LocalTalkRecoveryLease::~LocalTalkRecoveryLease() { release(); }

// The pointer is kept after the release, so isHeld can still ask it, and the destructor calls
// release on it again.
void LocalTalkRecoveryLease::release() noexcept {
    if (m_ownership) m_ownership->release();
}

bool LocalTalkRecoveryLease::isHeld() const { return m_ownership && m_ownership->isHeld(); }

QString LocalTalkRecovery::sourceDirectory(const QString& libraryFolder, const QString& sessionID,
                                           const std::optional<QString>& epochID) {
    // Both ids are checked before any path is built from them.
    if (!isCanonical(sessionID) || (epochID && !isCanonical(*epochID))) throw VoiceTalkError::missing();
    const QString session = QDir(libraryFolder).filePath(QStringLiteral("VoiceSessions/") + sessionID);
    if (!epochID) return session;
    return QDir(session).filePath(QStringLiteral("TalkAudio/") + *epochID);
}

QCoro::Task<LocalTalkRecovery::Lease> LocalTalkRecovery::prepare(LocalNotesStore& store, QString sessionID) {
    // The caller's store is used for its folder alone, before the first wait; later reads and
    // writes open their own connections.
    const QString libraryFolder = store.directory();
    const QString folder = sourceDirectory(libraryFolder, sessionID);
    auto readingSession = [sessionID](LocalNotesStore& library) { return library.voiceSession(sessionID); };
    QCoro::Task<VoiceSession> readSession = onOwnConnection(libraryFolder, std::move(readingSession));
    const VoiceSession session = co_await std::move(readSession);
    if (session.mode != VoiceSessionMode::talk || session.execution != VoiceExecution::local) throw VoiceTalkError::missing();

    // Taken before the epochs are read, so their states and checkpoints are those found under
    // ownership.
    auto acquire = [folder] { return CaptureAudioJournal::acquireSessionOwnership(folder); };
    QCoro::Task<std::shared_ptr<CaptureRecoveryLease>> acquiring = detachedWork(userInitiated, std::move(acquire));
    // Held by this frame: any failure below unwinds it, which lets it go.
    const std::shared_ptr<CaptureRecoveryLease> ownership = co_await std::move(acquiring);
    try {
        auto readingEpochs = [sessionID](LocalNotesStore& library) { return allEpochs(library, sessionID); };
        QCoro::Task<std::vector<VoiceTalkEpoch>> readEpochs = onOwnConnection(libraryFolder, std::move(readingEpochs));
        const std::vector<VoiceTalkEpoch> epochs = co_await std::move(readEpochs);
        std::vector<EpochCheck> checks;
        // Points into epochs, which is const and outlives it. Entry i here, in checks and in
        // verified belongs to the same epoch.
        std::vector<const VoiceTalkEpoch*> checked;
        for (const VoiceTalkEpoch& epoch : epochs) {
            const bool open = epoch.state == VoiceTalkEpochState::preparing || epoch.state == VoiceTalkEpochState::active;
            // An epoch already ended without a checkpoint has no recorded audio to verify and
            // needs no ending.
            if (!open && !epoch.checkpoint) continue;
            checks.push_back(EpochCheck{epoch.id, sourceDirectory(libraryFolder, sessionID, epoch.id), epoch.checkpoint, open});
            checked.push_back(&epoch);
        }

        auto verifying = [checks] { return verifyAll(checks); };
        QCoro::Task<std::vector<Verified>> reading = detachedWork(userInitiated, std::move(verifying));
        const std::vector<Verified> verified = co_await std::move(reading);

        // Only once every epoch passed: a refusal above leaves the store as it was.
        struct Ending {
            VoiceTalkEpoch epoch;
            VoiceTalkEpochChange change;
            QString eventID;
        };
        std::vector<Ending> endings;
        for (std::size_t index = 0; index < checks.size(); ++index) {
            // Epochs that had already ended were verified for their audio alone. An open one
            // without a journal is ended with an empty checkpoint.
            if (!checks[index].open) continue;
            endings.push_back(Ending{*checked[index], VoiceTalkEpochChange::end(verified[index], endReason, true), newEventID()});
        }
        // The ends, and the turns read after them, run on a connection of
        // their own.
        auto ending = [sessionID, endings = std::move(endings)](LocalNotesStore& library) {
            for (const Ending& end : endings) {
                library.applyTalkEpochEvent(sessionID, end.epoch.id, end.epoch.ownerToken, end.eventID, end.epoch.revision,
                                            end.change);
            }
            return untranscribedTurns(library, sessionID);
        };
        QCoro::Task<QStringList> saving = onOwnConnection(libraryFolder, std::move(ending));
        QStringList turnIDs = co_await std::move(saving);
        co_return std::make_shared<LocalTalkRecoveryLease>(sessionID, std::move(turnIDs), ownership);
    } catch (...) {
        // Lets go at once, without waiting for the last shared pointer to disappear.
        ownership->release();
        throw;
    }
}

} // namespace vellora
