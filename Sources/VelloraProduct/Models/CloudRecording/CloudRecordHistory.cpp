/*
 * Loads the recordings list and follows an uploaded recording until its note is saved.
 * refreshHistory publishes the recordings on this computer first and then gathers the remote
 * sessions page by page. refresh reads one journal's session and passes the snapshot to present,
 * which derives the phase and sentence through presentation; runPolling repeats this while the
 * phase is processing. The list is guarded by m_historyGeneration and the selected recording by
 * m_generation, so reloading one does not make work on the other stale.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordErrors.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/DetachedWork.h"

#include <QSet>

namespace vellora {

using namespace Qt::StringLiterals;
using namespace cloudrecord;

namespace {

const QString needsAdmission = u"This recording still needs cloud admission. Its request can be retried safely."_s;
// Compared after a page is added: 1,000 sessions pass, 1,001 fail.
constexpr qsizetype maximumRemoteSessions = 1'000;

} // namespace

// ---- Recordings list ------------------------------------------------------------------

QCoro::Task<> CloudRecordModel::refreshHistory() {
    if (!m_context.signedIn()) co_return;
    Self self(this);
    loadPreferences();
    const Operation run = QUuid::createUuid();
    // The new ID makes an earlier run stale. That run stops at its next owns() check and leaves
    // the loading flag to this one.
    m_historyGeneration = run;
    m_state.loadingHistory = true;
    publish();
    auto owns = [self, run] { return self && self->m_historyGeneration == run; };
    // Captures the bare pointer, so owns() has to come first: it is false once the model is gone
    // or a newer run has begun.
    auto fail = [this, owns](std::exception_ptr error) {
        if (!owns()) return;
        m_state.historyMessage = sentence(error);
        m_state.loadingHistory = false;
        publish();
    };
    // Has no check of its own; callers test owns() before they use it.
    auto stopLocal = [this] {
        m_state.loadingHistory = false;
        publish();
    };

    std::optional<CloudVoiceClient> voice;
    std::exception_ptr failure;
    try {
        voice.emplace(client());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return fail(failure);
    // The listings run detached and may outlast the model, so they work on copies of the folder
    // and the identity.
    const QString root = m_root;
    const CloudVoiceIdentity identity = voice->identity();
    std::optional<std::vector<CloudRecordListing>> journals;
    std::optional<std::vector<CloudLiveRecordListing>> records;
    try {
        auto listJournals = [root, identity] { return CloudRecordJournal::list(root, identity); };
        journals = co_await detachedWork(QThread::InheritPriority, std::move(listJournals));
        auto listRecords = [root, identity] { return CloudLiveRecord::list(root, identity); };
        records = co_await detachedWork(QThread::InheritPriority, std::move(listRecords));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owns()) co_return;
    if (failure) co_return fail(failure);
    // The account may have become local while the folders were read; the lists just loaded are
    // then not shown.
    if (m_context.isLocal()) co_return stopLocal();
    m_state.localSessions = std::move(*journals);
    m_state.liveRecords = std::move(*records);
    publish();
    // An unconfirmed account still sees the recordings on this computer, but remote ones from an
    // earlier load are removed.
    if (!m_context.sessionConfirmed()) {
        m_state.remoteSessions.clear();
        m_state.historyMessage.clear();
        m_state.loadingHistory = false;
        publish();
        co_return;
    }

    // Collected apart from the state, so a failure on a later page leaves the previous remote list
    // whole and no partial list appears.
    std::vector<CloudVoiceSession> gathered;
    QSet<QString> followed;
    std::optional<QString> cursor;
    for (;;) {
        std::optional<CloudVoiceSessionPage> page;
        try {
            page = co_await voice->sessions(cursor);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!owns()) co_return;
        if (failure) co_return fail(failure);
        if (m_context.isLocal()) co_return stopLocal();
        for (CloudVoiceSession& session : page->sessions) gathered.push_back(std::move(session));
        if (qsizetype(gathered.size()) > maximumRemoteSessions)
            co_return fail(std::make_exception_ptr(CloudVoiceError(u"Cloud history exceeds its expected limit."_s)));
        // A page that announces more but brings no cursor ends the list normally, since there is
        // nothing to ask for next.
        if (!page->hasMore || !page->cursor) break;
        // Cursors A, B, A stop the loop at the third page. Without the set such a cycle would load
        // the same pages again until the size limit.
        if (followed.contains(*page->cursor))
            co_return fail(std::make_exception_ptr(CloudVoiceError(u"Cloud history repeated a page."_s)));
        followed.insert(*page->cursor);
        cursor = page->cursor;
    }
    m_state.remoteSessions = std::move(gathered);
    m_state.historyMessage.clear();
    m_state.loadingHistory = false;
    publish();
}

QCoro::Task<> CloudRecordModel::refreshHistoryConfirmingAccount() {
    Self self(this);
    if (m_context.accountUnconfirmed()) co_await m_context.restoreSession();
    if (self) co_await refreshHistory();
}

// Acts only while the status still shows the unconfirmed account message, so a sentence set by
// something else meanwhile is not overwritten. Without a session ID there is nothing to fetch, and
// the status asks for admission.
QCoro::Task<> CloudRecordModel::accountConfirmed() {
    if (!m_journal || m_state.status != VoiceContext::unconfirmedAccountMessage || !m_state.selectedManifest) co_return;
    if (m_state.selectedManifest->sessionID)
        co_await refresh(m_journal);
    else
        setStatus(needsAdmission);
}

// Holds its own pointer to the journal, so a change of selection during the request does not
// destroy it. The result of a stale request is dropped, error or not.
QCoro::Task<> CloudRecordModel::refresh(std::shared_ptr<CloudRecordJournal> journal) {
    Self self(this);
    const Operation operation = m_generation;
    std::exception_ptr failure;
    std::optional<CloudVoiceSnapshot> snapshot;
    try {
        CloudRecordTransfer transfer(journal, client());
        snapshot = co_await transfer.refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        if (current(operation)) setPhase(Phase::attention, sentence(failure));
        co_return;
    }
    co_await present(*snapshot, operation);
    if (self && current(operation)) beginPolling();
}

// ---- Presentation of a session's state ------------------------------------------------

std::pair<CloudRecordModel::Phase, QString> CloudRecordModel::presentation(const CloudVoiceSnapshot& snapshot) {
    // A record result outranks the session's state: it tells what became of the note, while the
    // state describes the processing before that.
    if (const auto& result = snapshot.recordResult) {
        if (result->notesSaved()) {
            if (snapshot.job && snapshot.job->billingState == u"reconciliation_required")
                return {Phase::saved, u"Note saved · Usage verification pending"_s};
            return {Phase::saved, u"Note saved"_s};
        }
        const QString& disposition = result->disposition;
        // Reached only when notesSaved() is false, so "saved" here stands for a note that was
        // saved and no longer counts as such.
        if (disposition == u"saved") return {Phase::attention, u"The saved note was undone. The original transcript is kept."_s};
        if (disposition == u"no_speech")
            return {Phase::attention, u"No speech was detected. Audio was kept; no empty note was created."_s};
        if (disposition == u"too_large")
            return {Phase::attention, u"The transcript exceeds the note size limit. Your transcript and audio were kept."_s};
        if (disposition == u"permission_changed")
            return {Phase::attention, u"Your account can no longer save this note. Your source was kept."_s};
        if (disposition == u"cancelled") return {Phase::cancelled, u"Recording cancelled. Its saved audio was kept."_s};
        return {Phase::attention, u"No note changes were made. Your source was kept."_s};
    }
    const QString& state = snapshot.session.state;
    // Attention and not processing, so beginPolling starts nothing; the recording waits for the
    // user to recover it.
    if (state == u"capturing") return {Phase::attention, u"Saved recording available · Recover to finish uploading"_s};
    if (state == u"queued") return {Phase::processing, u"Audio verified · Waiting for cloud transcription"_s};
    if (state == u"transcribing") return {Phase::processing, u"Transcribing in the cloud…"_s};
    if (state == u"transcribed") return {Phase::processing, u"Transcript ready · Saving your note…"_s};
    if (state == u"cancelled") return {Phase::cancelled, u"Recording cancelled. Its saved audio was kept."_s};
    if (state == u"reconciliation_required")
        return {Phase::attention, u"Cloud usage needs verification before processing can continue. Your audio was kept."_s};
    // A job in "retry_wait" keeps the phase processing, so polling goes on. Another state that
    // ends here stops it.
    const Phase phase = snapshot.job && snapshot.job->state == u"retry_wait" ? Phase::processing : Phase::attention;
    if (snapshot.job && snapshot.job->resumable)
        return {phase, u"The remaining audio needs your approval to continue with Pro credits."_s};
    return {phase, u"Cloud processing needs attention. Your audio was kept."_s};
}

// Shows a snapshot, reloads the library when a note has just appeared and loads the changes once
// there is a result. It is called by both refresh and the poll, so snapshots can arrive out of
// order.
QCoro::Task<> CloudRecordModel::present(CloudVoiceSnapshot snapshot, Operation operation) {
    if (!current(operation)) co_return;
    // With revision 7 on display, revision 6 of the same session is dropped, while another 7 is
    // presented again. Revisions of different sessions are not compared.
    if (m_state.snapshot && m_state.snapshot->session.id == snapshot.session.id
        && snapshot.session.revision < m_state.snapshot->session.revision)
        co_return;
    Self self(this);
    // Compared with the previous snapshot, so it must be worked out before the move below. Later
    // snapshots of the saved note do not reload the library again.
    const bool newlySaved =
        snapshot.recordResult && snapshot.recordResult->notesSaved()
        && !(m_state.snapshot && m_state.snapshot->recordResult && m_state.snapshot->recordResult->notesSaved());
    const bool hasResult = snapshot.recordResult.has_value();
    // 1,440,000 samples divided by 24,000 give 60 seconds. The larger value stays, so the time
    // does not drop while the service has counted fewer samples.
    m_state.seconds = std::max(m_state.seconds, double(snapshot.session.sourceSamples) / 24'000.0);
    const auto [phase, status] = presentation(snapshot);
    m_state.snapshot = std::move(snapshot);
    setPhase(phase, status);
    if (newlySaved) {
        co_await m_context.refresh();
        if (!self) co_return;
    }
    if (current(operation) && hasResult) co_await loadChanges(false);
}

// ---- Polling --------------------------------------------------------------------------

void CloudRecordModel::beginPolling() {
    // The old poll is cancelled first, so repeated calls leave one poll in charge.
    m_poll.cancel();
    m_poll = {};
    if (m_state.phase != Phase::processing) return;
    Self self(this);
    const Operation operation = m_generation;
    m_poll = TaskHandle::start([self, operation](std::stop_token stop) { return runPolling(self, operation, std::move(stop)); });
}

// Reaches the model through self alone and tests it after each wait, because the poll may outlive
// the model.
QCoro::Task<> CloudRecordModel::runPolling(Self self, Operation operation, std::stop_token stop) {
    if (!self) co_return;
    // Copied so that the wait does not need the model to exist.
    const Sleeper sleep = self->m_config.sleep;
    for (int passes = 0;;) {
        co_await sleep(pollInterval, stop);
        if (stop.stop_requested() || !self) co_return;
        // The phase or the journal may have changed during the sleep; a request for a recording no
        // longer shown is not sent.
        if (!self->current(operation) || self->m_state.phase != Phase::processing || !self->m_journal) co_return;
        std::exception_ptr failure;
        std::optional<CloudVoiceSnapshot> snapshot;
        try {
            CloudRecordTransfer transfer(self->m_journal, self->client());
            snapshot = co_await transfer.refresh();
        } catch (...) {
            failure = std::current_exception();
        }
        if (stop.stop_requested() || !self) co_return;
        if (failure) {
            if (self->current(operation)) self->setPhase(Phase::attention, sentence(failure));
            co_return;
        }
        co_await self->present(*snapshot, operation);
        if (!self || !self->current(operation) || self->m_state.phase != Phase::processing) co_return;
        // Polling ends after this many snapshots that are still processing. The phase stays as it
        // is, and the sentence tells the user to refresh.
        if (++passes == pollPasses) {
            self->setStatus(u"Cloud processing continues. Refresh to check for the saved note."_s);
            co_return;
        }
    }
}

} // namespace vellora
