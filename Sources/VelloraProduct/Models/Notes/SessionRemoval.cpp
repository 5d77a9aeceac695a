/*
 * Deletes a local voice session in a fixed order: refuse cloud or live sessions, take the audio
 * leases, delete the rows, remove the folder, then clear the pages that show it. Rows go before
 * files, so a failed database step leaves the audio in place. The leases span the wait for the
 * database, and what the pages show is checked again after it.
 */
#include "VelloraProduct/Models/Notes/SessionRemoval.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSessionCore/VoiceJournalError.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUuid>
#include <cerrno>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace vellora {

namespace {

// lstat() looks at the entry itself, so a dangling link counts as existing. An lstat() failure of
// whatever cause reads as absent.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // remove() unlinks a symbolic link itself, never what it points to.
    return ::remove(path) == 0 ? 0 : errno;
}

// Removes the folder and everything in it without following links: FTW_PHYS
// reports links as links, FTW_MOUNT keeps the walk on one file system.
void removeTree(const QString& folder) {
    // FTW_DEPTH visits contents before their folder, since remove() fails on a folder that is not
    // empty.
    const int failure = ::nftw(QFile::encodeName(folder).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    if (failure != 0) {
        // A positive value is the errno from removeEntry(), such as EACCES; -1 is a failure of
        // nftw() itself, which leaves its cause in errno.
        const int error = failure > 0 ? failure : errno;
        throw FileError(QStringLiteral("The session's audio folder could not be removed."), error);
    }
}

} // namespace

std::optional<QString> SessionRemoval::audioDirectory(const VoiceSession& session, const QString& libraryDirectory) {
    const QUuid parsed = QUuid::fromString(session.id);
    // The text must survive a round trip through QUuid. One in braces or capitals parses but
    // differs from the canonical form, and "../x" does not parse, so neither becomes part of a
    // path that is later removed.
    if (parsed.isNull() || parsed.toString(QUuid::WithoutBraces).toLower() != session.id) return std::nullopt;
    return QDir(libraryDirectory).filePath(QStringLiteral("VoiceSessions/") + session.id);
}

bool SessionRemoval::isLive(const VoiceSession& session, NotesHost& notes) {
    VoiceCaptureModel& voice = notes.voiceWork().voice();
    if (voice.selected() && voice.selected()->id == session.id && voice.isRecordingBusy()) return true;
    LocalTalkCoordinator& talk = notes.voiceWork().talk();
    // Once the talk page holds this session, its own state is the whole answer; a finished talk
    // can be deleted.
    if (talk.session() && talk.session()->id == session.id) return talk.hasActiveWork();
    return false;
}

QCoro::Task<> SessionRemoval::remove(VoiceSession session, NotesHost& notes) {
    if (!notes.isLocal() || session.execution == VoiceExecution::cloud)
        throw VoiceJournalError::invalid(QStringLiteral("Only sessions on this computer can be deleted here."));
    if (isLive(session, notes)) throw VoiceJournalError::invalid(QStringLiteral("Stop this session before deleting it."));
    const std::optional<QString> folder = audioDirectory(session, notes.localStore().directory());
    // Without a valid identifier or folder, the rows are still deleted and no file is touched.
    const bool hasFolder = folder && exists(*folder);
    std::vector<std::shared_ptr<CaptureRecoveryLease>> leases;
    // The leases are released on every way out, failures included.
    struct Release {
        std::vector<std::shared_ptr<CaptureRecoveryLease>>& leases;
        ~Release() {
            for (auto& lease : leases) lease->release();
        }
    } release{leases};
    if (hasFolder) {
        // Refuses a folder that is, or lies below, a symbolic link.
        PrivateVoiceFiles::directory(*folder);
        // The two leases are independent: a talk session with source.pcm takes both, one without
        // it takes just the ownership lease.
        if (exists(QDir(*folder).filePath(QStringLiteral("source.pcm"))))
            leases.push_back(CaptureAudioJournal::acquireRecovery(*folder));
        if (session.mode == VoiceSessionMode::talk) leases.push_back(CaptureAudioJournal::acquireSessionOwnership(*folder));
    }
    // The notes model may be destroyed during the co_await, so it is tracked here and checked
    // before its next use.
    const QPointer<QObject> alive(notes.object());
    auto deleting = [id = session.id](LocalNotesStore& library) { library.deleteVoiceSession(id); };
    QCoro::Task<> deleted = onOwnConnection(notes.localStore().directory(), std::move(deleting));
    co_await std::move(deleted);
    // This needs nothing from the notes model and so runs before the check below: the folder goes
    // even if the model is gone.
    if (hasFolder && exists(*folder)) removeTree(*folder);
    if (!alive) co_return;
    VoiceCaptureModel& voice = notes.voiceWork().voice();
    voice.forgetSession(session.id);
    // The selection may have moved during the wait, so the page is cleared just when it still
    // shows this session.
    if (voice.selected() && voice.selected()->id == session.id) voice.clearWorkspacePresentation();
    LocalTalkCoordinator& talk = notes.voiceWork().talk();
    if (talk.session() && talk.session()->id == session.id && !talk.hasActiveWork()) talk.newSession();
}

} // namespace vellora
