// Ending a conversation: stop, sleep, mute, the once-per-run finishing, the
// close of the voice connection, the close report and the settlement.
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraProduct/Models/Talk/CloudTalkLog.h"

#include "VelloraProduct/Models/CloudVoice/CloudVoiceCloseRetry.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"
#include "VelloraSupport/Settle.h"

#include <QPointer>
#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

// --- Stop, sleep, end ----------------------------------------------------------------

QCoro::Task<> CloudTalkModel::stop() {
    // A live conversation goes through the full ending. A connecting one is only flagged and its
    // start resumed with false, which leaves the clearing up to the start's own code.
    if (m_state.phase == Phase::live) {
        const QString reason = QStringLiteral("user_stopped");
        const Outcome ended = Outcome::ended();
        co_await end(reason, ended);
        co_return;
    }
    if (m_state.phase == Phase::connecting) {
        m_stopRequested = true;
        setStatus(QStringLiteral("Cancelling\u2026"));
        resumeStart(false);
    }
}

QCoro::Task<> CloudTalkModel::systemWillSleep() {
    if (m_state.phase == Phase::live) {
        const QString reason = QStringLiteral("system_sleep");
        const Outcome slept =
            Outcome::ended(QStringLiteral("The computer went to sleep, so the conversation ended. Your notes were kept."));
        // Awaited, so this task completes only after finishing has run, including the close
        // report.
        co_await end(reason, slept);
    } else if (m_state.phase == Phase::connecting) {
        co_await stop();
    }
}

// Gives the text shown while the ending is in progress. conclude() later replaces it with the
// final status.
QString CloudTalkModel::finalizingStatus(const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::Case::ended:
        return outcome.text.value_or(QStringLiteral("Conversation ended"));
    case Outcome::Case::failed:
        return outcome.text.value_or(QString());
    case Outcome::Case::idle:
        return QStringLiteral("Ending conversation\u2026");
    case Outcome::Case::cancelled:
        return QStringLiteral("Cancelling\u2026");
    }
    return {};
}

QCoro::Task<> CloudTalkModel::end(QString reason, Outcome outcome) {
    // Leaving the live phase below, before anything is awaited, makes a second stop or sleep
    // request return here.
    if (m_state.phase != Phase::live) co_return;
    const QUuid run = m_runID;
    m_state.phase = Phase::finalizing;
    m_state.status = finalizingStatus(outcome);
    // Clears any close event left from earlier, so that waitForClose() is not answered by it.
    m_closeLatch.reset();
    publish();
    CloudTalkLog::stopRequested(m_log, reason, m_state.seconds, qint64(m_state.lines.size()), qint64(m_state.changes.size()));
    // Passing true keeps the peer open while the server is told, so the close command can still
    // travel over the voice connection.
    co_await finish(run, reason, m_state.providerSeconds, outcome, true);
}

// --- Finishing ---------------------------------------------------------------------------

QCoro::Task<> CloudTalkModel::finish(QUuid run, QString reason, std::optional<double> providerSeconds, Outcome outcome,
                                     bool serverFirst) {
    QPointer self(this);
    if (m_runID != run) co_return;
    // Finishing runs once per run. A later caller waits for the task in progress and its own
    // reason and outcome are ignored: if a stop is finishing and the connection then drops, the
    // ending stays "user_stopped".
    if (m_finishing && m_finishing->first == run) {
        const SharedTask<bool> running = m_finishing->second;
        co_await running.result();
        co_return;
    }
    const SharedTask<bool> task =
        SharedTask<bool>::start([self, run, reason, providerSeconds, outcome, serverFirst]() -> QCoro::Task<bool> {
            if (self) co_await self->performFinish(run, reason, providerSeconds, outcome, serverFirst);
            co_return true;
        });
    m_finishing = std::make_pair(run, task);
    co_await task.result();
    // The entry is cleared only if it is still this task, since another finishing may have taken
    // its place during the wait.
    if (self && m_finishing && m_finishing->first == run && m_finishing->second.sameAs(task)) m_finishing.reset();
}

