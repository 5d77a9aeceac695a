/*
 * Runs one cloud transcription from the peer's offer to the settled bill. open() connects a peer
 * whose events pass through a queue on the main thread into handle(), which grows the turns and
 * wakes the coroutine waiting for the session's start or its last turn. stop() commits the audio,
 * waits for open turns, tears the peer down and reports the close, after which settle() can poll
 * for the final figures. m_phase decides which events still count, and m_run names the current
 * attempt, so work left over from an earlier one can tell that it is stale. Where a ledger is
 * configured, it records the session along the way for a close that has to be made later.
 */
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptionSession.h"

#include "VelloraProduct/Models/CloudVoice/CloudVoiceCloseRetry.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/Utf8.h"

#include <QPointer>
#include "VelloraSupport/Wakeup.h"
#include <cmath>
#include <deque>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString lowerUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

const QString connectionLost = u"The transcription connection was lost."_s;
const QString notStarted = u"The transcription service did not start the session. Try again, or record on this computer."_s;

qint64 millisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<qint64>(DiagnosticLog::milliseconds(start));
}

bool isVoiceFailure(const std::exception& error) { return dynamic_cast<const VoiceCloudFailure*>(&error) != nullptr; }

} // namespace

// The FIFO between the peer's threads and the main thread. Pushes are
// queued invocations onto the main thread; one reader takes them in order.
class CloudTranscriptionSession::EventQueue : public QObject {
public:
    void push(LiveVoicePeerEvent event) {
        // Events pushed after finish() are dropped, while those queued before it can still be
        // taken out.
        if (m_finished) return;
        m_items.push_back(std::move(event));
        wake();
    }
    void finish() {
        m_finished = true;
        wake();
    }
    // The next event; none once finished and empty.
    static QCoro::Task<std::optional<LiveVoicePeerEvent>> next(std::shared_ptr<EventQueue> queue) {
        // The queue is checked before the first wait and again after each wake, so an event pushed
        // while the reader was busy is found without a wake-up of its own. There is room for one
        // reader only: a second would replace m_reader and leave the first waiting.
        while (queue->m_items.empty() && !queue->m_finished) {
            queue->m_reader = Wakeup::make();
            co_await Wakeup::wait(queue->m_reader);
        }
        if (queue->m_items.empty()) co_return std::nullopt;
        LiveVoicePeerEvent event = std::move(queue->m_items.front());
        queue->m_items.pop_front();
        co_return event;
    }

private:
    void wake() {
        // Taken out before it fires, so several pushes in a row wake the reader once and it finds
        // the rest in the queue.
        if (auto reader = std::exchange(m_reader, nullptr)) Wakeup::fire(reader);
    }
    std::deque<LiveVoicePeerEvent> m_items;
    bool m_finished = false;
    std::shared_ptr<Wakeup> m_reader;
};

// A one-shot waiter yielding a flag, resumed once on the next pass of the
// event loop, so a resumer never runs the waiting coroutine inside itself.
class CloudTranscriptionSession::Waiter {
public:
    static void resume(const std::shared_ptr<Waiter>& waiter, bool flag) {
        // The first result stands: a timeout that comes after the awaited event can no longer
        // change the flag.
        if (waiter->m_wakeup->fired()) return;
        waiter->m_flag = flag;
        Wakeup::fire(waiter->m_wakeup);
    }
    // Takes the pointer by value, so the coroutine keeps the waiter alive after the session has
    // let go of its own reference.
    static QCoro::Task<bool> wait(std::shared_ptr<Waiter> waiter) {
        co_await Wakeup::wait(waiter->m_wakeup);
        co_return waiter->m_flag;
    }

private:
    std::shared_ptr<Wakeup> m_wakeup = Wakeup::make();
    bool m_flag = false;
};

// The state of one close report, shared by its callers. The first caller fills in the receipt or
// the error, then sets finished and resumes done; those who join look at the error before they
// read the receipt.
struct CloudTranscriptionSession::SharedClose {
    std::shared_ptr<Waiter> done = std::make_shared<Waiter>();
    bool finished = false;
    std::optional<VoiceCloudCloseReceipt> receipt;
    std::exception_ptr error;
};

CloudTranscriptionSession::CloudTranscriptionSession(Configuration configuration, QObject* parent)
    : QObject(parent), m_config(std::move(configuration)), m_allowedClientEvents(TranscriptionClientEvent::allowed()) {}

// Releasing the session closes nothing and reports nothing; it only lets its
// waiting coroutines end, each of which then finds the session gone.
CloudTranscriptionSession::~CloudTranscriptionSession() {
    m_run = QUuid::createUuid();
    resumeCreated(false);
    resumeCompletion();
    if (auto queue = std::exchange(m_events, nullptr)) queue->finish();
}

