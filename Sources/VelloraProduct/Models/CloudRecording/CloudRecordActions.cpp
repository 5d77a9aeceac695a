/*
 * Runs the actions on a saved cloud recording as coroutines that share the model's state, journal
 * and operation ID. Recovery and cancellation take a new ID, which makes the results of the
 * earlier operation stale; the other actions keep the current one. Most follow one path: check the
 * preconditions, set a phase, call the cloud service, present the fresh snapshot, and start
 * polling where processing goes on. After a suspension, self is tested before members are used
 * again, since the model may be gone by then.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordErrors.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"

#include <QCoro/QCoroSignal>
#include <QSet>

namespace vellora {

using namespace Qt::StringLiterals;
using namespace cloudrecord;

// ---- Recovery and cancellation: new operations ----------------------------------------------

// The poll of the operation being replaced stops; from here on only the new
// operation may publish.
CloudRecordModel::Operation CloudRecordModel::startOperation() {
    m_poll.cancel();
    m_poll = {};
    const Operation operation = QUuid::createUuid();
    m_generation = operation;
    return operation;
}

QCoro::Task<> CloudRecordModel::recover() {
    // Returns without a phase change when a precondition fails, so the view keeps what it shows.
    if (!canOpen() || !m_context.sessionConfirmed() || !m_journal) co_return;
    Self self(this);
    const Operation operation = startOperation();
    // The shared pointer is copied so that this journal stays alive across the awaits, even if the
    // model moves to another one meanwhile.
    const std::shared_ptr<CloudRecordJournal> journal = m_journal;
    setPhase(Phase::uploading, u"Recovering the saved cloud recording…"_s);
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after it.
    std::exception_ptr failure;
    try {
        CloudRecordTransfer transfer(journal, client());
        const CloudVoiceSnapshot snapshot = co_await transfer.submit();
        // Read after submit() so that the manifest published next reflects what the transfer wrote
        // to the journal.
        const CloudRecordManifest manifest = co_await journal->snapshot();
        if (!self) co_return;
        m_state.selectedManifest = manifest;
        publish();
        co_await present(snapshot, operation);
        if (!self) co_return;
        abandon(operation);
        // Presenting suspends, so another operation may have begun meanwhile. If cancel() took
        // over as B while this ran as A, A must not start a poll beside it.
        if (current(operation)) beginPolling();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        failOrAbandon(operation, failure);
    }
    // Reached after success and failure alike, so the history list is reloaded in both cases.
    co_await refreshHistory();
}

QCoro::Task<> CloudRecordModel::cancel() {
    // Uploading is not in this list: an upload under way can be cancelled, and startOperation()
    // below makes its later results stale.
    if (m_state.phase == Phase::capturing || m_state.phase == Phase::preparing || m_state.phase == Phase::working) co_return;
    if (!m_journal || m_context.isLocal() || !m_context.sessionConfirmed()) co_return;
    Self self(this);
    const Operation operation = startOperation();
    const std::shared_ptr<CloudRecordJournal> journal = m_journal;
    setPhase(Phase::working, u"Cancelling cloud processing…"_s);
    std::exception_ptr failure;
    try {
        CloudRecordTransfer transfer(journal, client());
        const CloudVoiceSnapshot snapshot = co_await transfer.cancel();
        if (!self) co_return;
        co_await present(snapshot, operation);
        if (!self) co_return;
        abandon(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // "pending" only when the journal holds the request, which the
        // next upload then sends instead of audio.
        bool recorded = false;
        try {
            recorded = (co_await journal->snapshot()).cancellationRequested;
        } catch (const std::exception&) {
            // An unreadable journal counts as no recorded request, so the message does not promise
            // a pending cancellation; the original failure is still shown.
            recorded = false;
        }
        if (!self) co_return;
        if (current(operation))
            setPhase(Phase::attention, (recorded ? u"Cancellation is pending. "_s : QString()) + sentence(failure));
        else
            abandon(operation);
    }
    co_await refreshHistory();
}

// ---- Resume and retry: the current operation goes on ------------------------------------------

QCoro::Task<> CloudRecordModel::resume() {
    // Needs a job marked resumable; retry() takes the opposite case, so for one snapshot at most
    // one of the two goes ahead.
    if (!canOpen() || !m_context.sessionConfirmed() || !m_journal || !m_state.snapshot || !m_state.snapshot->job
        || !m_state.snapshot->job->resumable)
        co_return;
    Self self(this);
    const Operation operation = m_generation;
    const std::shared_ptr<CloudRecordJournal> journal = m_journal;
    const QString sessionID = m_state.snapshot->session.id;
    // The generation seen in the snapshot goes to both the journal and the service, so both are
    // asked about the same state of the job.
    const qint64 expected = m_state.snapshot->job->admissionGeneration;
    setPhase(Phase::working, u"Authorizing the remaining audio…"_s);
    std::exception_ptr failure;
    try {
        // The action is written to the journal before the request is sent, and its operation ID
        // goes with the request. A failure in between therefore leaves an action that is not
        // marked complete.
        const CloudRecordAction action = co_await journal->prepareResume(expected);
        if (!self) co_return;
        const CloudVoiceClient voice = client();
        const CloudVoiceSession session = co_await voice.resume(sessionID, action.operationID, expected);
        // No test of self is needed up to the snapshot, as these calls use locals alone; the
        // journal is brought up to date even if the model has gone.
        co_await journal->completeAction(action.operationID);
        co_await journal->observe(session);
        const CloudVoiceSnapshot snapshot = co_await voice.snapshot(sessionID);
        if (!self) co_return;
        co_await present(snapshot, operation);
        if (!self) co_return;
        abandon(operation);
        if (current(operation)) beginPolling();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure) co_return;
    failOrAbandon(operation, failure);
}

QCoro::Task<> CloudRecordModel::retry() {
    if (!canOpen() || !m_context.sessionConfirmed() || !m_state.snapshot) co_return;
    // A snapshot without a job passes and may be retried.
    if (m_state.snapshot->job && m_state.snapshot->job->resumable) co_return;
    Self self(this);
    // The ID is read, not renewed, so an operation started during the awaits makes this one stale.
    const Operation operation = m_generation;
    const QString sessionID = m_state.snapshot->session.id;
    setPhase(Phase::working, u"Requesting a cloud retry…"_s);
    std::exception_ptr failure;
    try {
        const CloudVoiceClient voice = client();
        co_await voice.retry(sessionID);
        const CloudVoiceSnapshot snapshot = co_await voice.snapshot(sessionID);
        if (!self) co_return;
        co_await present(snapshot, operation);
        if (!self) co_return;
        abandon(operation);
        if (current(operation)) beginPolling();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure) co_return;
    failOrAbandon(operation, failure);
}

// ---- Change history, undo and the saved note ---------------------------------------------------

QCoro::Task<> CloudRecordModel::loadChanges(bool more) {
    if (!m_state.snapshot) co_return;
    Self self(this);
    const Operation operation = m_generation;
    // A second ID tells loads of the same operation apart: when two overlap, the page of the
    // earlier one is dropped on arrival.
    const Operation load = QUuid::createUuid();
    m_changesGeneration = load;
    const QString sessionID = m_state.snapshot->session.id;
    const std::optional<QString> cursor = more ? m_historyCursor : std::nullopt;
    std::exception_ptr failure;
    try {
        const CloudVoiceClient voice = client();
        CloudVoiceHistory page = co_await voice.history(sessionID, cursor);
        if (!self) co_return;
        if (!current(operation) || m_changesGeneration != load || !m_state.snapshot || m_state.snapshot->session.id != sessionID)
            co_return;
        // The old entries are cleared only once the first page is here, so the list does not go
        // blank during the request; further pages are appended.
        if (!more) m_state.history.clear();
        for (CloudVoiceHistory::Entry& entry : page.data) m_state.history.push_back(std::move(entry));
        m_historyCursor = page.nextCursor;
        m_state.hasMoreHistory = page.hasMore;
        m_state.historyMessage.clear();
        publish();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure) co_return;
    // Goes to the history's own message and leaves the phase alone, so a failed page does not
    // disturb the recording's state.
    if (current(operation)) {
        m_state.historyMessage = sentence(failure);
        publish();
    }
}

QCoro::Task<> CloudRecordModel::undo(CloudVoiceHistory::Entry entry) {
    // The entry is taken by value because the coroutine reads it after suspending, when the
    // history list it came from may have been replaced.
    if (!canOpen() || !m_context.sessionConfirmed() || !m_journal || !m_state.snapshot) co_return;
    if (entry.undo || entry.receipt.disposition != u"saved") co_return;
    Self self(this);
    const Operation operation = m_generation;
    const std::shared_ptr<CloudRecordJournal> journal = m_journal;
    const QString sessionID = m_state.snapshot->session.id;
    QSet<QString> noteIDs;
    for (const CloudVoiceChangeReceipt::Change& change : entry.receipt.changes) noteIDs.insert(change.noteID);
    try {
        // Asked before anything is journaled or sent; a refusal is shown as the reason and leaves
        // no action behind.
        m_context.guardCloudOrganizationEdits(noteIDs);
    } catch (const std::exception& refused) {
        setPhase(Phase::attention, sentence(refused));
        co_return;
    }
    setPhase(Phase::working, u"Undoing saved-note changes…"_s);
    std::exception_ptr failure;
    try {
        const CloudVoiceClient voice = client();
        const CloudRecordAction action = co_await journal->prepareUndo(entry.receipt.batchID);
        co_await voice.undo(sessionID, entry.receipt.batchID, action.operationID);
        // Completed before self is tested, so an undo the service accepted is not left open in the
        // journal when the model is gone.
        co_await journal->completeAction(action.operationID);
        if (!self) co_return;
        // The library is reloaded before the snapshot is presented, so the notes already show the
        // undone changes.
        co_await m_context.refresh();
        if (!self) co_return;
        const CloudVoiceSnapshot snapshot = co_await voice.snapshot(sessionID);
        if (!self) co_return;
        co_await present(snapshot, operation);
        if (!self) co_return;
        abandon(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure) co_return;
    failOrAbandon(operation, failure);
}

QCoro::Task<> CloudRecordModel::openSavedNote() {
    if (!canOpen() || !m_context.sessionConfirmed()) co_return;
    std::optional<QString> noteID;
    // The live state's note comes first; otherwise the first note of the record result is opened,
    // even if the result names several.
    if (m_state.live && m_state.live->noteID)
        noteID = m_state.live->noteID;
    else if (m_state.snapshot && m_state.snapshot->recordResult && !m_state.snapshot->recordResult->noteIDs.isEmpty())
        noteID = m_state.snapshot->recordResult->noteIDs.constFirst();
    if (!noteID) co_return;
    Self self(this);
    const Operation operation = m_generation;
    // A load already running (the saving's own, when the note is opened as
    // it is saved) lists the note: it is awaited, not sent again.
    if (!m_context.loading()) co_await m_context.refresh();
    // A refresh asked after this one replaces it before it lists anything:
    // the list is read once the library has finished loading.
    while (self && current(operation) && m_context.loading()) co_await m_context.loadingChange();
    // Waiting may also have ended because another operation took over, and then no note is opened.
    if (!self || !current(operation)) co_return;
    for (const LibraryNote& note : m_context.notes()) {
        if (note.id != *noteID) continue;
        m_context.showNote(note);
        co_return;
    }
    setStatus(u"The note is no longer in this library. Its original transcript is kept in this session."_s);
}

} // namespace vellora