// Cancels the timers that belong to a running connection, the interruption timer included. That
// one may have started this finishing, which is why it does not await it.
void CloudTalkModel::stopConnectionTimers() {
    m_clockTask.cancel();
    m_clockTask = {};
    m_renewalTask.cancel();
    m_renewalTask = {};
    m_interruptionTask.cancel();
    m_interruptionTask = {};
    m_state.reconnecting = false;
}

double CloudTalkModel::measuredSeconds() const {
    if (!m_startedAt) return 0;
    // Clamped at zero, because the wall clock can be set back during a conversation.
    return std::max(0.0, double(m_startedAt->msecsTo(now())) / 1000.0);
}

namespace {
QString closeFailureSentence(qint64 minutes, qint64 credits) {
    return u"Vellora could not tell the service this conversation ended. It will keep trying when you are back online "
           u"and the next time you open the app; until the service hears it, it can bill this conversation up to its "_s
           + QString::number(minutes) + u"-minute limit (" + QString::number(credits) + u" credits).";
}
} // namespace

// Runs in a fixed order: freeze the state, write the ledger, silence the microphone, report the
// close, show the result, then wait for the final bill. The run is checked again after awaits, so
// that an old finishing does not write into a new conversation.
QCoro::Task<> CloudTalkModel::performFinish(QUuid run, QString reason, std::optional<double> providerSeconds, Outcome outcome,
                                            bool serverFirst) {
    QPointer self(this);
    const auto current = [&] { return self && m_runID == run; };
    if (!current()) co_return;
    // Taken before any closing step, so the time spent on closing is not reported as conversation
    // time.
    const double measured = measuredSeconds();
    if (m_state.phase == Phase::live || m_state.phase == Phase::connecting) {
        m_state.phase = Phase::finalizing;
        m_state.status = finalizingStatus(outcome);
    }
    stopConnectionTimers();
    // Removing the peer from the model keeps relay() and setMuted() from using it, while this
    // local pointer keeps it alive for the closing steps.
    const std::shared_ptr<LiveVoicePeer> peer = std::exchange(m_peer, {});
    // A pending start or mute change would otherwise stay suspended until its own timeout. Both
    // are answered with false.
    resumeStart(false);
    resumeMute(false);
    m_state.level = 0;
    m_state.changingMute = false;
    publish();
    CloudVoiceOpenSessions* ledger = &m_work.openCloudVoice();
    if (m_state.session) {
        const QDateTime seen = now();
        // Written before the network is used, so the ledger already holds the measured time and
        // the reason if the report fails. The entry is marked finished only once a receipt has
        // arrived.
        ledger->update(m_state.session->id, [&](CloudVoiceOpenSessions::Entry& entry) {
            entry.measuredSeconds = measured;
            entry.providerSeconds = providerSeconds;
            entry.reason = reason;
            entry.lastSeenAt = seen;
        });
    }
    // The microphone goes off before the slower closing steps, so no speech is sent while they
    // run.
    if (peer) co_await peer->setMicrophoneEnabled(false);
    if (!self) co_return;
    // With no session to report, or when the connection was already lost, the peer is closed at
    // once. In the server-first case the peer and its event feed stay open, because the answer to
    // the close command arrives through them.
    if (!(serverFirst && m_state.session)) {
        if (peer) co_await LiveVoicePeer::close(peer, m_options.peerCloseBound);
        if (!self) co_return;
        if (m_events) std::exchange(m_events, {})->finish();
        resumeClose(std::nullopt);
    }

    std::optional<QString> sessionID;
    std::optional<VoiceCloudCloseReceipt> receipt;
    std::optional<QString> settleFailure;
    if (m_state.session) {
        sessionID = m_state.session->id;
        const VoiceCloudSession closing = *m_state.session;
        const std::function<void()> ignore = [] {};
        QCoro::Task<VoiceCloudCloseReceipt> reporting =
            serverFirst && peer ? closeKeepingPeerAvailable(peer, *sessionID, measured, providerSeconds, reason, run)
                                : closeReporting(*sessionID, measured, providerSeconds, reason, run, ignore);
        // Turns a thrown error into a value, so success and failure continue along the same path
        // and the conversation is concluded either way.
        WorkOutcome<VoiceCloudCloseReceipt> closed = co_await settle(reporting);
        if (!current()) co_return;
        receipt = std::move(closed.value);
        const std::exception_ptr error = closed.error;
        if (receipt) {
            ledger->finished(*sessionID);
            CloudTalkLog::closed(m_log, *sessionID, reason, receipt->session, measured, providerSeconds);
        } else {
            ledger->update(*sessionID, [](CloudVoiceOpenSessions::Entry& entry) { ++entry.failedCloses; });
            CloudTalkLog::closeReportFailed(m_log, *sessionID, error);
            // Rounds up to whole minutes: 1800 seconds give 30, and 1801 give 31. The sentence
            // must not name a limit below what can be billed.
            const qint64 minutes = (heldSeconds(closing) + 59) / 60;
            // The larger of the two figures is shown, for the same reason.
            const qint64 credits = std::max(m_state.holdCredits.value_or(0), closing.reservedCredits);
            settleFailure = closeFailureSentence(minutes, credits);
        }
    }
    if (!current()) co_return;
    // In the server-first path the feed has stayed open until now. After the other path it is
    // already gone and this does nothing.
    if (m_events) std::exchange(m_events, {})->finish();
    resumeClose(std::nullopt);
    // Uses the logical start when there is one and otherwise the measured time, which counts from
    // m_startedAt.
    m_state.seconds = m_logicalStartedAt ? std::max(0.0, double(m_logicalStartedAt->msecsTo(now())) / 1000.0) : measured;
    m_state.muted = false;
    m_state.expiryWarning.reset();
    if (receipt) {
        m_state.receipt = receipt;
        m_state.session = receipt->session;
        m_state.balance = receipt->balanceAfter;
    }
    // The ending is shown before the bill is final, so the user does not have to wait for the
    // polling below.
    conclude(outcome, receipt, settleFailure);
    // Without a receipt there is nothing to settle yet; the ledger keeps the open session.
    if (!sessionID || !receipt) co_return;

    VoiceCloudCloseReceipt settled = *receipt;
    // The first receipt can precede the final bill. Polling replaces it when a settled snapshot
    // arrives in time; otherwise the first receipt stays and refreshReceipt() can complete it
    // later.
    if (!receipt->session.isSettled()) {
        m_state.awaitingFinalBill = true;
        publish();
        const std::optional<VoiceCloudCloseReceipt> polled = co_await pollUntilSettled(*sessionID, run);
        if (!current()) co_return;
        m_state.awaitingFinalBill = false;
        if (polled) {
            m_state.receipt = polled;
            m_state.session = polled->session;
            conclude(outcome, polled, std::nullopt);
            settled = *polled;
        }
        publish();
    }
    if (settled.session.isSettled()) {
        const std::optional<BillingStatus> billing = co_await m_context.reloadBilling();
        if (!current()) co_return;
        // The freshly loaded balance is preferred. If it cannot be loaded, the one from the
        // receipt is used.
        m_state.balance = billing ? std::optional<qint64>(billing->credits.balance) : settled.balanceAfter;
        publish();
    }
    if (m_evidenceSink)
        m_evidenceSink(QStringLiteral("live-session-closed"), {{QStringLiteral("sessionId"), *sessionID},
                                                               {QStringLiteral("reason"), reason},
                                                               {QStringLiteral("reportedSeconds"), measured},
                                                               {QStringLiteral("changes"), qint64(m_state.changes.size())}});
}