QString CloudTranscriptionSession::phaseName(Phase phase) {
    switch (phase) {
    case Phase::connecting:
        return u"connecting"_s;
    case Phase::live:
        return u"live"_s;
    case Phase::stopping:
        return u"stopping"_s;
    case Phase::closed:
        return u"closed"_s;
    case Phase::lost:
        return u"lost"_s;
    }
    return {};
}

void CloudTranscriptionSession::changed() {
    if (m_onChange) m_onChange();
}

// MARK: opening

QCoro::Task<> CloudTranscriptionSession::open(QStringList languages, QStringList keywords, QString prompt) {
    // The session can be deleted while this coroutine is suspended, so self is checked after a
    // wait before members are touched again.
    QPointer<CloudTranscriptionSession> self(this);
    const auto start = std::chrono::steady_clock::now();
    const QUuid run = QUuid::createUuid();
    // tearDown() and the destructor replace this identifier, which is how the drain, the timers
    // and the checks below notice that their opening is over.
    m_run = run;

    // The last reference may be dropped on a peer thread by the callback, or inside one of the
    // queue's own invocations. deleteLater() leaves the deletion to the event loop of the thread
    // the queue lives in.
    auto queue = std::shared_ptr<EventQueue>(new EventQueue, [](EventQueue* q) { q->deleteLater(); });
    // Holds the queue and not the session, so an event that arrives after the session is gone
    // touches nothing of it.
    LiveVoicePeer::EventHandler callback = [queue](const LiveVoicePeerEvent& event) {
        QMetaObject::invokeMethod(
            queue.get(), [queue, event] { queue->push(event); }, Qt::QueuedConnection);
    };
    std::shared_ptr<LiveVoicePeer> peer = m_config.peerFactory(std::move(callback));
    m_peer = peer;
    m_events = queue;
    // Not awaited: it runs on by itself until the queue is finished or the run changes. It starts
    // before the offer is made, so events that come during the handshake are already being read.
    drain(queue, run);

    // co_await is not allowed inside a catch handler, so the error is carried out of it and the
    // clean-up is awaited afterwards.
    std::exception_ptr failure;
    QString reason = u"connect_failed"_s;
    try {
        const QString offer = co_await peer->createOffer();
        if (!self) co_return;
        // A stop() during the opening changes the run in tearDown(), and the opening then ends as
        // cancelled.
        if (m_run != run) throw CancelledError();
        const VoiceCloudTranscriptionOpening opening = co_await openReplayingOnce(offer, languages, keywords, prompt);
        if (!self) co_return;
        // Stored before the run is compared: when the opening was cancelled meanwhile,
        // failOpening() still finds the session here and closes it.
        m_session = opening.session;
        m_balance = opening.balance;
        m_reservedCredits = opening.session.reservedCredits;
        if (m_run != run) throw CancelledError();
        // The session may narrow what this client can send but not widen it. When the service
        // names no connection, the full set from the constructor stays.
        if (opening.connection)
            m_allowedClientEvents = TranscriptionClientEvent::allowed() & opening.connection->allowedClientEventTypes();
        // An answer without SDP, or one that repeats an earlier opening, belongs to a session this
        // peer cannot join. It is given up here, and failOpening() closes it under the reason
        // open_lost.
        if (!opening.sdp || opening.replayed) {
            m_log.error("Cloud transcription opening was lost; closing the session it opened");
            reason = u"open_lost"_s;
            throw VoiceCloudFailure(VoiceCloudFailure::Kind::unavailable(), 0, VoiceCloudFailure::openLost,
                                    u"The connection dropped while cloud transcription was opening, so nothing was "
                                    u"recorded. The service bills its short minimum for the session it opened."_s);
        }
        m_log.notice("Cloud transcription session opened: session=", Hashed(opening.session.id),
                     " reservedSeconds=", Public(opening.session.reservedSeconds),
                     " creditsPerMinute=", Public(opening.session.creditsPerMinute), " ms=", Public(millisecondsSince(start)));
        co_await peer->accept(*opening.sdp);
        if (!self) co_return;
        if (m_run != run) throw CancelledError();
        const bool created = co_await waitForCreated(run);
        if (!self) co_return;
        if (!created) throw VoiceCloudFailure(VoiceCloudFailure::Kind::unavailable(), 0, std::nullopt, notStarted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With the session gone there are no members left to clean up, so the error is passed on
        // at once.
        if (!self) std::rethrow_exception(failure);
        co_await failOpening(reason, failure);
        std::rethrow_exception(failure);
    }
    // Turns count from here on, as handle() ignores deltas and completions while connecting.
    m_phase = Phase::live;
    m_startedAt = m_config.now();
    if (m_session && m_config.ledger) {
        const QDateTime at = *m_startedAt;
        // Until this update the entry has no start time, which tells a session that was only
        // opened from one that went live.
        m_config.ledger->update(m_session->id, [at](CloudVoiceOpenSessions::Entry& e) {
            e.startedAt = at;
            e.lastSeenAt = at;
        });
    }
    m_log.notice("Cloud transcription live after ", Public(millisecondsSince(start)), " ms");
    changed();
}

QCoro::Task<> CloudTranscriptionSession::failOpening(QString reason, std::exception_ptr) {
    QPointer<CloudTranscriptionSession> self(this);
    co_await tearDown();
    if (!self) co_return;
    // Runs after the peer is down. It closes only a session the service really opened and still
    // calls open, and leaves it alone when a stop() during the opening has already begun the
    // close.
    if (m_session && m_session->isOpen() && !m_closeStarted) co_await closeUnconnected(*m_session, reason);
}

QCoro::Task<VoiceCloudTranscriptionOpening> CloudTranscriptionSession::openReplayingOnce(QString offer, QStringList languages,
                                                                                         QStringList keywords, QString prompt) {
    QPointer<CloudTranscriptionSession> self(this);
    CloudVoiceOpenSessions* const ledger = m_config.ledger;
    // Both attempts below use this one identifier, so that the service can recognise the second as
    // a repeat and not as a new session.
    const QString operationID = lowerUuid();
    // Noted before the request goes out, so an opening whose answer never arrives is on record all
    // the same.
    if (ledger && m_config.account)
        ledger->openingSent(
            {operationID, u"transcription"_s, m_config.account->tenantID, m_config.account->userID, m_config.now(), 0});
    // The client is copied and the request is local, so the exchange can go on to its end even if
    // the session is deleted during a wait.
    const VoiceCloudClient client = m_config.client;
    const VoiceCloudClient::TranscriptionRequest request{operationID, offer,        languages,      keywords,
                                                         prompt,      std::nullopt, u"server_vad"_s};
    std::optional<VoiceCloudTranscriptionOpening> opening;
    std::exception_ptr error;
    try {
        opening = co_await client.openTranscription(request);
    } catch (const VoiceCloudFailure& failure) {
        // An offline failure leaves both opening and error empty, which is what leads to the one
        // replay below. Other failures are kept as the error and are not asked again.
        if (failure.kind().kind != VoiceCloudFailure::Case::offline) error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (!opening && !error) {
        if (self) m_log.error("Cloud transcription opening got no answer; asking once more with the same operation");
        try {
            opening = co_await client.openTranscription(request);
        } catch (const VoiceCloudFailure& failure) {
            // Offline twice is reported as a lost opening, because the first request may have
            // reached the service although its answer did not come back.
            if (failure.kind().kind == VoiceCloudFailure::Case::offline)
                error = std::make_exception_ptr(VoiceCloudFailure(
                    VoiceCloudFailure::Kind::of(VoiceCloudFailure::Case::offline), 0, VoiceCloudFailure::openLost,
                    u"Could not reach Vellora, so cloud transcription did not start. If the service opened it before "
                    u"the connection dropped, Vellora closes it the next time it reaches the service. Record on this "
                    u"computer instead; it stays free and works offline."_s));
            else
                error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        // Once the first request went unanswered the service may have
        // opened a billed session, whatever the replay says: keep the
        // opening until the sweep closes it by its operation.
        if (error && ledger) {
            ledger->openingUnanswered(operationID);
            std::rethrow_exception(error);
        }
    }
    if (error) {
        // Rethrown only to reach the exception object, which the ledger gets to judge the failure
        // by. Something not derived from std::exception tells nothing about the outcome, so the
        // opening is kept as unanswered.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            if (ledger) ledger->openingFailed(operationID, e);
        } catch (...) {
            if (ledger) ledger->openingUnanswered(operationID);
        }
        std::rethrow_exception(error);
    }
    if (self) remember(opening->session);
    if (ledger) ledger->openingAnswered(operationID);
    co_return *opening;
}

void CloudTranscriptionSession::remember(const VoiceCloudSession& session) {
    if (!m_config.ledger || !m_config.account) return;
    const QDateTime d = m_config.now();
    CloudVoiceOpenSessions::Entry entry;
    entry.sessionID = session.id;
    entry.kind = session.kind;
    entry.tenantID = m_config.account->tenantID;
    entry.userID = m_config.account->userID;
    entry.openedAt = d;
    entry.reservedSeconds = session.reservedSeconds;
    entry.reservedCredits = session.reservedCredits;
    // Starts out equal to openedAt; later updates move it on while openedAt stays.
    entry.lastSeenAt = d;
    m_config.ledger->opened(entry);
}

// Yields true on session.created or when the grace period after the channel opened runs out. An
// error event, a lost connection, a tear-down or the timeout below yields false.
QCoro::Task<bool> CloudTranscriptionSession::waitForCreated(QUuid run) {
    auto waiter = std::make_shared<Waiter>();
    m_createdWaiter = waiter;
    // The timer is a detached coroutine without captures: its parameters are copied into the
    // coroutine's frame, whereas captures would be gone with the temporary lambda at the end of
    // this statement. It is not cancelled, so on waking it checks that the same run is still
    // connecting.
    [](QPointer<CloudTranscriptionSession> self, QUuid run, double seconds, Sleeper sleep) -> QCoro::Task<> {
        co_await sleep(seconds, {});
        if (!self || self->m_run != run || self->m_phase != Phase::connecting) co_return;
        self->m_log.error("Cloud transcription first event did not arrive within ", Public(seconds), " s");
        self->resumeCreated(false);
    }(QPointer(this), run, m_config.connectTimeout, m_config.monotonicSleep);
    co_return co_await Waiter::wait(waiter);
}

void CloudTranscriptionSession::resumeCreated(bool flag) {
    // Takes the waiter out first, so later calls find none and do nothing. The same holds for
    // resumeCompletion().
    if (auto waiter = std::exchange(m_createdWaiter, nullptr)) Waiter::resume(std::move(waiter), flag);
}

void CloudTranscriptionSession::resumeCompletion() {
    if (auto waiter = std::exchange(m_completionWaiter, nullptr)) Waiter::resume(std::move(waiter), true);
}

QCoro::Task<> CloudTranscriptionSession::closeUnconnected(VoiceCloudSession session, QString reason) {
    QPointer<CloudTranscriptionSession> self(this);
    // Tells a stop() that comes later that the close is under way, so it joins this report and
    // leaves the ledger figures written here as they are.
    m_closeStarted = true;
    if (m_config.ledger) {
        const QDateTime at = m_config.now();
        m_config.ledger->update(session.id, [&](CloudVoiceOpenSessions::Entry& e) {
            // No audio was transcribed in a session that never went live, so zero seconds are
            // reported. The entry is filled in before the request, so a failed report leaves the
            // figures for a later one.
            e.measuredSeconds = 0;
            e.providerSeconds.reset();
            e.reason = reason;
            e.lastSeenAt = at;
        });
    }
    try {
        const VoiceCloudCloseReceipt receipt = co_await reportClose(session.id, 0, std::nullopt, reason);
        if (!self) co_return;
        m_session = receipt.session;
        if (receipt.balanceAfter) m_balance = receipt.balanceAfter;
        m_log.notice("Cloud transcription session that never went live was closed: session=", Hashed(session.id),
                     " reason=", Public(reason), " state=", Public(receipt.session.state),
                     " billedSeconds=", Public(receipt.session.billedSeconds.value_or(-1)));
    } catch (const std::exception& error) {
        // The failure ends here, so open() throws why the opening failed and not why the closing
        // did.
        if (!self) co_return;
        m_log.error("Cloud transcription session that never went live could not be closed; kept for later: session=",
                    Hashed(session.id), " reason=", Public(reason), " ", ErrorValue(error, isVoiceFailure(error)));
    }
}

QCoro::Task<VoiceCloudCloseReceipt> CloudTranscriptionSession::reportClose(QString sessionID, double reportedSeconds,
                                                                           std::optional<double> providerSeconds,
                                                                           QString reason) {
    // A session sends one report. A later caller joins it, and its own figures are ignored: if
    // closeUnconnected() reports 0 seconds and stop() then asks with 42, both get the receipt for
    // 0. m_close is kept afterwards, so a failed report gives later callers the same error and no
    // second request.
    if (auto running = m_close) {
        if (!running->finished) co_await Waiter::wait(running->done);
        if (running->error) std::rethrow_exception(running->error);
        const VoiceCloudCloseReceipt& receipt = *running->receipt; // copied: other callers share it
        co_return receipt;
    }
    auto shared = std::make_shared<SharedClose>();
    m_close = shared;
    QPointer<CloudTranscriptionSession> self(this);
    // Ledger, client and log are taken as locals, so once the request is on its way the report
    // needs no member and is completed even if the session is deleted meanwhile.
    CloudVoiceOpenSessions* const ledger = m_config.ledger;
    const VoiceCloudClient client = m_config.client;
    const DiagnosticLog log = m_log;
    CloudVoiceCloseRetry::Options options{m_config.closeRetryDelays,
                                          m_config.conflictRetryDelays,
                                          {},
                                          [log](int attempt, const VoiceCloudFailure& failure) {
                                              log.notice("Cloud transcription close report retried: attempt=", Public(attempt),
                                                         " code=", Public(failure.code().value_or(QString())),
                                                         " status=", Public(failure.status()));
                                          },
                                          m_config.continuousSleep};
    try {
        // A named request: a temporary inside the awaited expression is
        // destroyed twice by this compiler.
        std::function<QCoro::Task<VoiceCloudCloseReceipt>()> request = [=]() {
            return client.close(sessionID, reportedSeconds, providerSeconds, reason);
        };
        shared->receipt = co_await CloudVoiceCloseRetry::send(std::move(options), std::move(request));
        if (ledger) ledger->finished(sessionID);
    } catch (...) {
        shared->error = std::current_exception();
        // Counts the report as a whole, after its retries have ended: three failed attempts within
        // one send raise failedCloses by 1. The entry is finished only when a receipt arrived.
        if (ledger) ledger->update(sessionID, [](CloudVoiceOpenSessions::Entry& e) { e.failedCloses += 1; });
    }
    // Set before the waiter is resumed, so a caller arriving from now on takes the result without
    // waiting.
    shared->finished = true;
    Waiter::resume(shared->done, true);
    if (shared->error) std::rethrow_exception(shared->error);
    const VoiceCloudCloseReceipt& receipt = *shared->receipt; // copied: joining callers read it too
    co_return receipt;
}

// MARK: tear-down

QCoro::Task<> CloudTranscriptionSession::tearDown() {
    QPointer<CloudTranscriptionSession> self(this);
    // Comes first, so that whatever is resumed or wakes up afterwards already sees a different run
    // and leaves the session alone.
    m_run = QUuid::createUuid();
    if (m_interruption) {
        m_interruption->request_stop();
        m_interruption.reset();
    }
    resumeCreated(false);
    resumeCompletion();
    // Taken out before the wait: a second tear-down finds no peer and returns, and send() reports
    // a closed connection at once.
    std::shared_ptr<LiveVoicePeer> peer = std::exchange(m_peer, nullptr);
    if (auto queue = std::exchange(m_events, nullptr)) queue->finish();
    if (!peer) co_return;
    // Copied because the session may be gone when the close returns. A peer that exceeds the bound
    // is only logged, so it cannot hold back the report that ends the billing.
    const double bound = m_config.peerCloseBound;
    const DiagnosticLog log = m_log;
    if (!co_await LiveVoicePeer::close(peer, bound))
        log.fault("Cloud transcription peer close did not return within ", Public(bound), " s; reporting the close anyway");
}

// MARK: events

QCoro::Task<> CloudTranscriptionSession::drain(std::shared_ptr<EventQueue> queue, QUuid run) {
    QPointer<CloudTranscriptionSession> self(this);
    for (;;) {
        std::optional<LiveVoicePeerEvent> event = co_await EventQueue::next(queue);
        // tearDown() changes the run before it finishes the queue, so events still queued at that
        // moment are dropped here and not handled.
        if (!event || !self || self->m_run != run) co_return;
        self->receive(*event, run);
    }
}

void CloudTranscriptionSession::receive(const LiveVoicePeerEvent& event, const QUuid& run) {
    if (m_run != run) return;
    using C = LiveVoicePeerEvent::Case;
    switch (event.kind) {
    case C::message:
        try {
            handle(TranscriptionServerEvent::parse(event.bytes));
        } catch (const std::exception& error) {
            // One unreadable event is logged and skipped; the connection and the events after it
            // go on.
            m_log.error("Cloud transcription event could not be read: ", ErrorValue(error, false));
        }
        break;
    case C::disconnected:
    case C::channelClosed:
        // A peer may report both events for one loss. The second is harmless, as lost() does
        // nothing more once the phase is lost.
        m_log.error("Cloud transcription connection lost while ", Public(phaseName(m_phase)));
        lost(connectionLost);
        break;
    case C::inputLevel:
        // stop() and lost() set the level to 0, and a reading still in the queue must not raise it
        // again.
        if (m_phase == Phase::live) {
            m_level = event.level;
            changed();
        }
        break;
    case C::channelOpen:
        if (m_phase == Phase::connecting) startGraceTask(run);
        break;
    case C::connected:
        // Media came back within the grace period: the stop request ends the timer, and the reset
        // allows a later interruption to start a new one.
        if (m_interruption) {
            m_interruption->request_stop();
            m_interruption.reset();
            m_log.notice("Cloud transcription media recovered");
        }
        break;
    case C::interrupted:
        // A repeated report while the timer runs is ignored, so the grace period counts from the
        // first one. Outside the live phase an interruption has no effect.
        if (m_phase == Phase::live && !m_interruption) {
            m_log.error("Cloud transcription media interrupted; waiting ", Public(m_config.interruptionGrace),
                        " s for it to recover");
            m_interruption.emplace();
            startInterruptionTask(run, m_interruption->get_token());
        }
        break;
    }
}

QCoro::Task<> CloudTranscriptionSession::startGraceTask(QUuid run) {
    QPointer<CloudTranscriptionSession> self(this);
    const double grace = m_config.firstEventGrace;
    co_await m_config.monotonicSleep(grace, {});
    // Without a waiter the opening has been decided already. Otherwise an open channel that stayed
    // silent for the grace period is taken as a successful start, unless the connect timeout came
    // first.
    if (!self || self->m_run != run || self->m_phase != Phase::connecting || !self->m_createdWaiter) co_return;
    self->m_log.notice("Cloud transcription channel open without session.created after ", Public(grace),
                       " s; treating it as connected");
    self->resumeCreated(true);
}

QCoro::Task<> CloudTranscriptionSession::startInterruptionTask(QUuid run, std::stop_token stop) {
    QPointer<CloudTranscriptionSession> self(this);
    co_await m_config.monotonicSleep(m_config.interruptionGrace, stop);
    // The token belongs to this one interruption. After a recovery and a new interruption
    // m_interruption is set again, but for another timer, and only the token tells this one that
    // it is out of date.
    if (stop.stop_requested() || !self || self->m_run != run || !self->m_interruption) co_return;
    self->m_interruption.reset();
    self->lost(connectionLost);
}

void CloudTranscriptionSession::handle(const TranscriptionServerEvent& event) {
    using C = TranscriptionServerEvent::Case;
    // Stopping is included because the last turn is completed only after stop() has sent its
    // commit.
    const bool growing = m_phase == Phase::live || m_phase == Phase::stopping;
    switch (event.kind) {
    case C::speechStarted:
    case C::speechStopped:
    case C::committed:
    case C::sessionUpdated:
        break;
    case C::delta:
        if (!growing) break;
        m_turns.delta(event.itemID.value_or(QString()), event.text);
        changed();
        break;
    case C::completed:
        if (!growing) break;
        m_turns.complete(event.itemID.value_or(QString()), event.text, event.usageSeconds);
        m_log.info("Cloud transcription turn completed: characters=", Public(qint64(utf8::graphemeCount(event.text))),
                   " providerSeconds=", Public(event.usageSeconds.value_or(-1.0)));
        // With two turns open, the first completion leaves one and stop() waits on; the second
        // ends the wait. In the live phase nobody waits, so completions only update the turns.
        if (m_phase == Phase::stopping && m_turns.allCompleted()) resumeCompletion();
        changed();
        break;
    case C::sessionClosed:
        m_log.notice("Cloud transcription session.closed reason=", Public(event.reason.value_or(QString())),
                     " phase=", Public(phaseName(m_phase)));
        lost(event.reason == u"expired" ? u"The cloud transcription reached its time limit."_s
                                        : u"The transcription service ended the session."_s);
        break;
    case C::error:
        m_log.error("Cloud transcription provider error: code=", Public(event.code.value_or(QString())),
                    " phase=", Public(phaseName(m_phase)));
        // An error fails an opening that is still under way. Later it is only logged, and the
        // session goes on until it is closed or the connection is lost.
        if (m_phase == Phase::connecting) resumeCreated(false);
        break;
    case C::unknown:
        // The type is text from the service, so at most 48 user-perceived characters of it reach
        // the log.
        m_log.debug("Cloud transcription event ignored: ", Public(utf8::prefixGraphemes(event.type, 48)));
        break;
    case C::sessionCreated:
        m_log.info("Cloud transcription session.created received");
        resumeCreated(true);
        break;
    }
}

// The meaning of a loss depends on the phase. While connecting it fails the opening; while live it
// is kept with its sentence for the user; while stopping it only ends the wait for the last turn,
// and stop() carries on with the turns it has. After the end it means nothing.
void CloudTranscriptionSession::lost(const QString& sentence) {
    switch (m_phase) {
    case Phase::connecting:
        resumeCreated(false);
        break;
    case Phase::live:
        m_phase = Phase::lost;
        m_lostReason = sentence;
        m_level = 0;
        resumeCompletion();
        changed();
        break;
    case Phase::stopping:
        resumeCompletion();
        break;
    case Phase::closed:
    case Phase::lost:
        break;
    }
}

QCoro::Task<> CloudTranscriptionSession::send(TranscriptionClientEvent command) {
    // The local reference keeps the peer alive if tearDown() clears m_peer during the send.
    std::shared_ptr<LiveVoicePeer> peer = m_peer;
    if (!peer) throw LiveVoicePeerError(u"The transcription connection is closed."_s);
    const QString type = command.type();
    // Checked here so that a command the session does not accept fails locally and never reaches
    // the service.
    if (!m_allowedClientEvents.contains(type)) {
        m_log.error("Cloud transcription refused to send ", Public(type), ": not in the session's allow-list");
        throw LiveVoicePeerError(u"The transcription service does not accept this command in this session."_s);
    }
    co_await peer->send(command.encoded(lowerUuid(), m_config.identifierField));
}

QCoro::Task<> CloudTranscriptionSession::setMicrophoneEnabled(bool enabled) {
    // Does nothing without a peer, unlike send(), which throws.
    if (std::shared_ptr<LiveVoicePeer> peer = m_peer) co_await peer->setMicrophoneEnabled(enabled);
}

// MARK: stop and settlement

QCoro::Task<> CloudTranscriptionSession::waitForCompletion() {
    auto waiter = std::make_shared<Waiter>();
    m_completionWaiter = waiter;
    // The timer is not cancelled when the wait ends early. stop() tears down next, which changes
    // the run, and the timer then wakes up to a different one and does nothing.
    [](QPointer<CloudTranscriptionSession> self, QUuid run, double seconds, Sleeper sleep) -> QCoro::Task<> {
        co_await sleep(seconds, {});
        if (!self || self->m_run != run) co_return;
        self->m_log.info("Cloud transcription final turn did not complete within ", Public(seconds),
                         " s; finalizing from the completed turns");
        self->resumeCompletion();
    }(QPointer(this), m_run, m_config.finalTurnTimeout, m_config.continuousSleep);
    co_await Waiter::wait(waiter);
}

QCoro::Task<CloudTranscriptionSession::StopOutcome> CloudTranscriptionSession::stop(double measuredSeconds, QString reason) {
    QPointer<CloudTranscriptionSession> self(this);
    // Only a live session has audio to commit and turns to wait for. From any other phase, lost
    // included, the call goes straight to the tear-down and still reports the close.
    if (m_phase == Phase::live) {
        m_phase = Phase::stopping;
        m_level = 0;
        changed();
        try {
            co_await send(TranscriptionClientEvent{TranscriptionClientEvent::Case::commit});
        } catch (const std::exception& error) {
            if (!self) co_return {};
            // A failed commit does not end the stop: the wait below has its own timeout, and the
            // close must be reported in any case.
            m_log.error("Cloud transcription commit failed: ",
                        ErrorValue(error, dynamic_cast<const LiveVoicePeerError*>(&error) != nullptr));
        }
        if (!self) co_return {};
        // The empty list is tested by itself because allCompleted() is true for it, and the commit
        // may still bring the first turn.
        if (m_turns.turns().empty() || !m_turns.allCompleted()) co_await waitForCompletion();
        if (!self) co_return {};
    }
    co_await tearDown();
    if (!self) co_return {};
    // A lost session stays lost, so that the phase keeps matching the stored reason.
    if (m_phase != Phase::lost) m_phase = Phase::closed;
    changed();
    // Nothing was opened as far as this session knows, for example when the stop came before the
    // service answered, so there is nothing to report and the outcome is empty.
    if (!m_session) co_return {};
    const VoiceCloudSession session = *m_session;
    const bool joined = m_closeStarted;
    m_closeStarted = true;
    const std::optional<double> provider = providerSeconds();
    // A close that began earlier has written its own figures, and reportClose() sends those.
    // Overwriting them would make the ledger differ from the report.
    if (m_config.ledger && !joined) {
        const QDateTime at = m_config.now();
        m_config.ledger->update(session.id, [&](CloudVoiceOpenSessions::Entry& e) {
            e.measuredSeconds = measuredSeconds;
            e.providerSeconds = provider;
            e.reason = reason;
            e.lastSeenAt = at;
        });
    }
    try {
        const VoiceCloudCloseReceipt receipt = co_await reportClose(session.id, measuredSeconds, provider, reason);
        if (!self) co_return {};
        m_session = receipt.session;
        if (receipt.balanceAfter) m_balance = receipt.balanceAfter;
        m_log.notice("Cloud transcription closed: session=", Hashed(session.id), " reason=", Public(reason),
                     " state=", Public(receipt.session.state), " reported=", Public(measuredSeconds),
                     " provider=", Public(provider.value_or(-1.0)),
                     " billedSeconds=", Public(receipt.session.billedSeconds.value_or(-1)),
                     " billedCredits=", Public(receipt.session.billedCredits.value_or(-1)),
                     " settlement=", Public(receipt.session.settlement.value_or(QString())),
                     " turns=", Public(qint64(m_turns.turns().size())));
        changed();
        co_return StopOutcome{receipt, std::nullopt};
    } catch (const std::exception& error) {
        if (!self) co_return {};
        m_log.error("Cloud transcription close report failed: session=", Hashed(session.id), " ",
                    ErrorValue(error, isVoiceFailure(error)));
    }
    // Rounds up to whole minutes: 3600 seconds give 60, and 3601 give 3660 / 60 = 61.
    const qint64 minutes = (session.reservedSeconds + 59) / 60;
    changed();
    // A failed report comes back as a sentence in the outcome and not as an exception, so the
    // caller can still finish the recording.
    co_return StopOutcome{std::nullopt,
                          u"Vellora could not tell the service this recording ended. It will keep trying when you are "
                          u"back online and the next time you open the app; until the service hears it, it can bill "
                          u"this recording up to its %1-minute limit (%2 credits)."_s.arg(minutes)
                              .arg(session.reservedCredits)};
}

QCoro::Task<std::optional<VoiceCloudCloseReceipt>> CloudTranscriptionSession::settle() {
    QPointer<CloudTranscriptionSession> self(this);
    // Nothing to poll for without a session, or when the close receipt already said closed.
    if (!m_session || m_session->state == u"closed") co_return std::nullopt;
    const QString id = m_session->id;
    const VoiceCloudClient client = m_config.client;
    const Sleeper sleep = m_config.continuousSleep;
    const double interval = m_config.settleInterval;
    const int attempts = std::max(0, m_config.settleAttempts);
    // Sleeps before each request, so 5 attempts at an interval of 2 seconds give up after 10
    // seconds plus the time the requests took. With no attempts configured, or a negative number,
    // it asks nothing.
    for (int poll = 1; poll <= attempts; ++poll) {
        co_await sleep(interval, {});
        if (!self) co_return std::nullopt;
        std::optional<VoiceCloudSession> snapshot;
        try {
            snapshot = co_await client.snapshot(id);
        } catch (const std::exception&) {}
        if (!self) co_return std::nullopt;
        // A failed request leaves the snapshot empty and simply uses up one poll, like an answer
        // that is not closed yet.
        if (!snapshot || snapshot->state != u"closed") continue;
        m_session = *snapshot;
        m_log.notice("Cloud transcription settled after ", Public(poll),
                     " poll(s): billedSeconds=", Public(snapshot->billedSeconds.value_or(-1)),
                     " billedCredits=", Public(snapshot->billedCredits.value_or(-1)),
                     " settlement=", Public(snapshot->settlement.value_or(QString())),
                     " hangup=", Public(snapshot->hangup.value_or(QString())));
        changed();
        // Built from the snapshot without a balance, so m_balance keeps its last known value.
        co_return VoiceCloudCloseReceipt{*snapshot, std::nullopt, true};
    }
    m_log.error("Cloud transcription session still closing after ", Public(attempts), " polls; the sweep finalizes it");
    co_return std::nullopt;
}

// Keeps the ledger entry of a live session current, so that if the application ends without a
// stop() the entry holds a recent time and the usage reported so far.
void CloudTranscriptionSession::touch(const QDateTime& at) {
    if (m_phase != Phase::live || !m_session) return;
    const std::optional<double> provider = providerSeconds();
    if (m_config.ledger)
        m_config.ledger->update(m_session->id, [&](CloudVoiceOpenSessions::Entry& e) {
            e.lastSeenAt = at;
            e.providerSeconds = provider;
        });
}

std::optional<QDateTime> CloudTranscriptionSession::expiry() const { return m_session ? m_session->expiry() : std::nullopt; }

// Leaves out open turns, among them one that stop() gave up waiting for, and completed turns of
// white space only. The text of the others is returned untrimmed.
std::vector<CloudTranscriptionSession::Turn> CloudTranscriptionSession::completedTurns() const {
    std::vector<Turn> result;
    for (const Turn& t : m_turns.turns())
        if (t.completed && !t.text.trimmed().isEmpty()) result.push_back(t);
    return result;
}

// None while no turn has reported usage, which differs from a reported 0: turns with 1.5, none and
// 2.5 give 4.0.
std::optional<double> CloudTranscriptionSession::providerSeconds() const {
    std::optional<double> sum;
    for (const Turn& t : m_turns.turns())
        if (t.usageSeconds) sum = sum.value_or(0) + *t.usageSeconds;
    return sum;
}

QString CloudTranscriptionSession::liveText() const {
    const std::vector<Turn>& turns = m_turns.turns();
    // Looks at the last turn only: when it is completed the text is empty, even if an earlier turn
    // is still open.
    if (turns.empty() || turns.back().completed) return {};
    return turns.back().text;
}

} // namespace vellora
