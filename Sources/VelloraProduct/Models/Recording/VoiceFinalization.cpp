// Finalising a stopped recording into a note, the recordings that wait for a
// speech model, recovery and the transcription of talk utterances.
#include "VelloraProduct/Models/Recording/ProductAuthored.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraCaptureIntegration/VoiceStorageFailure.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Models/Recording/IdempotencyKey.h"
#include "VelloraProduct/Models/Recording/RecordingTitle.h"
#include "VelloraProduct/Models/Recording/TranscriptCounts.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"

#include <QCoro/QCoroTimer>
#include <QFile>

namespace vellora {

using namespace std::chrono;
using recording::characterCount;
using recording::freshKey;
using recording::wordCount;

namespace {

// The final transcript and the save go out under these fixed keys, while the capture-state changes
// take a fresh key each time, so a repeated finish presents the same key for the same step. The
// first also names the transcript item itself.
const QString kFinalItemKey = QStringLiteral("record-final-v1");
const QString kSaveKey = QStringLiteral("record-save-v1");
// refusedForNow() recognises this refusal by comparing an error's description with the whole
// sentence, so a change of wording on one side only ends the match, and a recording refused for
// that reason would no longer return to the waiting list.
const QString kHeldElsewhere =
    QStringLiteral("This session is still recording or processing in another window. Finish it there before recovering it.");

// Puts a blank line between items: "One" and "Two" become "One\n\nTwo". No items give an empty
// string.
QString joinedTexts(const std::vector<VoiceTranscriptItem>& items) {
    QStringList texts;
    for (const VoiceTranscriptItem& item : items) texts.append(item.text);
    return texts.join(QStringLiteral("\n\n"));
}

// The stored transcript items of a recording, the first hundred.
std::vector<VoiceTranscriptItem> transcriptItems(LocalNotesStore& library, const QString& sessionID) {
    return library.voiceItems(sessionID, -1, 100);
}

// Which failed recoveries keep their place in the waiting list: the work was
// refused only for the moment.
bool refusedForNow(const std::exception_ptr& failure) {
    // Rethrowing is how the type behind an exception_ptr is read. The pointer must not be null,
    // which is why runPendingPass() tests it first.
    try {
        std::rethrow_exception(failure);
    } catch (const LocalSpeechError& error) {
        return error.kind() == LocalSpeechError::Kind::busy;
    } catch (const VoiceCaptureError& error) {
        return error.description() == kHeldElsewhere;
    } catch (...) {
        // All other failures, such as a recording without audio or without speech, are final for
        // the waiting list; trying them again on each pass would give the same result.
        return false;
    }
}

// A stored session as the finish reads it: with its transcript once it has
// its note, which the finish then only shows.
struct StoredRecording {
    VoiceSession session;
    QString transcript;
};

// The returned closure owns the id, because it runs after this function has returned. The
// transcript stays empty for a session without a note.
auto readingRecording(QString sessionID) {
    return [sessionID = std::move(sessionID)](LocalNotesStore& library) {
        StoredRecording stored{library.voiceSession(sessionID), {}};
        if (stored.session.noteReceipt) stored.transcript = joinedTexts(transcriptItems(library, sessionID));
        return stored;
    };
}

} // namespace

QCoro::Task<QString> VoiceCaptureModel::storedTranscript(QString sessionID) {
    auto reading = [sessionID = std::move(sessionID)](LocalNotesStore& library) {
        return joinedTexts(transcriptItems(library, sessionID));
    };
    return onOwnConnection(m_writes, m_context.localStore().directory(), std::move(reading));
}

// Writes both fields directly so that one announcement covers them, and does so before the phase
// turns to saved: a view reacting to the phase already finds the session and its text.
void VoiceCaptureModel::showSaved(const VoiceSession& session, const QString& transcript) {
    m_selected = session;
    m_transcript = transcript;
    announce();
    setPhase(Phase::saved);
    setStatus(QStringLiteral("Note saved"));
}

// ---- Finalising ------------------------------------------------------------------------

QCoro::Task<> VoiceCaptureModel::finalize(VoiceSession given) {
    // The model can be destroyed while this coroutine is suspended. This copy of the flag lives in
    // the frame, so after each wait it is tested before any member is touched; a new co_await here
    // needs the same test.
    const auto alive = m_alive;
    const QString library = m_context.localStore().directory();
    // Read after the session's changes asked for before (a capture's start)
    // landed, so that the revision read is theirs.
    QCoro::Task<StoredRecording> read = onOwnConnection(m_writes, library, readingRecording(given.id));
    StoredRecording stored = co_await std::move(read);
    if (!*alive) co_return;
    VoiceSession session = std::move(stored.session);
    // Failures leave this method as exceptions; recoverReporting() turns them into the sentence
    // that is shown.
    if (session.mode != VoiceSessionMode::record)
        throw VoiceJournalError::invalid(QStringLiteral("Choose a Record session to recover its transcription."));
    // A session that already has its note is only shown again, so finishing it twice creates no
    // second note.
    if (session.noteReceipt) {
        showSaved(session, stored.transcript);
        co_return;
    }
    // directory() throws for an id that is not a lower-case UUID, so the conversion below only
    // sees well-formed ids.
    const QString folder = directory(session);
    const QUuid sessionID = QUuid::fromString(session.id);
    // Held to the end of the run, released on every way out with the frame.
    const std::shared_ptr<CaptureRecoveryLease> lease = CaptureAudioJournal::acquireRecovery(folder);

    // Read again now that the lease is held: another window may have finished this session between
    // the first read and the lease, and going on with the older copy would repeat its work.
    QCoro::Task<StoredRecording> reread = onOwnConnection(m_writes, library, readingRecording(session.id));
    stored = co_await std::move(reread);
    if (!*alive) co_return;
    session = std::move(stored.session);
    if (session.noteReceipt) {
        showSaved(session, stored.transcript);
        lease->release();
        co_return;
    }
    if (session.needsCaptureRecovery()) {
        // Each stored change hands back the session as it now stands, and that copy replaces the
        // local one, so the next change builds on the latest revision.
        QCoro::Task<VoiceSession> marking =
            changedOnOwnConnection(library, session, VoiceSessionChange::capture(VoiceCaptureState::interrupted), freshKey());
        session = co_await std::move(marking);
        if (!*alive) co_return;
    }
    // Taken after a possible change to interrupted, so a recovered capture still goes through the
    // closing step below, while one already closed skips that write.
    const VoiceCaptureState captured = session.capture;

    // Hashed once: with the lease held no writer can change the audio, so
    // the export below copies what this read verified.
    auto verify = [folder, sessionID] { return CaptureAudioJournal::readCheckpoint(folder, sessionID, true); };
    const CaptureAudioCheckpoint checkpoint = co_await detachedWork(userInitiated, std::move(verify));
    if (!*alive) co_return;
    // The timer now shows the length of the verified audio instead of the time counted while
    // recording: 480,000 bytes give 10 seconds.
    setSeconds(static_cast<double>(checkpoint.bytes) / 48'000.0);
    // Thrown before the capture is marked as closed, so an empty recording never reaches that
    // state here.
    if (checkpoint.bytes < 1)
        throw VoiceCaptureError(QStringLiteral("No audio was captured. Start a new recording when you are ready."));
    if (captured != VoiceCaptureState::inputClosed) {
        QCoro::Task<VoiceSession> closing =
            changedOnOwnConnection(library, session, VoiceSessionChange::capture(VoiceCaptureState::inputClosed), freshKey());
        session = co_await std::move(closing);
        if (!*alive) co_return;
    }

    setSelected(session);
    auto readingItems = [id = session.id](LocalNotesStore& library) { return transcriptItems(library, id); };
    QCoro::Task<std::vector<VoiceTranscriptItem>> itemsRead = onOwnConnection(m_writes, library, std::move(readingItems));
    const std::vector<VoiceTranscriptItem> items = co_await std::move(itemsRead);
    if (!*alive) co_return;
    qint64 finalItemCount = static_cast<qint64>(items.size());
    // Stored items without a note mean that an earlier finish got as far as the transcript. They
    // are reused and the audio is not transcribed again; with two items the count passed to the
    // save is 2.
    if (!items.empty()) {
        setTranscript(joinedTexts(items));
        setStatus(QStringLiteral("Saving note…"));
    } else {
        // While a check is under way, "not ready" is no answer yet. Without this wait a recording
        // could join the waiting list although its model is installed.
        if (!m_modelReady && m_modelState.kind == SpeechModelState::Kind::checking) {
            co_await coalescedCheck();
            if (!*alive) co_return;
        }
        // Waiting for a model is not an error: awaitModel() publishes the outcome and the method
        // returns normally, so callers see no failure.
        if (!m_modelReady || !m_runtime) {
            co_await awaitModel(session);
            lease->release();
            co_return;
        }
        setStatus(QStringLiteral("Transcribing on this computer…"));
        auto exportAll = [folder, checkpoint] { return CaptureAudioJournal::wave(folder, checkpoint, std::nullopt); };
        const QString wav = co_await detachedWork(userInitiated, std::move(exportAll));
        if (!*alive) {
            // The exported copy belongs to this run and has to go even when the model is gone; the
            // static call needs no member.
            QFile::remove(wav);
            co_return;
        }
        const auto began = steady_clock::now();
        // A reference of its own keeps the runtime alive through the transcription, even if
        // m_runtime is replaced meanwhile.
        const std::shared_ptr<LocalSpeechRuntime> runtime = m_runtime;
        QString text;
        // C++ allows no co_await inside a catch handler, so the handlers only note what happened
        // and the waiting is done after them.
        bool modelMissing = false;
        std::exception_ptr failure;
        try {
            text = co_await runtime->transcribe(wav, checkpoint.language);
        } catch (const LocalSpeechError& error) {
            // A helper gone since the check waits like a missing model: the
            // next check that finds both transcribes it.
            modelMissing = error.kind() == LocalSpeechError::Kind::verificationFailed
                           || error.kind() == LocalSpeechError::Kind::modelNotInstalled
                           || error.kind() == LocalSpeechError::Kind::helperUnavailable;
            // Other speech errors, busy among them, are kept and rethrown once the exported file
            // is removed; refusedForNow() can then tell busy from the rest.
            if (!modelMissing) failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // Placed ahead of every exit below, so success, a missing model and a failure all remove
        // the exported copy.
        QFile::remove(wav);
        if (!*alive) co_return;
        if (modelMissing) {
            // Checks again first, so that the readiness and the sentence awaitModel() chooses
            // reflect what is installed now.
            co_await coalescedCheck();
            if (!*alive) co_return;
            co_await awaitModel(session);
            lease->release();
            co_return;
        }
        if (failure) std::rethrow_exception(failure);
        m_log.notice("Record transcribed: audioSeconds=", Public(checkpoint.duration()),
                     " ms=", Public(DiagnosticLog::milliseconds(began)), " characters=", Public(characterCount(text)),
                     " words=", Public(wordCount(text)));
        // Text of only spaces or line breaks counts as no speech. The trimming is for this test
        // alone; the text is stored as it came.
        if (text.trimmed().isEmpty()) {
            // Remembered in memory before the file is written, so this run knows it even if the
            // mark cannot be kept.
            m_noSpeech.insert(session.id);
            // Kept with the recording's folder too, so that its page says the
            // same after a restart: the session record has no place for it.
            auto marking = [mark = noSpeechMark(folder)] { PrivateVoiceFiles::atomic(QByteArray(), mark); };
            // A mark that cannot be written is only logged; the user still gets the no-speech
            // sentence below, not a storage error.
            try {
                co_await detachedWork(userInitiated, std::move(marking));
            } catch (const std::exception& error) {
                m_log.error("Record no-speech mark not kept: ", ErrorValue(error, isProductAuthored(error)));
            }
            if (!*alive) co_return;
            announce();
            throw VoiceCaptureError(QStringLiteral("No speech was detected. Your audio was kept; no empty note was created."));
        }
        // Speech was found this time, so both traces of an earlier empty result go. Removing a
        // mark that does not exist merely returns false.
        m_noSpeech.remove(session.id);
        QFile::remove(noSpeechMark(folder));
        // The transcript is stored before the note is made. If the run ends between the two steps,
        // the next finish finds the item and goes straight to saving.
        QCoro::Task<VoiceSession> keeping = changedOnOwnConnection(
            library, session,
            VoiceSessionChange::finalTranscript(VoiceTranscriptItem{kFinalItemKey, 0, VoiceTranscriptSpeaker::user, text}),
            kFinalItemKey);
        session = co_await std::move(keeping);
        if (!*alive) co_return;
        setTranscript(text);
        setStatus(QStringLiteral("Saving note…"));
        finalItemCount = 1;
    }

    // Both branches above have left the text in m_transcript, from which the title is made, and
    // the number of stored items in finalItemCount, which is 1 after a fresh transcription.
    QCoro::Task<VoiceSession> saving = changedOnOwnConnection(
        library, session, VoiceSessionChange::saveRecording(recordingTitle(m_transcript), finalItemCount), kSaveKey);
    session = co_await std::move(saving);
    if (!*alive) co_return;
    setSelected(session);
    setPhase(Phase::saved);
    setStatus(QStringLiteral("Note saved"));
    Q_EMIT recordingSaved();
    m_log.notice("Record saved a note: session=", Hashed(session.id),
                 " note=", Hashed(session.noteReceipt ? session.noteReceipt->noteID : QString()));
    // Leaves the list only once the note is stored. Within a waiting pass the id was taken off
    // beforehand, and this call then writes nothing.
    removePendingSession(session.id);
    co_await m_context.refresh();
    if (!*alive) co_return;
    co_await refreshHistory();
    if (!*alive) co_return;
    // Saving one recording is a chance to go on with others that wait. When this finish itself
    // runs inside a pass, m_pendingTask is set and no second pass starts.
    resumePendingTranscriptions();
    lease->release();
}

// ---- The waiting list ---------------------------------------------------------------------

QStringList VoiceCaptureModel::pendingSessionIDs() const { return m_pending.read(); }

QSet<QString> VoiceCaptureModel::sessionsAwaitingModel() const {
    const QStringList ids = pendingSessionIDs();
    return QSet<QString>(ids.cbegin(), ids.cend());
}

bool VoiceCaptureModel::isAwaitingModel(const VoiceSession& session) const {
    // The note decides first: a session that has one is not waiting, even if its id is still
    // listed.
    return !session.noteReceipt && pendingSessionIDs().contains(session.id);
}

void VoiceCaptureModel::writePendingSessionIDs(const QStringList& ids) {
    ++m_pendingRevision;
    // A failed write is only logged, and the count below is then that of the list asked for;
    // resumePendingTranscriptions() later corrects it from what is stored.
    try {
        m_pending.write(ids);
    } catch (const std::exception& error) {
        m_log.error("Pending transcription list not saved: ", ErrorValue(error, isProductAuthored(error)));
    }
    m_pendingTranscriptions = static_cast<int>(ids.size());
    announce();
}

void VoiceCaptureModel::addPendingSession(const QString& id) {
    QStringList ids = pendingSessionIDs();
    // An id already listed keeps its place and is not doubled, though the list is written again
    // all the same.
    if (!ids.contains(id)) ids.append(id);
    writePendingSessionIDs(ids);
}

void VoiceCaptureModel::removePendingSession(const QString& id) {
    QStringList ids = pendingSessionIDs();
    if (!ids.contains(id)) return;
    ids.removeAll(id);
    writePendingSessionIDs(ids);
}

QCoro::Task<> VoiceCaptureModel::awaitModel(VoiceSession session) {
    // Listed before anything is shown, so the log line below already counts this recording.
    addPendingSession(session.id);
    setSelected(session);
    setPhase(Phase::failed);
    // Tells this case from a real failure, since both use the failed phase.
    setAwaitingSpeechModel(true);
    // Asked before the download, because with the model installed and the helper absent,
    // downloading would not help.
    if (helperMissing())
        setStatus(QStringLiteral("Recording saved on this computer. It becomes a note once the transcription helper is "
                                 "at libexec/vellora/whisper-cli beside Vellora's bin folder."));
    else
        setStatus(
            m_downloadTask
                ? QStringLiteral("Recording saved. It will be transcribed as soon as the speech model finishes downloading.")
                : QStringLiteral("Recording saved on this computer. Download the speech model to turn it into a note."));
    m_log.notice("Record waits for the speech model: session=", Hashed(session.id), " pending=", Public(m_pendingTranscriptions));
    co_await refreshHistory();
}

void VoiceCaptureModel::resumePendingTranscriptions() {
    const QStringList ids = pendingSessionIDs();
    // The stored list may differ from the published count, which is brought into line even when no
    // pass can start.
    if (m_pendingTranscriptions != ids.size()) {
        m_pendingTranscriptions = static_cast<int>(ids.size());
        announce();
    }
    // One pass at a time, and only with something to do, a ready model and a local context.
    if (m_pendingTask || ids.isEmpty() || !m_modelReady || !m_context.isLocal()) return;
    m_pendingTask = TaskHandle::start([this, alive = m_alive](std::stop_token) -> QCoro::Task<> {
        // Let the caller finish before any work starts.
        co_await QCoro::sleepFor(milliseconds(0));
        if (!*alive) co_return;
        co_await runPendingPass();
    });
}

bool VoiceCaptureModel::passMayContinue() {
    // Asked before and after each read in a pass, since the user can start a recording during the
    // wait. The ids not yet reached then stay listed for a later pass.
    return m_modelReady && m_context.isLocal() && !isBusy() && !m_context.libraryWorkRuns();
}

QCoro::Task<> VoiceCaptureModel::runPendingPass() {
    const auto alive = m_alive;
    // Walks a copy taken at the start. With a and b listed, a busy refusal of a leaves the list as
    // b, a; b is tried next, and a waits for another pass.
    for (const QString& id : pendingSessionIDs()) {
        if (!passMayContinue()) break;
        std::optional<VoiceSession> session;
        try {
            auto reading = [id](LocalNotesStore& library) { return library.voiceSession(id); };
            QCoro::Task<VoiceSession> read = onOwnConnection(m_writes, m_context.localStore().directory(), std::move(reading));
            session = co_await std::move(read);
        } catch (const std::exception&) {}
        if (!*alive) co_return;
        if (!passMayContinue()) break;
        // Taken off before the work, not after it: awaitModel() may list the same id again during
        // the recovery, and a later removal would lose that entry. A session that could not be
        // read is dropped as well.
        removePendingSession(id);
        if (!session) continue;
        // Recordings with a note, cancelled ones and those of another kind have nothing to
        // transcribe, so they leave the list without a message.
        if (session->mode != VoiceSessionMode::record || session->execution != VoiceExecution::local || session->noteReceipt
            || session->capture == VoiceCaptureState::cancelled)
            continue;
        m_log.notice("Transcribing a recording that waited for the speech model: session=", Hashed(id));
        const std::exception_ptr failure = (co_await recoverReporting(*session)).failure;
        if (!*alive) co_return;
        if (failure && refusedForNow(failure)) addPendingSession(id);
    }
    // Cleared so that the next resumePendingTranscriptions() can start a new pass.
    m_pendingTask.reset();
    m_pendingTranscriptions = static_cast<int>(pendingSessionIDs().size());
    announce();
}

// ---- Recovery and talk transcription -----------------------------------------------------

QCoro::Task<> VoiceCaptureModel::recover(VoiceSession session) { co_await recoverReporting(std::move(session)); }

QCoro::Task<VoiceCaptureModel::RecoveryOutcome> VoiceCaptureModel::recoverReporting(VoiceSession session) {
    // A refusal gives an outcome without failure, which looks like success. runPendingPass()
    // therefore tests the same conditions before it takes an id off the list.
    if (isBusy() || !m_context.isLocal() || m_context.libraryWorkRuns() || session.execution != VoiceExecution::local
        || session.mode != VoiceSessionMode::record || session.capture == VoiceCaptureState::cancelled)
        co_return RecoveryOutcome{};
    const auto alive = m_alive;
    m_selected = session;
    m_transcript.clear();
    m_preview.clear();
    announce();
    setPhase(Phase::transcribing);
    setStatus(QStringLiteral("Checking saved audio…"));
    setAwaitingSpeechModel(false);
    if (std::optional<TaskHandle> preview = std::move(m_previewTask)) {
        // Moving from an optional leaves it engaged, so it is emptied explicitly. The preview is
        // then cancelled and awaited, so that it has ended before the finish begins.
        m_previewTask.reset();
        preview->cancel();
        co_await preview->finished();
        if (!*alive) co_return RecoveryOutcome{};
    }
    // The handler prepares the sentence while the error is at hand; showing it needs a co_await
    // and so comes after the handler.
    std::exception_ptr failure;
    std::optional<QString> sentence;
    try {
        co_await finalize(session);
    } catch (const std::exception& error) {
        failure = std::current_exception();
        sentence = voiceStorageFailureSentence(error, VoiceStorageMoment::finishing);
    }
    if (sentence && *alive) co_await interrupted(*sentence, false);
    co_return RecoveryOutcome{failure};
}

QCoro::Task<QString> VoiceCaptureModel::transcribeTalk(QString audioFile, QString language) {
    // Busy includes transcribing, so a talk utterance is also refused while a recording is being
    // finalised.
    if (isRecordingBusy() || !m_modelReady || !m_runtime)
        throw VoiceCaptureError(
            QStringLiteral("Set up local speech before transcribing this conversation. Saved audio is kept."));
    // Held by this frame for the same reason as in finalize(): m_runtime may change during the
    // wait.
    const std::shared_ptr<LocalSpeechRuntime> runtime = m_runtime;
    co_return co_await runtime->transcribe(audioFile, language);
}

} // namespace vellora
