/*
 * Runs the clock of a live recording and brings recordings to an end. Each tick updates the
 * elapsed time and checks the account, the recording limit and the session's expiry. Stops that
 * come from the clock or the session callback pass through stopLater() to reach stop() from the
 * event loop. stop() leaves a flag for start() while the phase is preparing; during capture it
 * moves to uploading and hands over to finishLive().
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

void CloudRecordModel::startClock(const Operation& operation) {
    // A handle left here is released, not cancelled; the start's reset has
    // already cancelled the clock of the previous recording.
    m_releasedClock = std::move(m_clockTask);
    Self self(this);
    const Operation op = operation;
    // The lambda is not itself a coroutine: runClock() takes its arguments by value, so its frame
    // keeps them after the lambda is gone.
    m_clockTask = TaskHandle::start([self, op](std::stop_token stop) { return runClock(self, op, std::move(stop)); });
}

QCoro::Task<> CloudRecordModel::runClock(Self self, Operation operation, std::stop_token stop) {
    if (!self) co_return;
    // Copied out because the model may be destroyed while the clock sleeps.
    const Sleeper sleep = self->m_config.sleep;
    for (;;) {
        co_await sleep(1, stop);
        if (!self) co_return;
        CloudRecordModel& model = *self;
        // Another path has already ended the capture, so the clock leaves without asking for a
        // second stop.
        if (model.m_state.phase != Phase::capturing || !model.m_liveSession) co_return;
        // current() can fail while the generation still matches. A changed generation means
        // something newer took over, and a stop from here would hit that instead.
        if (!model.current(operation)) {
            // Signed out or left the cloud library while capturing: the
            // recording is finished as a stop would, its turns kept.
            if (model.m_generation == operation) stopLater(self, false, false);
            co_return;
        }
        const std::shared_ptr<CloudTranscriptionSession> session = model.m_liveSession;
        // Measured from the session's start rather than by counting ticks, so late ticks add no
        // drift. A clock set back gives 0, not a negative time.
        if (const auto& startedAt = session->startedAt())
            model.m_state.seconds = std::max(0.0, double(startedAt->msecsTo(model.now())) / 1000.0);
        // Whole seconds decide: 30.7 counts as 30 and touches the session, 31.7 does not.
        if (qint64(model.m_state.seconds) % 15 == 0) session->touch(model.now());
        if (model.m_state.seconds >= recordingLimitSeconds) {
            model.publish();
            stopLater(self, false, false);
            co_return;
        }
        if (session->session()) {
            if (const std::optional<QDateTime> expiry = session->session()->expiry()) {
                // With 300 s left there is no warning, at 95 s it counts down, and at 0.8 s the
                // recording is stopped as expired instead of waiting for a tick that could come
                // too late.
                const double remaining = double(model.now().msecsTo(*expiry)) / 1000.0;
                if (remaining <= 1) {
                    model.m_state.expiryWarning.reset();
                    model.publish();
                    stopLater(self, true, false);
                    co_return;
                }
                if (remaining <= 120)
                    model.m_state.expiryWarning =
                        u"Cloud transcription ends in "_s + clockText(remaining) + u" · Stop to save your note"_s;
                else
                    model.m_state.expiryWarning.reset();
            }
        }
        model.publish();
        if (stop.stop_requested()) co_return;
    }
}

// By the time stop() runs, the caller has returned. The model is the timer's context object, so
// the call is dropped if the model is destroyed first.
void CloudRecordModel::stopLater(Self self, bool expired, bool lost) {
    if (!self) return;
    QTimer::singleShot(0, self.data(), [self, expired, lost] {
        if (self) self->stop(expired, lost, std::nullopt);
    });
}

QCoro::Task<> CloudRecordModel::stop(bool expired, bool lost, std::optional<QString> reason) {
    Self self(this);
    // No session exists yet, so there is nothing to close; start() reads the flag at its next
    // check.
    if (m_state.phase == Phase::preparing && !m_liveSession) {
        m_stopRequested = true;
        setStatus(u"Stopping before capture starts…"_s);
        if (const std::shared_ptr<CloudRecordJournal> journal = m_journal) {
            try {
                co_await journal->requestCancellation();
            } catch (const std::exception&) {
                // The start honours the stop whatever the journal says.
            }
        }
        co_return;
    }
    // The session is still being opened or recorded in the manifest. start() owns it until capture
    // begins and finishes it when it sees the flag.
    if (m_state.phase == Phase::preparing) {
        m_stopRequested = true;
        setStatus(u"Cancelling…"_s);
        co_return;
    }
    if (m_state.phase != Phase::capturing || !m_liveSession) co_return;
    // Set before the first await, so a repeated stop falls out at the check above and the clock
    // ends at its next tick.
    setPhase(Phase::uploading, u"Finishing…"_s);
    // Taken without asking current(), because a recording stopped by a sign-out must still be
    // finished.
    const Operation operation = m_generation;
    m_log.notice("Cloud Record stop requested at ", Public(m_state.seconds), " s: expired=", Public(expired),
                 " lost=", Public(lost), " turns=", Public(qint64(m_state.liveTranscript.turns().size())));
    // An explicit reason wins, then a lost connection, then expiry: lost and expired together give
    // "connection_lost".
    const QString closeReason = reason ? *reason : lost ? u"connection_lost"_s : expired ? u"expired"_s : u"user_stopped"_s;
    co_await finishLive(operation, closeReason, std::nullopt);
    (void)self;
}

QCoro::Task<> CloudRecordModel::systemWillSleep() {
    // Preparing counts too, so a start under way does not go on to capture after waking. In that
    // phase stop() only raises its flag and the reason goes unused.
    if (m_state.phase != Phase::preparing && m_state.phase != Phase::capturing) co_return;
    m_log.notice("Cloud Record stopping for system sleep");
    const std::optional<QString> reason = u"system_sleep"_s;
    co_await stop(false, false, reason);
}

QCoro::Task<> CloudRecordModel::recordOnThisMac() {
    if (isBusy()) co_return;
    Self self(this);
    m_state.fallbackToLocalAvailable = false;
    publish();
    // The voice work and the notes model outlive each other by nothing.
    QPointer<QObject> alive(m_context.object());
    // Taken before the await so that the lines after it need no access through this model, which
    // may be gone by then.
    VoiceContext& context = m_context;
    VoiceWork& voice = m_work;
    co_await m_context.useLocalLibrary();
    if (!alive) co_return;
    voice.voice().setMode(VoiceSessionMode::record);
    context.showSection(u"capture"_s);
    (void)self;
}

} // namespace vellora
