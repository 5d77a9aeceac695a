// The finish of a stop: winds the running conversation down, records how
// much of its audio is committed (closing the epoch only after a clean stop),
// lets the pump work off what is left and leaves one status and one log line.
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkEventStream.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Models/Recording/ProductAuthored.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceTalkEpochChange.h"
#include "VelloraSupport/Error.h"

#include <QMetaEnum>
#include <algorithm>

namespace vellora {

namespace {

// Starts with a space because finalStatus appends it directly to a problem's sentence.
const QString recoveryHint = QStringLiteral(" Saved source needs recovery; the microphone is off.");

} // namespace

// Failures of the source and of the epoch are kept in `problem` instead of ending the finish, so
// the pump, the worker and the ownership are still wound down. A later failure replaces an earlier
// one: a delivery failure displaces a stop error, and a closing failure displaces both.
QCoro::Task<> LocalTalkCoordinator::finishStop() {
    std::optional<QString> problem;

    // 1. The audio source.
    if (const std::shared_ptr<TalkAudioSession> audio = m_audio) {
        try {
            co_await audio->stop();
        } catch (const std::exception& error) {
            problem = sentenceOf(error);
            setStatus(*problem);
        }
    }

    // 2. The event stream and its consumer.
    if (const std::shared_ptr<LocalTalkEventStream> events = m_events) events->finish();
    // The stream hands out what is still queued before it reports its end, so this wait lets the
    // consumer take the last events before the epoch's audio is measured.
    if (m_eventTask) {
        const TaskHandle& consumer = *m_eventTask;
        QCoro::Task<> ended = consumer.finished();
        co_await std::move(ended);
    }
    m_eventTask.reset();
    m_events.reset();
    m_speechActive = false;

    // 3. and 4. The first delivery failure; the interruption as it stands now.
    if (std::optional<QString> failure = m_deliveryLatch->firstFailure()) problem = std::move(failure);
    // A copy, because the member is read again after later waits: an interruption noted while the
    // finish is suspended still turns the phase to failed.
    const bool interruptedAtStart = m_stopWasInterrupted;
    // Kept apart from `problem`, which closeEpoch's own failure may set later. A problem known by
    // now still lets the audio be recorded, but the epoch is not ended.
    const bool problemBeforeEpoch = problem.has_value();

    // 5. The epoch.
    if (m_session && m_epoch) {
        QCoro::Task<std::optional<QString>> closing = closeEpoch(interruptedAtStart, problemBeforeEpoch);
        if (std::optional<QString> failure = co_await std::move(closing)) problem = std::move(failure);
    }

    // 6. to 9. The source, the pump, the worker, the ownership.
    m_audio.reset();
    m_epoch.reset();
    // The phase must still be `stopping` here, since the pump works only while listening or
    // stopping. That is why the final phase is set after the pump's task has ended.
    kickPump();
    if (m_pumpTask) {
        const TaskHandle& pumping = *m_pumpTask;
        QCoro::Task<> ended = pumping.finished();
        co_await std::move(ended);
    }
    if (const std::shared_ptr<LocalOrganizationWorker> worker = m_worker) {
        QCoro::Task<> interrupting = worker->interrupt();
        co_await std::move(interrupting);
    }
    // Released only after the pump and the worker are done, so the ownership covers all work on
    // the conversation's source.
    if (m_sessionLease) {
        m_sessionLease->release();
        m_sessionLease.reset();
    }

    // 10. to 13. Phase, readings, the shown conversation and the history.
    const bool failed = interruptedAtStart || problemBeforeEpoch || m_stopWasInterrupted || problem.has_value();
    m_phase = failed ? Phase::failed : Phase::paused;
    m_level = 0;
    m_speaking = false;
    m_changingMute = false;
    // One announcement for the four fields set above, so a view never reads the new phase with an
    // old level.
    announce();
    try {
        co_await refresh();
    } catch (const std::exception&) {
        // The conversation shown before feeds the final status.
    }
    co_await m_work.voice().refreshHistory();

    // 14. and 15.
    setStatus(finalStatus(problem, interruptedAtStart));
    // The counts overlap, as one goes by state and two by kind: two finalized user-audio turns and
    // one unfinished assistant turn log finalized=2, userAudio=2, assistant=1.
    const auto finalized = std::count_if(m_turns.begin(), m_turns.end(),
                                         [](const VoiceTalkTurn& turn) { return turn.state == VoiceTalkTurnState::finalized; });
    const auto userAudio = std::count_if(m_turns.begin(), m_turns.end(),
                                         [](const VoiceTalkTurn& turn) { return turn.kind == VoiceTalkTurnKind::userAudio; });
    const auto assistant = std::count_if(m_turns.begin(), m_turns.end(),
                                         [](const VoiceTalkTurn& turn) { return turn.kind == VoiceTalkTurnKind::assistant; });
    const bool cleanFinish = !problem && !interruptedAtStart;
    const QString phaseName = QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(static_cast<int>(m_phase)));
    m_log.notice("Talk stopped: phase=", Public(phaseName), " turns=", Public(static_cast<qint64>(m_turns.size())),
                 " finalized=", Public(static_cast<qint64>(finalized)), " userAudio=", Public(static_cast<qint64>(userAudio)),
                 " assistant=", Public(static_cast<qint64>(assistant)), " jobs=", Public(static_cast<qint64>(m_jobs.size())),
                 " cleanFinish=", Public(cleanFinish));
}