// Called once with the first result and again when polling brings a settled receipt, so the phase
// and status can change after the ending is first shown.
void CloudTalkModel::conclude(const Outcome& outcome, const std::optional<VoiceCloudCloseReceipt>& settled,
                              const std::optional<QString>& settleFailure) {
    const CloudTalkRules::Conclusion shown =
        CloudTalkRules::conclusion(outcome, m_state.receipt.has_value(), settled, settleFailure);
    m_state.phase = shown.phase;
    m_state.status = shown.status;
    publish();
}

// --- Mute ---------------------------------------------------------------------------------

QCoro::Task<> CloudTalkModel::setMuted(bool muted) {
    // One change at a time: a request during a pending change, or for the state already reached,
    // is ignored and not queued.
    if (m_state.phase != Phase::live || m_state.changingMute || muted == m_state.muted || !m_peer) co_return;
    QPointer self(this);
    const std::shared_ptr<LiveVoicePeer> peer = m_peer;
    m_state.changingMute = true;
    // Must be cleared before the command is sent. The answer can come while the send is still
    // awaited, and resumeMute() then latches it for waitForMute().
    m_muteLatch.reset();
    m_muteChange = muted;
    const QUuid run = m_runID;
    publish();
    const auto current = [&] { return self && m_runID == run; };
    std::optional<QString> sendFailure;
    if (muted) {
        // Muting acts locally first, so it holds whether or not the service answers. A failed send
        // or a missing confirmation changes only the status text.
        co_await peer->setMicrophoneEnabled(false);
        if (current()) {
            m_state.muted = true;
            m_state.level = 0;
            setStatus(QStringLiteral("Muted \u00b7 The conversation keeps running and using credits"));
            try {
                const LiveClientEvent command = LiveClientEvent::of(LiveClientEvent::Case::mute);
                co_await send(command, peer);
            } catch (const Error& error) {
                sendFailure = u"Muted on this computer \u00b7 "_s + error.description();
            }
            if (self && !sendFailure) {
                const bool acknowledged = co_await waitForMute(run);
                if (current() && m_state.phase == Phase::live) {
                    if (!acknowledged)
                        setStatus(QStringLiteral("Muted on this computer \u00b7 The voice service did not confirm; the "
                                                 "conversation keeps running and using credits"));
                    m_log.notice("Cloud Talk mute acknowledged=", Public(acknowledged));
                }
            }
        }
    } else {
        // Unmuting goes the other way round: the microphone opens only after the service confirms.
        // A failed send or no answer leaves it muted, so the user is not shown as muted while
        // being heard.
        try {
            const LiveClientEvent command = LiveClientEvent::of(LiveClientEvent::Case::unmute);
            co_await send(command, peer);
        } catch (const Error& error) {
            sendFailure = error.description();
        }
        if (self && !sendFailure) {
            const bool acknowledged = co_await waitForMute(run);
            if (current() && m_state.phase == Phase::live) {
                if (!acknowledged) {
                    setStatus(
                        QStringLiteral("The voice service did not confirm unmute, so your microphone stays muted. Try again."));
                } else {
                    co_await peer->setMicrophoneEnabled(true);
                    // Enabling the microphone is itself awaited, so the conversation may have
                    // ended meanwhile. The mute state is changed only if it has not.
                    if (current() && m_state.phase == Phase::live) {
                        m_state.muted = false;
                        setStatus(QStringLiteral("Listening"));
                        m_log.notice("Cloud Talk unmute acknowledged");
                    }
                }
            }
        }
    }
    if (!self) co_return;
    // A failed send is shown only while its run is current and live.
    if (sendFailure && m_runID == run && m_state.phase == Phase::live) setStatus(*sendFailure);
    // Another run may already have a mute change of its own, which this one must not clear.
    if (m_runID == run) {
        m_state.changingMute = false;
        m_muteChange.reset();
        publish();
    }
}

