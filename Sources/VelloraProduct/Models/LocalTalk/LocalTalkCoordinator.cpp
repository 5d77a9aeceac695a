/*
 * Runs a spoken or typed conversation kept in the local library. start() obtains an opening, run()
 * asks for the microphone and connects the audio source to an event stream, and receive() stores
 * each utterance as a turn and queues it for the pump. stop() leads to finish(), where the
 * finalizer lets overlapping stops share one run. Library work goes through onOwnConnection() with
 * the shared m_writes, after which refresh() replaces the published copies. Since a wait can
 * outlast the coordinator or the shown conversation, coroutines recheck a QPointer together with
 * the phase or the m_shown counter.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraCaptureIntegration/NativeTalkAudio.h"
#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkEventStream.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/Utf8.h"

#include <QPointer>
#include <limits>

namespace vellora {

namespace {

QString newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace

LocalTalkCoordinator::LocalTalkCoordinator(VoiceContext& context, VoiceWork& siblings) : m_context(context), m_work(siblings) {
    // Empty options install the default hooks, so the coordinator can be used before anyone else
    // configures it.
    configure({});
}

LocalTalkCoordinator::~LocalTalkCoordinator() = default;

void LocalTalkCoordinator::configure(Options options) {
    // The hooks are not exchanged under running work, which may still call them. A hook left empty
    // gets a default below, except the worker: it may stay null, and cancel() tests for that.
    if (hasActiveWork()) return;
    m_audioFactory = std::move(options.audioFactory);
    if (!m_audioFactory)
        m_audioFactory = [](std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID,
                            TalkAudioSession::EventHandler onEvent) -> std::unique_ptr<TalkAudioSession> {
            return std::make_unique<NativeTalkAudio>(std::move(journal), epochID, std::move(onEvent));
        };
    m_microphoneAccess = std::move(options.microphoneAccess);
    if (!m_microphoneAccess) m_microphoneAccess = [] { return NativeVoiceCapture::requestMicrophoneAccess(); };
    m_prepareRecovery = std::move(options.prepareRecovery);
    if (!m_prepareRecovery) m_prepareRecovery = &LocalTalkRecovery::prepare;
    m_transcribeTalk = std::move(options.transcribe);
    // The default captures a reference to the voice work and not the coordinator, so that work
    // must outlive the stored function.
    if (!m_transcribeTalk)
        m_transcribeTalk = [&work = m_work](QString audioFile, QString language) {
            return work.voice().transcribeTalk(std::move(audioFile), std::move(language));
        };
    m_worker = std::move(options.worker);
    m_open = std::move(options.open);
    if (!m_open)
        m_open = [this](LocalNotesStore&, VoiceSession, bool) -> QCoro::Task<LocalTalkOpening> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The error therefore travels in the task and is raised where start() awaits it,
            // ending up as the status text.
            throw Error(startBlocker());
            co_return LocalTalkOpening{};
        };
}

// ---- Published state ------------------------------------------------------------

void LocalTalkCoordinator::setTypedInput(const QString& text) {
    // An unchanged value returns before announce(), so a listener that writes the same text back
    // cannot start a loop of notifications. The next two setters keep the same rule.
    if (m_typedInput == text) return;
    m_typedInput = text;
    announce();
}

void LocalTalkCoordinator::setPhase(Phase phase) {
    if (m_phase == phase) return;
    m_phase = phase;
    announce();
}

void LocalTalkCoordinator::setStatus(const QString& status) {
    if (m_status == status) return;
    m_status = status;
    announce();
}

LocalNotesStore& LocalTalkCoordinator::store() { return m_context.localStore(); }

// ---- Readings ---------------------------------------------------------------------

bool LocalTalkCoordinator::holdsWork(Phase phase, bool working, bool pumpRuns, bool finishRuns) noexcept {
    // The phase alone does not decide: a pump or a finish that still runs counts as work in any
    // phase. For example, paused with pumpRuns true gives true, and paused with all three flags
    // false gives false.
    if (phase == Phase::preparing || phase == Phase::listening || phase == Phase::stopping) return true;
    if (working || pumpRuns) return true;
    return finishRuns;
}

// Stopping is included so that speech queued just before a stop can still be pumped.
bool LocalTalkCoordinator::pumpsIn(Phase phase) noexcept { return phase == Phase::listening || phase == Phase::stopping; }

bool LocalTalkCoordinator::sendable(Phase phase, const QString& text) {
    // Blank text is refused, but the limit applies to the untrimmed text in UTF-8 bytes, not
    // characters: "é" as one code point counts as two, and surrounding spaces count too. Text of
    // exactly the limit passes.
    return phase == Phase::listening && !text.trimmed().isEmpty() && utf8::byteLength(text) <= typedInputLimitBytes;
}

// The cast drops the fraction, so 59.9 seconds is shown as 59.
QString LocalTalkCoordinator::timerTextOf(double seconds) { return elapsedTimerText(static_cast<qint64>(seconds)); }

LocalTalkCoordinator::StopStep LocalTalkCoordinator::stopStep(Phase phase, bool hasAudio) noexcept {
    // Without an audio source there is nothing to finish yet, so a stop while preparing only marks
    // the start as cancelled. Once the source exists, preparing is treated like listening and
    // gives finish; the remaining phases give none.
    if (phase == Phase::preparing && !hasAudio) return StopStep::cancelStart;
    if (phase != Phase::listening && phase != Phase::preparing) return StopStep::none;
    return StopStep::finish;
}

bool LocalTalkCoordinator::hasActiveWork() const noexcept {
    return holdsWork(m_phase, m_working, m_pumpTask.has_value(), m_finalizer.hasActiveRun());
}

LocalTalkCoordinator::Backlog LocalTalkCoordinator::backlog() const {
    return Backlog{m_pendingASR, m_needsOrganization, m_needsSpeechPrewarm, m_refreshFailedOrganization,
                   m_background.has_value()};
}

QString LocalTalkCoordinator::timerText() const { return timerTextOf(m_seconds); }

bool LocalTalkCoordinator::canStart() {
    (void)m_context.talkAvailability();
    return false;
}

QString LocalTalkCoordinator::startBlocker() {
    const TalkAvailability availability = m_context.talkAvailability();
    // Even a ready state gives a text here, because callers throw the result as the message of an
    // error.
    if (availability.state() == TalkAvailability::State::ready) return TalkAvailability::placeholder;
    return availability.message();
}

bool LocalTalkCoordinator::canSendText() const { return sendable(m_phase, m_typedInput); }

// ---- Live operations -------------------------------------------------------------------

void LocalTalkCoordinator::newSession() {
    if (hasActiveWork()) return;
    m_session.reset();
    // Advancing the counter makes reads in flight stale: refresh() and select() compare it with
    // the value they saved and drop their outcome if it differs.
    ++m_shown;
    m_turns.clear();
    m_jobs.clear();
    m_typedInput.clear();
    m_seconds = 0;
    m_level = 0;
    // Written directly and not through setPhase() and setStatus(), so that listeners get one
    // announcement after the whole state is reset.
    m_phase = Phase::ready;
    m_status = QStringLiteral("Ready to talk");
    m_pendingASR.clear();
    m_needsOrganization = false;
    m_refreshFailedOrganization = false;
    announce();
}

QCoro::Task<> LocalTalkCoordinator::select(VoiceSession session) {
    if (hasActiveWork() || !m_context.isLocal()) co_return;
    // Only local talk sessions can be shown here; anything else leaves the current conversation
    // untouched.
    if (session.mode != VoiceSessionMode::talk || session.execution != VoiceExecution::local) co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    newSession();
    m_session = std::move(session);
    // Must be read after newSession(), which advances the counter; a value taken earlier would
    // never match below.
    const quint64 shown = m_shown;
    m_phase = Phase::paused;
    m_status = QStringLiteral("Saved conversation \u00B7 Press Resume conversation to continue");
    announce();
    m_work.voice().setMode(VoiceSessionMode::talk);
    m_context.showSection(QStringLiteral("capture"));
    std::optional<QString> failure;
    try {
        co_await refresh();
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // If another conversation was selected during the read, the status belongs to that one and
    // this failure is dropped.
    if (!self || m_shown != shown || !failure) co_return;
    m_phase = Phase::failed;
    m_status = *failure;
    announce();
}

LocalTalkCoordinator::Reading LocalTalkCoordinator::read(LocalNotesStore& library, const QString& sessionID) {
    // Turns and jobs are read in pages of 100 until a page comes back short. 250 turns take pages
    // of 100, 100 and 50; exactly 200 take a third, empty page.
    Reading reading{library.voiceSession(sessionID), {}, {}};
    constexpr qint64 page = 100;
    // Turns are walked upwards, each page continuing after the last sequence seen. Starting at -1
    // keeps a turn with sequence 0 in the result.
    qint64 after = -1;
    for (;;) {
        std::vector<VoiceTalkTurn> next = library.talkTurns(sessionID, after, false, page);
        const bool full = static_cast<qint64>(next.size()) == page;
        // The cursor is taken before the elements are moved out of the page below.
        if (!next.empty()) after = next.back().sequence;
        reading.turns.insert(reading.turns.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
        if (!full) break;
    }
    // Jobs are walked the other way, from the highest sequence down, so this loop relies on pages
    // in descending order.
    qint64 before = std::numeric_limits<qint64>::max();
    for (;;) {
        std::vector<VoiceOrganizationJob> next = library.organizationJobs(sessionID, std::nullopt, before, page);
        const bool full = static_cast<qint64>(next.size()) == page;
        if (!next.empty()) before = next.back().sequence;
        reading.jobs.insert(reading.jobs.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
        if (!full) break;
    }
    return reading;
}

QCoro::Task<> LocalTalkCoordinator::refresh() {
    if (!m_session) co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    const quint64 shown = m_shown;
    // The reader captures the session ID by value and not the coordinator, so it does not depend
    // on m_session staying the same while it runs.
    auto reading = [sessionID = m_session->id](LocalNotesStore& library) { return read(library, sessionID); };
    QCoro::Task<Reading> reads = onOwnConnection(m_writes, store().directory(), std::move(reading));
    Reading conversation = co_await std::move(reads);
    // A result for a conversation no longer shown is discarded. A failed read throws to the caller
    // instead and leaves the published copies as they were.
    if (!self || m_shown != shown || !m_session) co_return;
    // All three are replaced without a wait in between, so listeners never see turns from one
    // reading beside jobs from another.
    m_session = std::move(conversation.session);
    m_turns = std::move(conversation.turns);
    m_jobs = std::move(conversation.jobs);
    announce();
}

QCoro::Task<> LocalTalkCoordinator::start(bool resume) {
    const QPointer<LocalTalkCoordinator> self(this);
    std::optional<LocalTalkOpening> opened;
    try {
        // A start needs a selected session and no running work. This refusal and an error from the
        // opener both become the status text, and the phase stays as it was.
        if (hasActiveWork() || !m_session) throw Error(startBlocker());
        QCoro::Task<LocalTalkOpening> opening = m_open(store(), *m_session, resume);
        opened = co_await std::move(opening);
    } catch (const std::exception& error) {
        if (!self) co_return;
        setStatus(sentenceOf(error));
        m_log.error("Talk start blocked: ", Public(m_status));
        co_return;
    }
    if (!self) co_return;
    // Awaited outside the try, so errors from the running conversation are not reported as a
    // blocked start.
    QCoro::Task<> running = run(std::move(*opened));
    co_await std::move(running);
}

// What a start fills: the epoch and ownership it opened, the audio source
// over its journal and the consumer of the source's events.
QCoro::Task<> LocalTalkCoordinator::run(LocalTalkOpening opening) {
    const QPointer<LocalTalkCoordinator> self(this);
    m_epoch = opening.epoch;
    m_sessionLease = opening.ownership;
    // Cleared before the first wait, because stop() may set it while the microphone question is
    // open. Such a stop leaves the phase at preparing, so the code after the question still runs
    // and gives back the opening.
    m_startCancelled = false;
    // Each run gets a new latch, so a failure from an earlier run cannot carry over.
    m_deliveryLatch = std::make_shared<LocalTalkDeliveryLatch>();
    m_phase = Phase::preparing;
    announce();
    const MicrophoneAccess access = m_microphoneAccess;
    QCoro::Task<bool> asking = access();
    const bool allowed = co_await std::move(asking);
    if (!self || m_phase != Phase::preparing) co_return;
    if (!allowed) m_deliveryLatch->fail(QStringLiteral("No microphone was found. Connect one, then try again."));
    if (!allowed || m_startCancelled) {
        // Nothing was recorded: the finish gives back what the start opened.
        QCoro::Task<> finishing = finish(!allowed);
        co_await std::move(finishing);
        co_return;
    }
    // The audio callback and the consuming task each share ownership of the stream, so the source
    // can still yield into it after m_events is replaced.
    auto events = std::make_shared<LocalTalkEventStream>();
    m_events = events;
    // The consumer is started before the source exists, so the first events already have a reader.
    // It awaits receive() before taking the next event, which keeps a turn's reservation ahead of
    // its range. It ends when the stream gives no event or the coordinator is gone.
    m_eventTask = TaskHandle::start([self, events](std::stop_token) -> QCoro::Task<> {
        for (;;) {
            QCoro::Task<std::optional<TalkAudioEvent>> next = events->next();
            const std::optional<TalkAudioEvent> event = co_await std::move(next);
            if (!event || !self) co_return;
            QCoro::Task<> taking = self->receive(*event);
            co_await std::move(taking);
        }
    });
    m_audio = m_audioFactory(opening.journal, QUuid::fromString(opening.epoch.id),
                             [events](const TalkAudioEvent& event) { events->yield(event); });
    // The local copy keeps the source alive through the wait even if m_audio is reset meanwhile.
    const std::shared_ptr<TalkAudioSession> audio = m_audio;
    // co_await is not allowed in a catch handler, so the message is carried out of it and the stop
    // is awaited afterwards.
    std::optional<QString> failure;
    try {
        QCoro::Task<> starting = audio->start();
        co_await std::move(starting);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // A stop during this wait found m_audio set and went to finish(), which changed the phase; the
    // start then has nothing left to do.
    if (!self || m_phase != Phase::preparing) co_return;
    if (failure) {
        m_deliveryLatch->fail(*failure);
        // With the phase still preparing and m_audio set, stopStep() gives finish, so this ends
        // the run and does not merely set the cancel flag.
        co_await stop(true);
        co_return;
    }
    // Set before the phase is announced, so a listener that reacts to listening already finds it
    // in backlog().
    m_needsSpeechPrewarm = true;
    setPhase(Phase::listening);
}

// Speech onsets reserve a turn; an utterance's end stores its range and
// queues it for the pump.
QCoro::Task<> LocalTalkCoordinator::receive(TalkAudioEvent event) {
    const QPointer<LocalTalkCoordinator> self(this);
    if (!m_session || !m_epoch) co_return;
    // The session ID and epoch are copied so that the library work below uses the values current
    // when the event arrived.
    const QString sessionID = m_session->id;
    const VoiceTalkEpoch epoch = *m_epoch;
    try {
        if (const auto* start = std::get_if<TalkSpeechStart>(&event.payload)) {
            m_speechActive = true;
            // The onset's ID becomes the turn's ID. The range that follows looks its turn up by
            // its own ID, so both events of one utterance must carry the same one.
            auto reserving = [sessionID, epoch, start = *start, eventID = newIdentifier()](LocalNotesStore& library) {
                library.reserveTalkAudioTurn(sessionID, start.id, epoch.id, epoch.ownerToken, start.startByte, eventID);
            };
            QCoro::Task<> reserved = onOwnConnection(m_writes, store().directory(), std::move(reserving));
            co_await std::move(reserved);
        } else if (const auto* range = std::get_if<TalkAudioRange>(&event.payload)) {
            m_speechActive = false;
            const VoiceTalkAudioRange saved{range->startByte,       range->endByte,          range->rangeSHA256,
                                            range->checkpointBytes, range->checkpointSHA256, rawValue(range->reason)};
            QCoro::Task<VoiceTalkTurn> storing = changeTurn(range->id, VoiceTalkTurnChange::audioRange(saved, epoch.ownerToken));
            co_await std::move(storing);
            if (!self) co_return;
            // Queued only after the range is stored, so the pump does not meet a turn whose audio
            // range the library lacks.
            m_pendingASR.append(range->id);
            co_await refresh();
            if (!self) co_return;
            kickPump();
        } else if (const auto* meter = std::get_if<TalkMeter>(&event.payload)) {
            m_level = meter->level;
        } else if (const auto* failure = std::get_if<TalkFailure>(&event.payload)) {
            m_deliveryLatch->fail(failure->message);
        }
    } catch (const std::exception& error) {
        // Library errors and failures reported by the source end in the same latch; the phase is
        // not changed here.
        m_deliveryLatch->fail(sentenceOf(error));
    }
    if (self) announce();
}

QCoro::Task<> LocalTalkCoordinator::stop(bool interrupted) {
    // With a finish already running, the phase is not consulted again and the call goes on to wait
    // for that finish.
    if (!m_finalizer.hasActiveRun()) {
        switch (stopStep(m_phase, m_audio != nullptr)) {
        case StopStep::none:
            co_return;
        case StopStep::cancelStart:
            // Nothing is torn down here: run() sees the flag once the microphone question is
            // answered and finishes from there.
            m_startCancelled = true;
            setStatus(QStringLiteral("Cancelling microphone start\u2026"));
            co_return;
        case StopStep::finish:
            break;
        }
        QCoro::Task<> finishing = finish(interrupted);
        co_await std::move(finishing);
        co_return;
    }
    // An interruption is kept once noted: a plain stop followed by an interrupted one gives true,
    // and so does the reverse order.
    m_stopWasInterrupted = m_stopWasInterrupted || interrupted;
    // Joins the running finish: the finalizer does not run this operation.
    LocalTalkFinalizer::Operation joining = []() -> QCoro::Task<> { co_return; };
    QCoro::Task<> join = m_finalizer.run(std::move(joining));
    co_await std::move(join);
}

QCoro::Task<> LocalTalkCoordinator::finish(bool interrupted) {
    m_log.notice("Talk stop requested: interrupted=", Public(interrupted), " turns=", Public(static_cast<qint64>(m_turns.size())),
                 " pendingSpeech=", Public(static_cast<qint64>(m_pendingASR.size())));
    // Changed before the first wait. From here mute changes and typed text are refused and a
    // repeated stop cannot begin a second finish, while the pump may go on.
    m_phase = Phase::stopping;
    m_stopWasInterrupted = interrupted;
    m_status = QStringLiteral("Finishing saved source\u2026");
    announce();
    // The finishing operation holds the coordinator until the finish ends.
    LocalTalkFinalizer::Operation finishing = [this]() -> QCoro::Task<> { co_await finishStop(); };
    QCoro::Task<> finished = m_finalizer.run(std::move(finishing));
    co_await std::move(finished);
}

QCoro::Task<> LocalTalkCoordinator::setMuted(bool muted) {
    // One mute change runs at a time, and only while listening with a source.
    if (m_phase != Phase::listening || m_changingMute || !m_audio) co_return;
    m_changingMute = true;
    announce();
    // Remembered so that an answer arriving after this run has ended does not alter the state of a
    // later one.
    const QUuid run = m_runID;
    const std::shared_ptr<TalkAudioSession> audio = m_audio;
    std::optional<QString> failure;
    try {
        co_await audio->setMuted(muted);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!failure) {
        if (m_runID == run && m_phase == Phase::listening) {
            // Published only after the source has accepted the change, so the display does not
            // claim a mute that failed.
            m_muted = muted;
            m_status = muted ? QStringLiteral("Microphone muted \u00B7 Spoken replies enabled")
                             : QStringLiteral("Listening \u00B7 On this computer");
        }
    } else if (m_runID == run && m_phase == Phase::listening) {
        setStatus(*failure);
        // If the source cannot change its mute state, the conversation ends as interrupted.
        co_await stop(true);
    }
    if (m_runID == run) m_changingMute = false;
    announce();
}

void LocalTalkCoordinator::kickPump() {
    // At most one pump runs; a call while m_pumpTask is set does nothing.
    if (m_pumpTask || !pumpsIn(m_phase)) return;
    m_working = true;
    announce();
    const QUuid run = QUuid::createUuid();
    m_pumpRun = run;
    TaskHandle task = TaskHandle::start([self = QPointer<LocalTalkCoordinator>(this), run](std::stop_token) -> QCoro::Task<> {
        if (!self) co_return;
        co_await self->pump();
        // A pump that has been superseded must not clear the state of the newer one.
        if (!self || self->m_pumpRun != run) co_return;
        // The empty ID also tells the code after the start that this pump is done. Storing its
        // finished handle there would make later calls believe a pump still runs.
        self->m_pumpRun = QUuid();
        self->m_pumpTask.reset();
        self->m_working = false;
        self->announce();
    });
    // A pump that ended before its first suspension has already cleared up.
    if (m_pumpRun == run) m_pumpTask = std::move(task);
}

// ---- Turns, typed input and jobs ---------------------------------------------------------

QString LocalTalkCoordinator::sourceDirectory(const QString& sessionID, const std::optional<QString>& epochID) const {
    return LocalTalkRecovery::sourceDirectory(m_context.localStore().directory(), sessionID, epochID);
}

QCoro::Task<VoiceTalkTurn> LocalTalkCoordinator::changeTurn(QString turnID, VoiceTalkTurnChange change) {
    // This function is not itself a coroutine, so the missing session is thrown at the call and
    // not at the await.
    if (!m_session) throw VoiceTalkError::missing();
    // A fresh event on every call: a local transaction either committed or
    // rolled back, and the revision check refuses a repeated change.
    auto changing = [sessionID = m_session->id, turnID = std::move(turnID), eventID = newIdentifier(),
                     change = std::move(change)](LocalNotesStore& library) {
        // The revision is read just before it is used, so callers need not track it.
        const VoiceTalkTurn turn = library.talkTurn(sessionID, turnID);
        return library.applyTalkTurnEvent(sessionID, turnID, eventID, turn.revision, change);
    };
    return onOwnConnection(m_writes, store().directory(), std::move(changing));
}

QCoro::Task<> LocalTalkCoordinator::sendText() {
    if (!canSendText() || !m_session) co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    // Running background work is asked to stop before the new turn is stored.
    if (m_background) m_background->cancel();
    // Taken at once, so that a second Send while the turn waits for the
    // library cannot store the same text twice.
    const QString text = m_typedInput;
    m_typedInput.clear();
    announce();
    auto adding = [sessionID = m_session->id, turnID = newIdentifier(), text, eventID = newIdentifier()](
                      LocalNotesStore& library) { library.addTalkTextTurn(sessionID, turnID, text, eventID); };
    std::optional<QString> failure;
    try {
        QCoro::Task<> added = onOwnConnection(m_writes, store().directory(), std::move(adding));
        co_await std::move(added);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!self) co_return;
    if (failure) {
        // The refused text comes back unless something new was typed meanwhile.
        if (m_typedInput.isEmpty()) m_typedInput = text;
        m_status = *failure;
        announce();
        co_return;
    }
    // Set before the reload, so the stored turn stays marked for organization even if refresh()
    // fails.
    m_needsOrganization = true;
    announce();
    try {
        co_await refresh();
    } catch (const std::exception& error) {
        if (self) setStatus(sentenceOf(error));
        co_return;
    }
    if (!self) co_return;
    kickPump();
}

QCoro::Task<> LocalTalkCoordinator::cancel(VoiceOrganizationJob job) {
    if (!m_context.isLocal()) co_return;
    const QPointer<LocalTalkCoordinator> self(this);
    std::optional<QString> failure;
    try {
        auto cancelling = [jobID = job.request.jobID](LocalNotesStore& library) { library.cancelOrganizationJob(jobID); };
        QCoro::Task<> cancelled = onOwnConnection(m_writes, store().directory(), std::move(cancelling));
        co_await std::move(cancelled);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!self) co_return;
    if (failure) {
        setStatus(*failure);
        co_return;
    }
    // The running task is stopped only if it works on this very job, and only after the library
    // has accepted the cancellation. If that write fails, the method has already returned and the
    // task goes on.
    if (m_worker && m_worker->activeJobID() == job.request.jobID && m_background) m_background->cancel();
    try {
        co_await refresh();
    } catch (const std::exception& error) {
        if (self) setStatus(sentenceOf(error));
    }
}

QCoro::Task<> LocalTalkCoordinator::checkSetup() {
    // The model check is skipped while a conversation or recording is busy, or when the library is
    // not local.
    if (hasActiveWork() || m_work.voice().isRecordingBusy() || !m_context.isLocal()) co_return;
    co_await m_work.voice().checkModel();
}

void LocalTalkCoordinator::useOfflineAudio(TalkAudioFactory factory) {
    if (hasActiveWork()) return;
    // Replaces the source and answers the microphone question with yes, so a run needs no device.
    // The other hooks stay, and a later configure() overwrites both.
    m_audioFactory = std::move(factory);
    m_microphoneAccess = []() -> QCoro::Task<bool> { co_return true; };
}

void RetiredLocalTalkModel::removeAtLaunch(const QString&) {}

} // namespace vellora
