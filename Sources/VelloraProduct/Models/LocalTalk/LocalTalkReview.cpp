// The operations on a saved conversation: recovery of its source, a skipped
// transcript and the approval of a reviewed job.
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkRecovery.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Error.h"

#include <QPointer>
#include <algorithm>

namespace vellora {

// Phase, working flag and status are set before the first suspension. recoverShownSource turns
// each std::exception into the failed phase itself, so the lines after the await run for a failed
// recovery too and lower the working flag.
QCoro::Task<> LocalTalkCoordinator::recoverSavedSource() {
    if (hasActiveWork() || m_work.voice().isRecordingBusy() || !m_context.isLocal() || m_context.libraryWorkRuns() || !m_session)
        co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    m_phase = Phase::stopping;
    m_working = true;
    m_status = QStringLiteral("Verifying saved conversation\u2026");
    announce();
    QCoro::Task<> recovering = recoverShownSource();
    co_await std::move(recovering);
    // The coordinator may be destroyed while the recovery is suspended; from then on no member may
    // be touched, which is why a check like this follows the awaits.
    if (!self) co_return;
    m_working = false;
    announce();
    co_await m_work.voice().refreshHistory();
}

// Steps 3 to 10 of a recovery; every failure ends as `failed` with its sentence.
QCoro::Task<> LocalTalkCoordinator::recoverShownSource() {
    const QPointer<LocalTalkCoordinator> self(this);
    // The lease lives in the coroutine's frame, so an early return because the coordinator is gone
    // gives the ownership up as well, through the lease's destructor.
    LocalTalkRecovery::Lease lease;
    try {
        QCoro::Task<LocalTalkRecovery::Lease> preparing = m_prepareRecovery(store(), m_session->id);
        lease = co_await std::move(preparing);
    } catch (const std::exception& error) {
        if (!self) co_return;
        m_phase = Phase::failed;
        m_status = sentenceOf(error);
        announce();
        co_return;
    }
    if (!self) co_return;
    try {
        co_await refresh();
        if (!self) co_return;
        // The queue is filled with the lease's waiting turns only after the refresh, and before
        // kickPump starts the work on it.
        m_pendingASR = lease->turnIDs();
        m_speechActive = false;
        m_needsOrganization = m_worker != nullptr;
        m_refreshFailedOrganization = true;
        kickPump();
        // The recovery waits for the pump to end, because the verdict below is about turns that
        // the pump may still be working on. If kickPump left no task there is nothing to wait for.
        if (m_pumpTask) {
            const TaskHandle& pumping = *m_pumpTask;
            QCoro::Task<> ended = pumping.finished();
            co_await std::move(ended);
            if (!self) co_return;
        }
        co_await refresh();
    } catch (const std::exception& error) {
        // Released before the check of self, so that the audio is freed at once even when the
        // coordinator no longer exists.
        lease->release();
        if (!self) co_return;
        m_phase = Phase::failed;
        m_status = sentenceOf(error);
        announce();
        co_return;
    }
    // One turn in any state other than finalized makes the recovery end as failed. For example,
    // two finalized turns and one cancelled turn give failed. An empty turn list satisfies all_of
    // and ends as paused.
    const bool final = std::all_of(m_turns.begin(), m_turns.end(),
                                   [](const VoiceTalkTurn& turn) { return turn.state == VoiceTalkTurnState::finalized; });
    m_phase = final ? Phase::paused : Phase::failed;
    m_status = final ? QStringLiteral("Conversation recovered \u00B7 Microphone off")
                     : QStringLiteral("Some saved audio still needs transcription. Its source is kept.");
    announce();
    // The ownership is held until the phase and status are settled, so no other holder gets the
    // session's audio while this recovery is still deciding.
    lease->release();
}

// Cancels one user-audio turn that is not finalized, keeping its recording. Everything that can
// throw runs inside the try, so a wrong session, a refused ownership or a failed change all end as
// a status sentence.
QCoro::Task<> LocalTalkCoordinator::skipTranscript(VoiceTalkTurn turn) {
    if (hasActiveWork() || !m_context.isLocal() || turn.kind != VoiceTalkTurnKind::userAudio
        || turn.state == VoiceTalkTurnState::finalized)
        co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    std::shared_ptr<CaptureRecoveryLease> ownership;
    std::optional<QString> failure;
    try {
        if (!m_session || turn.sessionID != m_session->id) throw VoiceTalkError::missing();
        const QString folder = sourceDirectory(m_session->id, std::nullopt);
        // Ownership comes before the change of the turn: if it cannot be acquired, the turn is
        // left as it was.
        ownership = CaptureAudioJournal::acquireSessionOwnership(folder);
        QCoro::Task<VoiceTalkTurn> skipping =
            changeTurn(turn.id, VoiceTalkTurnChange::cancel(QStringLiteral("Transcript skipped by user; raw audio kept")));
        co_await std::move(skipping);
        // The turn is already changed at this point; a vanished coordinator only loses the
        // refresh.
        if (self) co_await refresh();
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // Shared exit for two cases. ownership is null when the failure came before or during its
    // acquisition. If self is still alive here, failure must hold a value, so it can be
    // dereferenced.
    if (!self || failure) {
        if (ownership) ownership->release();
        if (self) setStatus(*failure);
        co_return;
    }
    setStatus(QStringLiteral("Audio kept without a transcript. Recover saved source before resuming."));
    ownership->release();
}

// Runs the worker's approval, then brings the conversation, the voice context and the organization
// history up to date in that order. Without a worker the approval is passed over and only the
// refreshes run. A failure in the approval or the first refresh stops the rest.
QCoro::Task<> LocalTalkCoordinator::approve(VoiceOrganizationJob job) {
    if (!m_context.isLocal() || hasActiveWork()) co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    try {
        if (m_worker) {
            QCoro::Task<VoiceOrganizationJob> approving = m_worker->approve(job.request.jobID);
            co_await std::move(approving);
            if (!self) co_return;
        }
        co_await refresh();
    } catch (const std::exception& error) {
        if (self) setStatus(sentenceOf(error));
        co_return;
    }
    if (!self) co_return;
    co_await m_context.refresh();
    if (!self) co_return;
    m_work.organization().refreshHistory(false);
}

} // namespace vellora