// Returns true for a confirmation and false after five seconds without one. An answer that came
// during the send is taken from the latch without waiting.
QCoro::Task<bool> CloudTalkModel::waitForMute(QUuid run) {
    if (m_muteLatch) {
        const bool latched = *std::exchange(m_muteLatch, std::nullopt);
        co_return latched;
    }
    // Marks this wait so that its timer cannot end another. If a mute is confirmed after one
    // second and an unmute begins at once, the first timer still fires at five seconds, finds a
    // different ID and does nothing.
    const QUuid wait = QUuid::createUuid();
    m_muteWait = wait;
    auto waiter = TalkSingleResume<bool>::make();
    m_muteWaiter = waiter;
    [](QPointer<CloudTalkModel> self, QUuid run, QUuid wait, Sleeper sleep, std::stop_token lifetime) -> QCoro::Task<> {
        co_await sleep(5, lifetime);
        if (!lifetime.stop_requested() && self && self->m_runID == run && self->m_muteWait == wait) self->resumeMute(false);
    }(QPointer(this), run, wait, m_options.sleep, m_lifetime.get_token());
    const bool acknowledged = co_await TalkSingleResume<bool>::wait(waiter);
    co_return acknowledged;
}

void CloudTalkModel::resumeMute(bool value) {
    if (m_muteWaiter) {
        std::exchange(m_muteWaiter, {})->resume(value);
        return;
    }
    // Only a confirmation is kept for later. A false with no waiter is dropped, so it cannot make
    // the next wait fail.
    if (m_state.changingMute && value) m_muteLatch = true;
}