// One attempt whose first failure ends it; returns that failure's sentence.
QCoro::Task<std::optional<QString>> LocalTalkCoordinator::closeEpoch(bool interruptedAtStart, bool hadProblem) {
    // Needs a session and an epoch, which finishStop checks before the call. Both values are
    // copied so that the work on other threads never touches the members.
    const QString sessionID = m_session->id;
    const VoiceTalkEpoch epoch = *m_epoch;
    try {
        const QString folder = sourceDirectory(sessionID, epoch.id);
        const QUuid journalID = QUuid::fromString(epoch.id);
        // The re-hash of up to 86,400,000 bytes stays off the main thread.
        auto verifiedRead = [folder, journalID] { return CaptureAudioJournal::readCheckpoint(folder, journalID, true); };
        QCoro::Task<CaptureAudioCheckpoint> reading = detachedWork(userInitiated, std::move(verifiedRead));
        const CaptureAudioCheckpoint checkpoint = co_await std::move(reading);
        const VoiceTalkCheckpoint committed{checkpoint.bytes, checkpoint.sha256};
        // Evaluated after the read, so an interruption that came during the hashing also counts.
        // Either way the verified byte count and hash are recorded; only a clean stop also ends
        // the epoch.
        const bool clean = !interruptedAtStart && !hadProblem && !m_stopWasInterrupted;
        const VoiceTalkEpochChange change = clean ? VoiceTalkEpochChange::end(committed, QStringLiteral("stopped"), false)
                                                  : VoiceTalkEpochChange::checkpoint(committed);
        const QString eventID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // So does the epoch's transaction, on a connection of its own.
        auto closing = [sessionID, epoch, eventID, change](LocalNotesStore& library) {
            // The revision comes from the library at the moment of writing, because the copy held
            // in memory may be older; the owner token comes from that copy.
            const VoiceTalkEpoch stored = library.talkEpoch(sessionID, epoch.id);
            library.applyTalkEpochEvent(sessionID, epoch.id, epoch.ownerToken, eventID, stored.revision, change);
        };
        // Passing through m_writes keeps this change behind the library writes asked for earlier.
        // Only the store's directory is handed over, not the main thread's store.
        QCoro::Task<> applying = onOwnConnection(m_writes, store().directory(), std::move(closing));
        co_await std::move(applying);
    } catch (const std::exception& error) {
        m_log.error("Talk epoch could not be closed: ", ErrorValue(error, isProductAuthored(error)));
        const QString sentence = sentenceOf(error);
        setStatus(sentence);
        // Returned instead of thrown, so that finishStop goes on to release what the conversation
        // holds. The status set above is provisional, as finalStatus builds the last one from this
        // sentence.
        co_return sentence;
    }
    // No failure, which does not mean that the epoch ended: a checkpoint written after an
    // interrupted stop returns this too.
    co_return std::nullopt;
}

// The first match wins, from the most to the least serious. It reads the turns and jobs as they
// stand after finishStop's refresh, or the earlier ones if that refresh failed.
QString LocalTalkCoordinator::finalStatus(const std::optional<QString>& problem, bool interruptedAtStart) const {
    if (problem) return *problem + recoveryHint;
    if (interruptedAtStart || m_stopWasInterrupted)
        return QStringLiteral("Conversation interrupted \u00B7 Recover saved source \u00B7 Microphone off");
    // With no turns at all nothing counts as unfinished, so an empty conversation falls through to
    // the checks below.
    const bool unfinished = std::any_of(m_turns.begin(), m_turns.end(),
                                        [](const VoiceTalkTurn& turn) { return turn.state != VoiceTalkTurnState::finalized; });
    if (unfinished) return QStringLiteral("Saved source needs recovery \u00B7 Microphone off");
    // Reached only when every turn is finalized. One failed job among several others is enough for
    // the notice, while a job in a status not listed here, such as one waiting for review, does
    // not cause it.
    const bool attention = std::any_of(m_jobs.begin(), m_jobs.end(), [](const VoiceOrganizationJob& job) {
        return job.status == VoiceOrganizationJobStatus::pending || job.status == VoiceOrganizationJobStatus::running
               || job.status == VoiceOrganizationJobStatus::failed;
    });
    if (attention) return QStringLiteral("Conversation saved \u00B7 Some note changes need attention");
    return QStringLiteral("Conversation saved \u00B7 Microphone off");
}

} // namespace vellora
