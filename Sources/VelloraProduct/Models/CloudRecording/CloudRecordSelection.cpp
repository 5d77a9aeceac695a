/*
 * Opens one earlier cloud recording and shows it as the current selection, whether it is a live
 * record, a journal on this computer or a session of the service. Each select() enters the working
 * phase, takes an operation from resetSelection(), checks the account or asks the service, opens
 * the record through detachedWork(), and writes to the model only after checking that it still
 * exists and, for the opened record, that the operation is still current. A service session is
 * routed to the journal that already holds its ID where one is found; otherwise a journal is
 * attached to it. The two journal paths end in polling, the live one does not.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordErrors.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

namespace vellora {

using namespace Qt::StringLiterals;
using namespace cloudrecord;

namespace {

const QString otherAccount = u"This recording belongs to a different account."_s;
const QString needsAdmission = u"This recording still needs cloud admission. Its request can be retried safely."_s;

} // namespace

// The stale branch matters because the caller has already entered the working phase: without it a
// selection that failed after an account change would leave the model busy.
void CloudRecordModel::showSelectionFailure(const Operation& operation, const std::exception& error) {
    if (current(operation))
        setPhase(Phase::attention, sentence(error));
    else
        abandon(operation);
}

// ---- A live record ---------------------------------------------------------------------

QCoro::Task<> CloudRecordModel::select(CloudLiveRecordListing listing) {
    // A listing without a manifest names no identity or session to check, so it cannot be
    // selected.
    if (!canOpen() || !listing.manifest) co_return;
    Self self(this);
    const CloudLiveRecordManifest listed = *listing.manifest;
    // Entered before the first suspension, so isBusy() already holds while resetSelection() runs;
    // the status sentence stays as it was.
    setPhase(Phase::working, m_state.status);
    const Operation token = co_await resetSelection();
    if (!self) co_return;
    std::shared_ptr<CloudLiveRecord> record;
    std::optional<VoiceCloudClient> voice;
    try {
        voice.emplace(liveClient());
        // Checked before the record is opened, so a recording of another account is refused
        // without touching its folder.
        if (!(listed.identity == voice->identity())) throw CloudVoiceError(otherAccount);
        const QString root = m_root;
        const CloudVoiceIdentity identity = voice->identity();
        const QString localID = listing.id;
        // Captures copies and not the model, which may be destroyed while the opening runs.
        auto open = [root, identity, localID] {
            return std::shared_ptr<CloudLiveRecord>(CloudLiveRecord::open(root, identity, localID));
        };
        record = co_await detachedWork(QThread::InheritPriority, std::move(open));
    } catch (const std::exception& error) {
        // The failure may arrive after the model is gone, so self is tested before any member is
        // called.
        if (self) showSelectionFailure(token, error);
        co_return;
    }
    if (!self) co_return;
    if (!current(token)) co_return abandon(token);

    CloudLiveRecordManifest shown = listed;
    // Only a bill still marked closing is asked about again, and only with a confirmed session and
    // a session ID to ask for. If the service has not closed the session yet, the stored receipt
    // is shown unchanged.
    if (listed.receipt && listed.receipt->settlement == u"closing" && m_context.sessionConfirmed() && listed.sessionID) {
        try {
            const VoiceCloudSession service = co_await voice->snapshot(*listed.sessionID);
            if (service.isClosed()) {
                // Works on the manifest handed to it rather than on the listed copy, so it builds
                // on what the record holds at that moment. With 90 reported seconds stored and 120
                // billed by the service, the new receipt keeps 90 as reported and takes 120 as
                // billed; with no receipt stored, the reported figure is the record's
                // audioSeconds.
                std::function<void(CloudLiveRecordManifest&)> settle = [service](CloudLiveRecordManifest& m) {
                    CloudLiveRecordManifest::Receipt receipt;
                    receipt.reportedSeconds = m.receipt ? m.receipt->reportedSeconds : m.audioSeconds;
                    receipt.providerSeconds = m.receipt ? m.receipt->providerSeconds : std::nullopt;
                    receipt.billedSeconds = service.billedSeconds;
                    receipt.billedCredits = service.billedCredits;
                    receipt.settlement = service.settlement;
                    // This reply is not used as a source for the balance, so the new receipt
                    // carries none.
                    receipt.balanceAfter = std::nullopt;
                    receipt.closeReason = m.receipt ? m.receipt->closeReason : service.closeReason.value_or(u"user_stopped"_s);
                    m.receipt = receipt;
                };
                shown = co_await record->update(std::move(settle));
            }
        } catch (const std::exception&) {
            // The bill stays as stored; the next selection asks again.
            shown = listed;
        }
        if (!self) co_return;
    }
    // Last check before publishing. Nothing below suspends, so the record, its turns and the phase
    // change together and no other flow can come between them.
    if (!current(token)) co_return abandon(token);
    m_record = record;
    m_state.live = shown;
    m_state.seconds = shown.audioSeconds;
    m_work.voice().setMode(VoiceSessionMode::record);
    m_context.showSection(u"capture"_s);
    std::vector<Turn> turns;
    turns.reserve(shown.turns.size());
    for (const CloudLiveRecordManifest::Turn& turn : shown.turns)
        turns.push_back(Turn{turn.itemID, turn.text, true, turn.usageSeconds});
    m_state.liveTranscript.update(turns);
    // The order decides the sentence: a saved note wins over everything, and an unfinished record
    // counts as interrupted even when its transcript is empty. settlementSummary() takes no
    // argument and reads the model's state, so m_state.live has to be set before this point.
    if (shown.noteID) {
        QString status = u"Note saved"_s;
        if (const std::optional<QString> summary = settlementSummary()) status += u" · "_s + *summary;
        setPhase(Phase::saved, status);
    } else if (!shown.finished) {
        setPhase(Phase::attention, u"This recording was interrupted before it finished."_s);
    } else if (shown.transcript().isEmpty()) {
        setPhase(Phase::attention, u"No speech was transcribed."_s);
    } else {
        setPhase(Phase::attention, u"The transcript is kept on this computer; the note was not saved yet."_s);
    }
}

QCoro::Task<> CloudRecordModel::refreshSelected() {
    // Applies to journaled recordings only; with no journal held it returns without changing the
    // phase or status.
    if (!canOpen() || !m_context.sessionConfirmed() || !m_journal) co_return;
    co_await refresh(m_journal);
}

// ---- A journal on this computer ---------------------------------------------------------

QCoro::Task<> CloudRecordModel::select(CloudRecordListing listing) {
    if (!canOpen() || !listing.manifest) co_return;
    Self self(this);
    const CloudRecordManifest listed = *listing.manifest;
    // Choosing the recording already shown keeps its journal and operation and just refreshes it,
    // instead of resetting the selection and opening the journal again.
    if (m_state.selectedLocalID == listed.localID && m_journal) {
        m_context.showSection(u"capture"_s);
        co_await refreshSelected();
        co_return;
    }
    setPhase(Phase::working, m_state.status);
    const Operation operation = co_await resetSelection();
    if (!self) co_return;
    std::exception_ptr failure;
    std::optional<CloudVoiceClient> voice;
    std::shared_ptr<CloudRecordJournal> journal;
    std::optional<CloudRecordManifest> manifest;
    try {
        voice.emplace(client());
        if (!(listed.identity == voice->identity())) throw CloudVoiceError(otherAccount);
        const QString root = m_root;
        const CloudVoiceIdentity identity = voice->identity();
        const QString localID = listed.localID;
        auto open = [root, identity, localID] { return CloudRecordJournal::open(root, identity, localID); };
        journal = co_await detachedWork(QThread::InheritPriority, std::move(open));
        if (!self) co_return;
        if (!current(operation)) co_return abandon(operation);
        // Stored only after the check above, so a stale selection cannot replace the journal of a
        // newer one.
        m_journal = journal;
        manifest = co_await journal->snapshot();
    } catch (...) {
        // Carried out of the handler so that the single self check below covers success and
        // failure alike.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        failOrAbandon(operation, failure);
        co_return;
    }
    m_state.selectedManifest = manifest;
    m_state.selectedLocalID = listed.localID;
    m_state.seconds = listed.duration();
    m_work.voice().setMode(VoiceSessionMode::record);
    m_context.showSection(u"capture"_s);
    // Announces the stored manifest now, so the recording is visible while the service is still
    // being asked.
    publish();
    // Neither an unconfirmed account nor a journal without a session ID leads to a request here;
    // the recording is shown from disk with the reason in the status.
    if (m_context.accountUnconfirmed()) {
        setPhase(Phase::attention, VoiceContext::unconfirmedAccountMessage);
    } else if (!listed.sessionID) {
        setPhase(Phase::attention, needsAdmission);
    } else {
        std::optional<CloudVoiceSnapshot> snapshot;
        try {
            CloudRecordTransfer transfer(journal, *voice);
            snapshot = co_await transfer.refresh();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
            failOrAbandon(operation, failure);
            co_return;
        }
        co_await present(*snapshot, operation);
        if (!self) co_return;
        // present() shows nothing for a stale operation.
        abandon(operation);
    }
    // Failures have returned by now, so polling starts only for a journal that was opened and is
    // still the selection.
    if (current(operation)) beginPolling();
}

// ---- A session of the service -------------------------------------------------------------

QCoro::Task<> CloudRecordModel::select(CloudVoiceSession remote) {
    // Unlike the two local selections this one needs a confirmed session from the outset, since
    // its content comes from the service.
    if (!canOpen() || !m_context.sessionConfirmed()) co_return;
    Self self(this);
    if (m_state.snapshot && m_state.snapshot->session.id == remote.id && m_journal) {
        m_context.showSection(u"capture"_s);
        co_await refreshSelected();
        co_return;
    }
    // One journal per service session: the one on disk is opened, so that the
    // operation identifiers it logged stay those the service has seen.
    std::optional<CloudRecordListing> bound;
    for (const CloudRecordListing& listing : m_state.localSessions)
        if (listing.manifest && listing.manifest->sessionID == remote.id) {
            bound = listing;
            break;
        }
    // The list in memory may lack a journal that is on disk, for example before the lists were
    // loaded. Attaching without this second look could overlook the existing one.
    if (!bound) {
        try {
            const QString root = m_root;
            const CloudVoiceIdentity identity = client().identity();
            auto list = [root, identity] { return CloudRecordJournal::list(root, identity); };
            const std::vector<CloudRecordListing> onDisk = co_await detachedWork(QThread::InheritPriority, std::move(list));
            for (const CloudRecordListing& listing : onDisk)
                if (listing.manifest && listing.manifest->sessionID == remote.id) {
                    bound = listing;
                    break;
                }
        } catch (const std::exception&) {
            // Not listed: the selection below reports what fails.
        }
        if (!self) co_return;
        // The phase was not set to working during the disk listing, so another command may have
        // started meanwhile; the gate is asked again.
        if (!canOpen()) co_return;
    }
    if (bound) {
        // The journal selection tests canOpen() itself and enters the working phase on its own, so
        // the phase is left alone up to here.
        co_await select(*bound);
        co_return;
    }
    setPhase(Phase::working, m_state.status);
    const Operation operation = co_await resetSelection();
    if (!self) co_return;
    std::exception_ptr failure;
    std::optional<CloudVoiceSnapshot> snapshot;
    std::shared_ptr<CloudRecordJournal> journal;
    std::optional<CloudRecordManifest> manifest;
    try {
        const CloudVoiceClient voice = client();
        // Read before the journal is attached, so the journal is bound to the session as the
        // service reports it now and not to the listed row, which may be older.
        snapshot = co_await voice.snapshot(remote.id);
        const QString root = m_root;
        const CloudVoiceIdentity identity = voice.identity();
        const CloudVoiceSession session = snapshot->session;
        auto attach = [root, identity, session] { return CloudRecordJournal::attach(root, identity, session); };
        journal = co_await detachedWork(QThread::InheritPriority, std::move(attach));
        if (!self) co_return;
        if (!current(operation)) co_return abandon(operation);
        m_journal = journal;
        manifest = co_await journal->snapshot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        failOrAbandon(operation, failure);
        co_return;
    }
    m_state.selectedManifest = manifest;
    // The service's session carries no local ID here, so it comes from the attached journal; a
    // later select() of that journal's listing then recognises it as already shown.
    m_state.selectedLocalID = journal->localID();
    m_work.voice().setMode(VoiceSessionMode::record);
    m_context.showSection(u"capture"_s);
    publish();
    co_await present(*snapshot, operation);
    if (!self) co_return;
    abandon(operation);
    // The operation may have gone stale while present() was suspended; polling must not begin for
    // a selection that has been replaced.
    if (current(operation)) beginPolling();
}

} // namespace vellora