// --- Closing the voice connection -----------------------------------------------------------

QCoro::Task<VoiceCloudCloseReceipt> CloudTalkModel::closeKeepingPeerAvailable(std::shared_ptr<LiveVoicePeer> peer,
                                                                              QString sessionID, double reportedSeconds,
                                                                              std::optional<double> providerSeconds,
                                                                              QString reason, QUuid run) {
    // Reports the close to the server while the peer stays usable, and closes the peer at the
    // latest when the report is slow or has failed once. It returns only when both the report and
    // the peer's close are done.
    QPointer self(this);
    const QUuid generation = m_transportGeneration;
    auto holder = std::make_shared<std::optional<SharedTask<bool>>>();
    const auto startPeerClose = [self, peer, run, generation, holder](bool gracefully) {
        // Three events can ask for the close: a failed attempt, the deadline and the finished
        // report. The first one decides whether it is graceful, and later requests have no effect.
        if (*holder) return;
        holder->emplace(SharedTask<bool>::start([self, peer, run, generation, gracefully]() -> QCoro::Task<bool> {
            if (self)
                co_await self->closePeer(peer, run, generation, gracefully);
            else
                co_await LiveVoicePeer::close(peer, 5);
            co_return true;
        }));
    };
    // Runs at the first failed attempt, so the service is told over the voice connection while the
    // retries continue.
    const std::function<void()> attemptFailed = [startPeerClose] { startPeerClose(true); };
    // The report's outcome is kept beside the task: a large value carried
    // through a co_await temporary does not survive GCC 12.
    struct Report {
        std::optional<VoiceCloudCloseReceipt> receipt;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Report>();
    const SharedTask<bool> report = SharedTask<bool>::start(
        [self, sessionID, reportedSeconds, providerSeconds, reason, run, attemptFailed, outcome]() -> QCoro::Task<bool> {
            try {
                if (!self) throw CancelledError();
                VoiceCloudCloseReceipt receipt =
                    co_await self->closeReporting(sessionID, reportedSeconds, providerSeconds, reason, run, attemptFailed);
                outcome->receipt = receipt;
            } catch (...) {
                outcome->error = std::current_exception();
            }
            co_return true;
        });
    // Never more than five seconds: a closeTimeout of 3 waits 3, and one of 12 waits 5.
    const double reportWait = std::min(m_options.closeTimeout, 5.0);
    const std::function<QCoro::Task<>()> awaitReport = [report]() -> QCoro::Task<> { co_await report.result(); };
    const bool reported = co_await LiveVoiceDeadline::wait(reportWait, awaitReport);
    // A report that finished in time needs no close command, so the peer is closed directly. A
    // late one asks for a graceful close, unless a failed attempt has already started it.
    startPeerClose(!reported);
    const SharedTask<bool> closing = **holder;
    co_await closing.result();
    // The deadline ended only the waiting, not the report. Its retries may still be running, and
    // their result is needed here.
    co_await report.result();
    // Passes the report's failure on to performFinish(), which settles it into an error value.
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return *outcome->receipt;
}

// When graceful, sends the close command and waits for the service's answer before closing the
// peer. The peer is closed in either case, even if the command could not be sent.
QCoro::Task<> CloudTalkModel::closePeer(std::shared_ptr<LiveVoicePeer> peer, QUuid run, QUuid generation, bool gracefully) {
    QPointer self(this);
    if (gracefully) {
        const std::function<QCoro::Task<>()> inBand = [self, peer, run, generation]() -> QCoro::Task<> {
            if (!self || self->m_runID != run) co_return;
            try {
                const LiveClientEvent command = LiveClientEvent::of(LiveClientEvent::Case::close);
                co_await self->send(command, peer);
            } catch (...) {
                co_return;
            }
            if (!self || self->m_transportGeneration != generation) co_return;
            co_await self->waitForClose(run);
        };
        // The whole exchange, sending included, gets the shorter of the two limits, so a silent
        // service cannot hold up the close.
        co_await LiveVoiceDeadline::wait(std::min(m_options.peerCloseBound, m_options.closeTimeout), inBand);
    }
    // The options belong to the model, so a fixed bound is used once the model is gone.
    const double bound = self ? m_options.peerCloseBound : 5.0;
    const bool closed = co_await LiveVoicePeer::close(peer, bound);
    if (!self) co_return;
    if (!closed) CloudTalkLog::peerCloseSlow(m_log, bound);
    // With the peer closed, no close event can be expected from it, so a waiter still pending is
    // released with none.
    if (m_runID == run) resumeClose(std::nullopt);
}

// Waits for the service's close event for up to closeTimeout seconds. The result is empty when the
// time runs out or the connection goes first.
QCoro::Task<std::optional<CloudTalkModel::CloseEvent>> CloudTalkModel::waitForClose(QUuid run) {
    // The event can arrive while the close command is still being sent. resumeClose() has then
    // latched it, and it is used at once.
    if (m_closeLatch) {
        const std::optional<CloseEvent> latched = *std::exchange(m_closeLatch, std::nullopt);
        m_log.info("Cloud Talk session.closed had already arrived when End began waiting");
        co_return latched;
    }
    // A second wait ends the pending one with no event first.
    if (m_closeWaiter) std::exchange(m_closeWaiter, {})->resume(std::nullopt);
    auto waiter = TalkSingleResume<std::optional<CloseEvent>>::make();
    m_closeWaiter = waiter;
    const double timeout = m_options.closeTimeout;
    m_closeTimer =
        TaskHandle::start([self = QPointer(this), run, timeout, sleep = m_options.sleep](std::stop_token stop) -> QCoro::Task<> {
            co_await sleep(timeout, stop);
            // Does nothing if the wait was already answered or the run has changed.
            if (stop.stop_requested() || !self || self->m_runID != run || !self->m_closeWaiter) co_return;
            CloudTalkLog::closeDidNotArrive(self->m_log, timeout);
            self->resumeClose(std::nullopt);
        });
    const std::optional<CloseEvent> event = co_await TalkSingleResume<std::optional<CloseEvent>>::wait(waiter);
    co_return event;
}

// --- Close report and settlement ---------------------------------------------------------------

QCoro::Task<VoiceCloudCloseReceipt> CloudTalkModel::closeReporting(QString sessionID, double reportedSeconds,
                                                                   std::optional<double> providerSeconds, QString reason,
                                                                   QUuid run, std::function<void()> attemptFailed) {
    // Sends the close report with retries, for as long as the same run and the same account are
    // current. The account is fixed here, so a report is not sent under another user's sign-in.
    QPointer self(this);
    const std::optional<AccountSession> account = m_context.session();
    // Client and token are shared by all attempts, so a client renewed in one attempt is also used
    // by the next.
    auto voice = std::make_shared<VoiceCloudClient>(client());
    auto token = std::make_shared<std::optional<QString>>(account ? std::optional(account->token) : std::nullopt);
    CloudVoiceCloseRetry::Options options;
    options.transitDelays = m_options.closeRetryDelays;
    options.conflictDelays = m_options.conflictRetryDelays;
    options.sleep = m_options.sleep;
    // Tells the retry helper whether going on still makes sense; a new run or a destroyed model
    // makes it false.
    options.proceed = [self, run] { return self && self->m_runID == run; };
    options.retried = [self](int attempt, const VoiceCloudFailure& failure) {
        if (self)
            self->m_log.notice("Cloud Talk close report retried: attempt=", Public(attempt),
                               " code=", Public(failure.code().value_or(QString())), " status=", Public(failure.status()));
    };
    const std::function<QCoro::Task<VoiceCloudCloseReceipt>()> attempt =
        [self, run, account, voice, token, sessionID, reportedSeconds, providerSeconds, reason,
         attemptFailed]() -> QCoro::Task<VoiceCloudCloseReceipt> {
        if (!self || self->m_runID != run) throw CancelledError();
        const std::optional<AccountSession> now = self->m_context.session();
        // Compares tenant and user but not the token, so a renewed token counts as the same
        // account. Being signed out both then and now also counts as the same.
        const bool sameAccount =
            (!now && !account) || (now && account && now->tenant.id == account->tenant.id && now->user.id == account->user.id);
        if (!sameAccount) throw CancelledError();
        // A routine renewal of the token must not leave a billed session open.
        if (now && *token != now->token) {
            *voice = self->client();
            *token = now->token;
        }
        const VoiceCloudClient current = *voice;
        try {
            VoiceCloudCloseReceipt receipt = co_await current.close(sessionID, reportedSeconds, providerSeconds, reason);
            co_return receipt;
        } catch (const VoiceCloudFailure&) {
            // Signals each failed attempt before the retry helper sees the error. Repeats are
            // harmless, since the peer's close starts only once.
            if (self && attemptFailed) attemptFailed();
            throw;
        }
    };
    VoiceCloudCloseReceipt receipt = co_await CloudVoiceCloseRetry::send(options, attempt);
    co_return receipt;
}

// Asks for the session up to settleAttempts times and returns a receipt once it is settled, or
// nothing. It sleeps before each request: 5 attempts at an interval of 2 seconds take at least 10
// seconds.
QCoro::Task<std::optional<VoiceCloudCloseReceipt>> CloudTalkModel::pollUntilSettled(QString sessionID, QUuid run) {
    QPointer self(this);
    const int attempts = m_options.settleAttempts;
    const double interval = m_options.settleInterval;
    const Sleeper sleeper = m_options.sleep;
    const std::stop_token lifetime = m_lifetime.get_token();
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        co_await sleeper(interval, lifetime);
        if (lifetime.stop_requested() || !self || m_runID != run) co_return std::nullopt;
        std::optional<VoiceCloudSession> snapshot;
        // A failed request uses up one attempt and leaves the snapshot empty, so a brief network
        // fault does not end the polling.
        try {
            const VoiceCloudClient voice = client();
            snapshot = co_await voice.snapshot(sessionID);
        } catch (...) {}
        if (!self || m_runID != run) co_return std::nullopt;
        if (snapshot && snapshot->isSettled()) {
            CloudTalkLog::settled(m_log, attempt, *snapshot);
            co_return VoiceCloudCloseReceipt{*snapshot, std::nullopt, true};
        }
    }
    CloudTalkLog::stillSettling(m_log, attempts);
    co_return std::nullopt;
}

