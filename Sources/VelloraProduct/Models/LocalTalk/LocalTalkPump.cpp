// The transcription pump: warm-up, transcription of saved utterances oldest
// first, then one organization job per finished batch of input.
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSupport/Settle.h"
#include "VelloraProduct/Models/Recording/ProductAuthored.h"
#include "VelloraProduct/Models/Recording/TranscriptCounts.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/Utf8.h"

#include <QFile>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <chrono>

namespace vellora {

namespace {

using std::chrono::steady_clock;

// The failure reason a turn keeps: the first 800 characters of the
// sentence, within the store's 1,024-byte bound on reasons (800 characters
// of non-Latin text exceed it, and the store would refuse the whole change).
QString failureReason(const QString& sentence) {
    constexpr qsizetype characters = 800;
    constexpr qsizetype storableBytes = 1'024;
    // Cutting at grapheme boundaries keeps surrogate pairs and combined characters whole. For
    // letters of three UTF-8 bytes the byte bound ends the loop first: 341 of them take 1,023
    // bytes, and one more would make 1,026.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, sentence);
    qsizetype end = 0;
    for (qsizetype count = 0; count < characters; ++count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 past the last boundary, so a sentence within both bounds is kept
        // whole.
        if (next <= 0 || utf8::byteLength(QStringView(sentence).left(next)) > storableBytes) break;
        end = next;
    }
    return sentence.left(end);
}

// Lets organize tell a stopped job, which is expected, from a real failure. Types derived from
// CancelledError match too.
bool isCancellation(const std::exception& error) { return dynamic_cast<const CancelledError*>(&error) != nullptr; }

QString organizerStatus(const VoiceOrganizationJob& job) {
    switch (job.status) {
    case VoiceOrganizationJobStatus::review:
        return QStringLiteral("Note changes ready for review");
    case VoiceOrganizationJobStatus::committed:
        return QStringLiteral("Notes saved \u00B7 Listening");
    case VoiceOrganizationJobStatus::pending:
    case VoiceOrganizationJobStatus::running:
    case VoiceOrganizationJobStatus::noChange:
    case VoiceOrganizationJobStatus::cancelled:
    case VoiceOrganizationJobStatus::failed:
        break;
    }
    return job.noChangeExplanation.value_or(QStringLiteral("Organization finished"));
}

} // namespace

QCoro::Task<> LocalTalkCoordinator::pump() {
    // The coordinator can be destroyed during any co_await below. The weak pointer lives in the
    // coroutine's frame and is checked after each one, before a member is touched.
    const QPointer<LocalTalkCoordinator> self(this);
    for (;;) {
        if (!self) co_return;
        // Each pass does at most one step and then starts over, so a phase change or a newly saved
        // utterance is noticed before the next step. With nothing to do the pump returns instead
        // of waiting.
        if (!pumpsIn(m_phase)) co_return;

        if (m_needsSpeechPrewarm) {
            // Cleared before the wait, so a request made during the warm-up is not lost. Outside
            // the listening phase the request is dropped.
            m_needsSpeechPrewarm = false;
            if (m_phase == Phase::listening) co_await warmUp();
            continue;
        }

        if (!m_pendingASR.isEmpty()) {
            // Taken off the list before the attempt, so a failing utterance is not tried again by
            // this loop; its failure is recorded on the turn instead.
            const QString turnID = m_pendingASR.takeFirst();
            const auto began = steady_clock::now();
            QCoro::Task<> transcribing = transcribe(turnID);
            // settle hands the exception back as a value. Handling the failure needs co_await,
            // which C++ does not allow inside a catch block.
            const std::exception_ptr failure = (co_await settle(transcribing)).error;
            if (!self) co_return;
            const std::uint64_t elapsed = DiagnosticLog::milliseconds(began);
            if (!failure) {
                QCoro::Task<> noting = transcribed(turnID, elapsed);
                co_await std::move(noting);
                if (!self) co_return;
            } else {
                QCoro::Task<> marking = transcriptionFailed(turnID, elapsed, failure);
                co_await std::move(marking);
            }
            continue;
        }

        // From here on the subject is organization, which waits until the speaker has paused and
        // every recorded turn is finalized. These returns leave m_needsOrganization set, so a
        // later run of the pump still finds the request. For example, one failed utterance among
        // five transcribed ones holds the job back.
        if (m_speechActive) co_return;
        for (const VoiceTalkTurn& turn : m_turns) {
            if (turn.kind == VoiceTalkTurnKind::userAudio && turn.state != VoiceTalkTurnState::finalized) co_return;
        }
        if (!m_needsOrganization || !m_worker) co_return;

        // Cleared before queueing, so a request that arrives while the job is queued or running
        // survives for the next pass.
        m_needsOrganization = false;
        try {
            QCoro::Task<std::optional<VoiceOrganizationJob>> queueing = queueOrganization();
            const std::optional<VoiceOrganizationJob> job = co_await std::move(queueing);
            // No job means that nothing is to be run now, for instance because the one blocking
            // job awaits review.
            if (!self || !job) co_return;
            const auto queued = steady_clock::now();
            m_log.info("Talk organizer job queued: job=", Hashed(job->request.jobID),
                       " sources=", Public(static_cast<qint64>(job->request.sourceItemIDs.size())));
            const VoiceOrganizationJob copy = *job;
            // The organizer task holds the coordinator weakly and the worker strongly.
            m_background = TaskHandle::start([self, copy, worker = m_worker, queued](std::stop_token stop) -> QCoro::Task<> {
                if (!self) co_return;
                QCoro::Task<> run = self->organize(copy, worker, queued, stop);
                co_await std::move(run);
            });
            // The pump waits for the organizer here, so it starts neither a second job nor a
            // transcription in the meantime. The handle stays in m_background until the task has
            // ended.
            const TaskHandle& background = *m_background;
            QCoro::Task<> ended = background.finished();
            co_await std::move(ended);
            if (!self) co_return;
            m_background.reset();
            co_await refresh();
        } catch (const std::exception& error) {
            // The request was cleared above, so the next pass does not repeat a failing attempt
            // unless something has asked again.
            if (!self) co_return;
            m_log.error("Talk organizer could not be queued: ", ErrorValue(error, isProductAuthored(error)));
            setStatus(sentenceOf(error));
        }
    }
}

QCoro::Task<> LocalTalkCoordinator::warmUp() {
    VoiceCaptureModel& voice = m_work.voice();
    const VoiceCaptureModel::Phase phase = voice.phase();
    // Prewarming is skipped while the voice model is preparing, capturing or transcribing.
    if (phase == VoiceCaptureModel::Phase::preparing || phase == VoiceCaptureModel::Phase::capturing
        || phase == VoiceCaptureModel::Phase::transcribing)
        co_return;
    // The shared pointer in this frame keeps the runtime alive across the prewarm.
    const std::shared_ptr<LocalSpeechRuntime> runtime = voice.speechRuntime();
    if (!voice.modelReady() || !runtime) co_return;
    try {
        co_await runtime->prewarm();
    } catch (const std::exception& error) {
        m_log.error("Speech model prewarm failed: ", ErrorValue(error, isProductAuthored(error)));
    }
}

QCoro::Task<> LocalTalkCoordinator::transcribe(QString turnID) {
    const QPointer<LocalTalkCoordinator> self(this);
    // Reports every failure by throwing; the pump settles this task and passes the exception to
    // transcriptionFailed.
    if (!m_session) throw VoiceTalkError::missing();
    const QString sessionID = m_session->id;
    // Turn and epoch are read from the store in one piece of work, not from m_turns. A turn
    // without an epoch or an audio range has no recording to export and ends as missing.
    auto reading = [sessionID, turnID](LocalNotesStore& library) {
        VoiceTalkTurn turn = library.talkTurn(sessionID, turnID);
        if (!turn.epochID || !turn.audioRange) throw VoiceTalkError::missing();
        VoiceTalkEpoch epoch = library.talkEpoch(sessionID, *turn.epochID);
        return std::pair{std::move(turn), std::move(epoch)};
    };
    QCoro::Task<std::pair<VoiceTalkTurn, VoiceTalkEpoch>> reads =
        onOwnConnection(m_writes, store().directory(), std::move(reading));
    const auto [turn, epoch] = co_await std::move(reads);
    if (!self) throw CancelledError();
    const QString folder = sourceDirectory(sessionID, *turn.epochID);
    const QUuid journalID = QUuid::fromString(*turn.epochID);
    setStatus(QStringLiteral("Transcribing on this computer\u2026"));

    const VoiceTalkAudioRange range = *turn.audioRange;
    // An empty digest is no digest: the range is then read unchecked, as the
    // journal's own export allows.
    const std::optional<QString> expected =
        range.rangeSHA256.isEmpty() ? std::nullopt : std::optional<QString>(range.rangeSHA256);
    // Captures values only, so the export does not depend on the coordinator while it runs off
    // this thread.
    auto exportRange = [folder, journalID, range, expected] {
        return CaptureAudioJournal::wave(folder, journalID, range.startByte, range.endByte, expected);
    };
    QCoro::Task<QString> exported = detachedWork(userInitiated, std::move(exportRange));
    const QString wave = co_await std::move(exported);

    // Holds the error until the exported file is removed, so success, failure and cancellation all
    // pass the removal below.
    std::exception_ptr failure;
    try {
        // Checked inside the try: if the coordinator went away during the export, the wave file
        // still has to be deleted.
        if (!self) throw CancelledError();
        QCoro::Task<QString> heard = m_transcribeTalk(wave, epoch.language);
        const QString text = co_await std::move(heard);
        if (!self) throw CancelledError();
        if (!m_session) throw VoiceTalkError::missing();
        // The transcript is saved on a connection of its own. A fresh event,
        // as every change of a turn takes.
        auto saving = [sessionID = m_session->id, turnID, eventID = QUuid::createUuid().toString(QUuid::WithoutBraces),
                       change = VoiceTalkTurnChange::userTranscript(text)](LocalNotesStore& library) {
            // The revision is read in the same piece of work that applies the change, because the
            // turn may have moved on since it was read before the export.
            const VoiceTalkTurn stored = library.talkTurn(sessionID, turnID);
            library.applyTalkTurnEvent(sessionID, turnID, eventID, stored.revision, change);
        };
        QCoro::Task<> saved = onOwnConnection(m_writes, store().directory(), std::move(saving));
        co_await std::move(saved);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exported file never outlives its attempt.
    QFile::remove(wave);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> LocalTalkCoordinator::transcribed(QString turnID, std::uint64_t milliseconds) {
    const QPointer<LocalTalkCoordinator> self(this);
    // Set before the reload, so the new transcript is still organized when the reload fails.
    m_needsOrganization = true;
    try {
        co_await refresh();
    } catch (const std::exception&) {
        // The log line then counts what was shown before.
    }
    if (!self) co_return;
    QString text;
    const auto turn =
        std::find_if(m_turns.begin(), m_turns.end(), [&](const VoiceTalkTurn& shown) { return shown.id == turnID; });
    // A turn that is not shown, or has no transcript, is logged with counts of the empty text. The
    // log gets a hashed id and counts, not the words spoken.
    if (turn != m_turns.end() && turn->transcript) text = turn->transcript->text;
    m_log.notice("Talk turn transcribed: turn=", Hashed(turnID), " ms=", Public(milliseconds),
                 " characters=", Public(static_cast<qint64>(recording::characterCount(text))),
                 " words=", Public(static_cast<qint64>(recording::wordCount(text))));
}

QCoro::Task<> LocalTalkCoordinator::transcriptionFailed(QString turnID, std::uint64_t milliseconds, std::exception_ptr failure) {
    const QPointer<LocalTalkCoordinator> self(this);
    QString sentence;
    try {
        // Rethrown to get at the exception's own type, which decides how it is logged and which
        // sentence is shown.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        m_log.error("Talk transcription failed: turn=", Hashed(turnID), " ms=", Public(milliseconds), " ",
                    ErrorValue(error, isProductAuthored(error)));
        sentence = sentenceOf(error);
    }
    try {
        // The stored reason is shortened to the store's bound, while the status further down shows
        // the whole sentence.
        QCoro::Task<VoiceTalkTurn> failing = changeTurn(turnID, VoiceTalkTurnChange::fail(failureReason(sentence)));
        co_await std::move(failing);
    } catch (const std::exception&) {
        // The turn stays as stored; recovery takes it up again.
    }
    if (!self) co_return;
    setStatus(sentence);
    // A failed reload is ignored, so the status keeps showing why the transcription failed.
    try {
        co_await refresh();
    } catch (const std::exception&) {}
}

QCoro::Task<> LocalTalkCoordinator::organize(VoiceOrganizationJob job, std::shared_ptr<LocalOrganizationWorker> worker,
                                             std::chrono::steady_clock::time_point queued, std::stop_token stop) {
    const QPointer<LocalTalkCoordinator> self(this);
    const QString jobID = job.request.jobID;
    // Stays empty when the worker returns no job; that is logged as "none" and leaves the status
    // alone.
    std::optional<VoiceOrganizationJob> returned;
    try {
        QCoro::Task<std::optional<VoiceOrganizationJob>> running = worker->run(jobID, stop);
        returned = co_await std::move(running);
    } catch (const std::exception& error) {
        if (!self) co_return;
        // A cancellation is logged as information and leaves the status unchanged. In both cases
        // the exception ends here, so the pump goes on to its reload.
        if (isCancellation(error)) {
            m_log.info("Talk organizer job cancelled by new input or stop: job=", Hashed(jobID));
        } else {
            m_log.error("Talk organizer job failed: job=", Hashed(jobID), " ", ErrorValue(error, isProductAuthored(error)));
            setStatus(sentenceOf(error));
        }
        co_return;
    }
    // A stop that arrives as the worker finishes also counts: the result is then neither logged
    // nor shown.
    if (stop.stop_requested() || !self) co_return;
    m_log.notice("Talk organizer job finished: job=", Hashed(jobID),
                 " status=", Public(returned ? rawValue(returned->status) : QStringLiteral("none")),
                 " ms=", Public(DiagnosticLog::milliseconds(queued)));
    if (!returned) co_return;
    setStatus(organizerStatus(*returned));
    co_await m_context.refresh();
    // The reload above is another wait in which the coordinator may go away, and m_work is its
    // member.
    if (!self) co_return;
    m_work.organization().refreshHistory(false);
}

} // namespace vellora
