/*
 * Ends a live recording and turns its transcript into a note. finishLive stops the session, writes
 * the collected turns and the first bill into the record's manifest, passes the record to
 * saveLiveNote and, while the bill is still open, hands over to settleLive. retrySaveNote enters
 * the same save path later, from the manifest alone. The manifest update is tried before the note
 * request, so the words can reach the disk without the service. Self and the operation are checked
 * again after waiting, because the model can be destroyed, reset or signed out while a task is
 * suspended.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordErrors.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/RecordingTitle.h"
#include "VelloraSupport/Utf8.h"

#include "NotesLib/NoteInput.h"
#include "NotesLib/NotesAPIError.h"
#include "NotesLib/NotesClient.h"

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString noSpeech = u"No speech was transcribed; no empty note was created."_s;
const QString saveFailed =
    u"The transcript is kept on this computer; the note could not be saved. Retry when you are back online."_s;
const QString serviceFailed =
    u"The transcript is kept on this computer; the service had a problem saving the note. Retry in a moment."_s;
const QString unlinked = u"The note was saved in your cloud library, but this computer could not update the recording. "_s;

// A service that answered with its own failure is not a lost connection.
const QString& saveFailureSentence(const std::exception_ptr& failure) {
    // The type inside an exception_ptr can be examined only by throwing it again.
    try {
        std::rethrow_exception(failure);
    } catch (const notes::NotesAPIError& error) {
        // Status 503 gives serviceFailed. Status 404 falls out of this handler and, like an
        // exception of another type, ends at saveFailed.
        if (error.status() >= 500) return serviceFailed;
    } catch (...) {}
    return saveFailed;
}

template <typename T>
QVariant nullable(const std::optional<T>& value) {
    // An empty optional becomes an invalid QVariant, so the evidence keeps its key and an unknown
    // figure is not mistaken for a real 0.
    return value ? QVariant::fromValue(*value) : QVariant();
}

using Change = std::function<void(CloudLiveRecordManifest&)>;

// The one manifest update of a finishing: the completed turns, the length,
// the interruption and, with a close receipt, the first bill.
Change finishingChange(std::vector<CloudLiveRecordManifest::Turn> turns, double measured, std::optional<QString> interruption,
                       std::optional<double> providerSeconds, QString reason, std::optional<VoiceCloudCloseReceipt> closed) {
    // The change is run inside the record's update, so it holds copies and does not depend on the
    // frame that built it.
    return [turns, measured, interruption, providerSeconds, reason, closed](CloudLiveRecordManifest& m) {
        m.turns = turns;
        m.audioSeconds = measured;
        m.finished = true;
        m.interruption = interruption;
        // Without a close receipt the manifest still counts as finished, and whatever receipt it
        // already had stays.
        if (!closed) return;
        CloudLiveRecordManifest::Receipt written;
        // The length measured by this computer and the provider's own figure are kept side by
        // side; neither replaces the other.
        written.reportedSeconds = measured;
        written.providerSeconds = providerSeconds;
        written.billedSeconds = closed->session.billedSeconds;
        written.billedCredits = closed->session.billedCredits;
        // A session that is not closed yet is written as "closing", whatever its settlement field
        // says. settlementText then shows the amounts as a lower bound until settleLive replaces
        // this receipt.
        written.settlement = closed->session.isClosed() ? closed->session.settlement : std::optional(u"closing"_s);
        written.balanceAfter = closed->balanceAfter;
        written.closeReason = reason;
        m.receipt = written;
    };
}

} // namespace

// Reads the bill from the current state, so settleLive can call it again with the same notices and
// get the final amount. The notices are joined with single spaces and must bring their own
// punctuation.
QString CloudRecordModel::savedSentence(const QStringList& notices) const {
    QString first = u"Note saved"_s;
    if (const std::optional<QString> summary = settlementSummary()) first += u" · "_s + *summary;
    QStringList parts{first};
    parts += notices;
    return parts.join(u' ');
}

// Needs both a live session and a record, otherwise nothing happens. The reason steers the end:
// "cancelled" makes no note and "expired" adds a notice. The failure argument is the fallback text
// for an interruption the session does not explain itself.
QCoro::Task<> CloudRecordModel::finishLive(Operation operation, QString reason, std::optional<QString> failure) {
    if (!m_liveSession || !m_record) co_return;
    Self self(this);
    // Local owners keep the session and the record alive through the waits below, even when a
    // reset drops the members.
    const std::shared_ptr<CloudTranscriptionSession> session = m_liveSession;
    const std::shared_ptr<CloudLiveRecord> record = m_record;
    m_clockTask.cancel();
    m_clockTask = {};
    m_state.expiryWarning.reset();
    double measured = 0;
    // A start at 12:00:00.000 and an end at 12:01:05.500 give 65.5 seconds. A session that never
    // started gives 0, and so does a clock that was set back meanwhile.
    if (const auto& startedAt = session->startedAt()) measured = std::max(0.0, double(startedAt->msecsTo(now())) / 1000.0);
    // The displayed time may already be ahead of the measured one; it must not jump backwards.
    m_state.seconds = std::max(m_state.seconds, measured);
    setStatus(u"Finishing the last words…"_s);

    CloudTranscriptionSession::StopOutcome outcome = co_await session->stop(measured, reason);
    std::optional<VoiceCloudCloseReceipt> receipt = outcome.receipt;

    // The turns exist nowhere else: the manifest gets them whatever happens
    // to the model meanwhile.
    std::vector<CloudLiveRecordManifest::Turn> turns;
    for (const Turn& turn : session->completedTurns()) turns.push_back({turn.itemID, turn.text, turn.usageSeconds});
    // The session's own reason for a lost connection wins over the one passed in by the caller.
    const std::optional<QString> interruption = session->lostReason() ? session->lostReason() : failure;
    const std::optional<double> providerSeconds = session->providerSeconds();
    // Used when the operation went stale during a wait: the manifest is still written, but the
    // result is not presented. It captures by reference, which holds because this frame awaits it
    // to its end, and so a balance added to the receipt below is written too.
    auto finishStale = [&]() -> QCoro::Task<> {
        try {
            Change change = finishingChange(turns, measured, interruption, providerSeconds, reason, receipt);
            co_await record->update(std::move(change));
        } catch (const std::exception& error) {
            if (self) m_log.error("Cloud Record could not save its manifest: ", ErrorValue(error, false));
        }
        if (self) abandon(operation);
    };
    if (!self) co_return;
    if (!current(operation)) {
        co_await finishStale();
        co_return;
    }
    // The balance is fetched now only for a closed bill. An open one can still change, and
    // settleLive fetches the balance after it is settled.
    if (receipt && receipt->session.isClosed()) {
        const std::optional<BillingStatus> billing = co_await m_context.reloadBilling();
        if (!self) co_return;
        if (billing) {
            // Stored in the receipt so that the manifest and the displayed balance get the same
            // number.
            receipt->balanceAfter = billing->credits.balance;
            if (!current(operation)) {
                co_await finishStale();
                co_return;
            }
        }
    }
    // Without a receipt there is no bill to wait for, so settling is false then too.
    m_state.settling = receipt && !receipt->session.isClosed();
    m_state.liveTranscript.update(session->turns());
    publish();

    bool manifestWritten = false;
    try {
        Change change = finishingChange(turns, measured, interruption, providerSeconds, reason, receipt);
        const CloudLiveRecordManifest written = co_await record->update(std::move(change));
        // Set only once the update has returned. A failed write does not end the finishing: the
        // note is then made from the turns in memory.
        manifestWritten = true;
        if (self) m_state.live = written;
    } catch (const std::exception& error) {
        if (self) m_log.error("Cloud Record could not save its manifest: ", ErrorValue(error, false));
    }
    if (!self) co_return;
    if (receipt && receipt->balanceAfter) m_state.balance = receipt->balanceAfter;
    emitEvidence(u"transcription-session-closed"_s,
                 {{u"sessionId"_s, session->session() ? session->session()->id : QString()},
                  {u"reason"_s, reason},
                  {u"reportedSeconds"_s, measured},
                  {u"providerSeconds"_s, nullable(providerSeconds)},
                  {u"billedSeconds"_s, receipt ? nullable(receipt->session.billedSeconds) : QVariant()},
                  {u"billedCredits"_s, receipt ? nullable(receipt->session.billedCredits) : QVariant()},
                  {u"settlement"_s, receipt ? nullable(receipt->session.settlement) : QVariant()},
                  {u"balanceAfter"_s, receipt ? nullable(receipt->balanceAfter) : QVariant()},
                  {u"completedTurns"_s, qint64(turns.size())}});
    // From here runningSession() and provisional() report nothing. The local pointer still serves
    // settleLive.
    m_liveSession.reset();
    publish();

    QStringList notices;
    if (outcome.failure) notices.push_back(*outcome.failure);
    // timerText reads the seconds raised above, so the sentence names the point where the
    // transcript stops.
    if (interruption) notices.push_back(*interruption + u" Words after "_s + timerText() + u" were not transcribed."_s);
    if (reason == u"expired") notices.push_back(u"The cloud transcription reached its time limit."_s);

    bool saving = false;
    // Words already transcribed do not become a note after a cancel, though the manifest update
    // above includes them.
    if (reason == u"cancelled") {
        setPhase(Phase::cancelled, u"Recording cancelled."_s);
    } else if (!turns.empty()) {
        saving = true;
        // Without the finishing manifest on disk the note is made from the
        // turns just collected, under the same title, body and key.
        std::optional<std::vector<CloudLiveRecordManifest::Turn>> unsaved;
        if (!manifestWritten) unsaved = turns;
        // The history refresh is handed on: saveLiveNote does it when the bill is closed,
        // settleLive when it is not, which spares a second load of the list.
        co_await saveLiveNote(record, operation, notices, !m_state.settling, unsaved);
        if (!self) co_return;
    } else {
        QStringList parts{noSpeech};
        parts += notices;
        setPhase(Phase::attention, parts.join(u' '));
    }
    if (m_state.settling)
        co_await settleLive(session, record, operation, notices);
    else if (!saving)
        co_await refreshHistory();
}

// Creates the note and then links it to the record; the two steps can fail separately. Turns
// passed in replace those of the manifest in this local copy only, for the case that the finishing
// update did not reach the disk.
QCoro::Task<> CloudRecordModel::saveLiveNote(std::shared_ptr<CloudLiveRecord> record, Operation operation, QStringList notices,
                                             bool refreshingHistory,
                                             std::optional<std::vector<CloudLiveRecordManifest::Turn>> turns) {
    Self self(this);
    std::optional<CloudLiveRecordManifest> manifest;
    try {
        manifest = co_await record->snapshot();
    } catch (const std::exception&) {
        // The wait cannot stand inside a handler, so errors in this file are noted there and dealt
        // with after the try block.
        manifest.reset();
    }
    if (!self) co_return;
    if (!manifest) {
        setPhase(Phase::attention, u"The saved recording could not be read."_s);
        co_return;
    }
    if (turns) manifest->turns = *turns;
    const QString body = manifest->transcript();
    if (body.isEmpty()) {
        setPhase(Phase::attention, noSpeech);
        co_return;
    }
    setStatus(u"Saving note…"_s);
    const QString title = recordingTitle(body);
    std::exception_ptr failure;
    std::optional<notes::Note> note;
    std::optional<CloudLiveRecordManifest> linked;
    try {
        const notes::NotesClient client = m_context.service().notes();
        const notes::NoteInput input(std::nullopt, title, body, std::nullopt, std::nullopt, std::nullopt);
        // The record's local ID is the key for the first attempt and for a retry alike, so both
        // present themselves to the service as the same creation.
        const std::optional<QString> key = manifest->localID;
        // A default stop_token has no stop source behind it, so this request cannot be cancelled
        // through it.
        const std::stop_token unstoppable;
        note = co_await client.create(input, key, unstoppable);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        if (!current(operation)) co_return abandon(operation);
        try {
            // The link keeps the title returned with the note, which need not be the one sent.
            const QString id = note->id;
            const QString stored = note->title;
            Change link = [id, stored](CloudLiveRecordManifest& m) {
                m.noteID = id;
                m.noteTitle = stored;
            };
            linked = co_await record->update(std::move(link));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
    }
    // Both failures meet here, and note tells them apart: empty means the creation failed, set
    // means that only the link could not be written.
    if (failure) {
        if (!current(operation)) co_return abandon(operation);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            m_log.error("Cloud Record note save failed: ", ErrorValue(error, false));
        } catch (...) {}
        if (!note) {
            // noteID stays unset in this case, which is what retrySaveNote requires.
            setPhase(Phase::attention, saveFailureSentence(failure));
            if (refreshingHistory) co_await refreshHistory();
            co_return;
        }
        // The note exists but this computer could not link it (a full disk,
        // say): the words are in the library, and a retry would find no
        // finished record to save again.
        QString reason = cloudrecord::sentence(failure);
        // A reason such as "Disk full" becomes "Disk full." so that the message ends as a
        // sentence.
        if (!reason.endsWith(u'.')) reason += u'.';
        setPhase(Phase::attention, unlinked + reason);
        // m_context is held by reference, so its object could be destroyed during the wait. The
        // QPointer turns null then and is tested before the next use.
        QPointer<QObject> notesModel(m_context.object());
        co_await m_context.refresh();
        if (!self || !notesModel) co_return;
        if (refreshingHistory) co_await refreshHistory();
        co_return;
    }
    // Goes in before savedSentence below, which takes the bill from the state.
    m_state.live = linked;
    QPointer<QObject> notesModel(m_context.object());
    // The library load starts before the saved phase shows, so that opening
    // the saved note (the compact window does at once) waits for this load
    // instead of reading the library a second time.
    QCoro::Task<> refreshing = m_context.refresh();
    setPhase(Phase::saved, savedSentence(notices));
    // The log gets a hash of the note's ID and two counts, none of the words.
    m_log.notice("Cloud Record saved a note: note=", Hashed(note->id), " characters=", Public(qint64(utf8::graphemeCount(body))),
                 " turns=", Public(qint64(manifest->turns.size())));
    Q_EMIT recordingSaved();
    co_await std::move(refreshing);
    if (!self || !notesModel) co_return;
    if (refreshingHistory) co_await refreshHistory();
}

// Runs for a finished record that has no note yet; otherwise it returns without a message.
QCoro::Task<> CloudRecordModel::retrySaveNote() {
    if (!canOpen() || !m_context.sessionConfirmed() || !m_record || !m_state.live || m_state.live->noteID
        || !m_state.live->finished)
        co_return;
    setPhase(Phase::working, m_state.status);
    const std::shared_ptr<CloudLiveRecord> record = m_record;
    // Takes the present generation instead of a new one, so a reset during the save makes this
    // retry stale as well.
    const Operation operation = m_generation;
    const QStringList noNotices;
    // Empty means that the words come from the manifest on disk.
    const std::optional<std::vector<CloudLiveRecordManifest::Turn>> fromManifest;
    co_await saveLiveNote(record, operation, noNotices, true, fromManifest);
}

// Waits for the final bill and replaces the first receipt with it. The manifest is written even if
// the operation has gone stale, because the bill belongs to the record; currency is checked only
// before the displayed state changes.
QCoro::Task<> CloudRecordModel::settleLive(std::shared_ptr<CloudTranscriptionSession> session,
                                           std::shared_ptr<CloudLiveRecord> record, Operation operation, QStringList notices) {
    Self self(this);
    const std::optional<VoiceCloudCloseReceipt> settled = co_await session->settle();
    if (!self) co_return;
    std::optional<CloudLiveRecordManifest> manifest;
    std::optional<qint64> balanceAfter;
    // Without a settled receipt the manifest is left alone. Its bill still reads "closing", and
    // once settling is false the text says that the amount is not final.
    if (settled) {
        const std::optional<BillingStatus> billing = co_await m_context.reloadBilling();
        if (!self) co_return;
        if (billing) balanceAfter = billing->credits.balance;
        const VoiceCloudSession closed = settled->session;
        const std::optional<double> providerSeconds = session->providerSeconds();
        try {
            Change settle = [closed, balanceAfter, providerSeconds](CloudLiveRecordManifest& m) {
                CloudLiveRecordManifest::Receipt receipt;
                // The measured length and the close reason of the first receipt are carried over.
                // Without one, the manifest's length and the service's reason are used, and
                // "user_stopped" if that is missing too.
                receipt.reportedSeconds = m.receipt ? m.receipt->reportedSeconds : m.audioSeconds;
                receipt.providerSeconds = providerSeconds;
                receipt.billedSeconds = closed.billedSeconds;
                receipt.billedCredits = closed.billedCredits;
                receipt.settlement = closed.settlement;
                receipt.balanceAfter = balanceAfter;
                receipt.closeReason = m.receipt ? m.receipt->closeReason : closed.closeReason.value_or(u"user_stopped"_s);
                m.receipt = receipt;
            };
            manifest = co_await record->update(std::move(settle));
        } catch (const std::exception&) {
            // A failed write leaves the previous manifest on display; the evidence is still sent
            // and the new balance still shown.
            manifest.reset();
        }
        if (!self) co_return;
        emitEvidence(u"transcription-session-settled"_s, {{u"sessionId"_s, closed.id},
                                                          {u"billedSeconds"_s, nullable(closed.billedSeconds)},
                                                          {u"billedCredits"_s, nullable(closed.billedCredits)},
                                                          {u"settlement"_s, nullable(closed.settlement)},
                                                          {u"hangup"_s, nullable(closed.hangup)},
                                                          {u"balanceAfter"_s, nullable(balanceAfter)}});
    }
    if (!current(operation)) co_return;
    m_state.settling = false;
    if (manifest) m_state.live = manifest;
    if (settled && balanceAfter) m_state.balance = balanceAfter;
    // Only a saved recording gets its sentence rebuilt with the final bill. A message about a
    // failed save must stay visible.
    if (m_state.phase == Phase::saved) m_state.status = savedSentence(notices);
    publish();
    co_await refreshHistory();
}

} // namespace vellora