QCoro::Task<> CloudTalkModel::refreshReceipt() {
    // Not run while a conversation is busy or performFinish() is polling, as both write the same
    // receipt.
    if (isBusy() || m_state.awaitingFinalBill) co_return;
    QPointer self(this);
    const QUuid run = m_runID;
    // Open sessions are finished first. If a continuation is still pending afterwards, the next
    // check returns without touching the receipt.
    if (m_state.pendingContinuation) {
        co_await finishOpenSessions();
        if (!self) co_return;
    }
    if (m_runID != run || m_state.pendingContinuation || !m_state.receipt || m_state.receipt->session.isSettled()) co_return;
    std::optional<VoiceCloudSession> snapshot;
    try {
        const VoiceCloudClient voice = client();
        snapshot = co_await voice.snapshot(m_state.receipt->session.id);
    } catch (...) {
        co_return;
    }
    // The receipt may have been replaced during the request, so its session ID must still match
    // the snapshot before anything is overwritten.
    if (!self || m_runID != run || !m_state.receipt || m_state.receipt->session.id != snapshot->id || !snapshot->isSettled())
        co_return;
    m_state.receipt = VoiceCloudCloseReceipt{*snapshot, std::nullopt, true};
    m_state.session = *snapshot;
    publish();
    const std::optional<BillingStatus> billing = co_await m_context.reloadBilling();
    if (!self) co_return;
    // Unlike performFinish(), this clears the balance when it cannot be loaded, so no figure from
    // before the settlement stays on display.
    m_state.balance = billing ? std::optional<qint64>(billing->credits.balance) : std::nullopt;
    // The status is matched by its exact text. If that sentence is changed where it is produced,
    // it must change here too, or the settling note stays on screen.
    if (m_state.phase == Phase::ended && m_state.status == u"Conversation ended \u00b7 The service is still settling it")
        m_state.status = QStringLiteral("Conversation ended");
    publish();
    CloudTalkLog::settledOnReopen(m_log, *snapshot);
}

} // namespace vellora
