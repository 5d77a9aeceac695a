// Moving a running conversation to its next voice connection: the old one
// is silenced, closed, reported and settled, the transcript frozen, and a new
// connection opened that continues the same conversation.
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"

#include <QPointer>
#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Moves a conversation to a new voice connection, either from the running clock or when the user
// resumes. Both ways lead through startContinuation to continueTransport, which silences and
// closes the old connection, waits for settlement, freezes the transcript and only then opens the
// next one. After an await it checks that the model still exists and, before acting on shared
// state, that the run is still the same. Errors while closing or opening go to failContinuation,
// which ends the run and can bring back the last settled receipt.
const QString continuingStatus = QStringLiteral("Continuing your conversation\u2026");
const QString continuationReason = QStringLiteral("transport_continuation");
const QString stillSettling = QStringLiteral(
    "The previous connection is still closing or settling. Your transcript is here; no new paid connection was opened.");
const QString accountChanged =
    QStringLiteral("Conversation ended \u00b7 The account changed while earlier changes were being read.");
const QString recentTurnsNotice =
    QStringLiteral("This voice connection starts with recent turns. Earlier exact turns remain available to the agent while this "
                   "conversation is open.");
const QString couldNotOpen = QStringLiteral("The next voice connection could not be opened. Your full transcript is still here.");

// The resume history the service takes at once.
constexpr qint64 turnLimit = 128;

bool isContextLimit(const VoiceCloudFailure& failure) {
    const QString code = failure.code().value_or(QString());
    // The general payload code counts only together with status 413; the specific code is enough
    // by itself.
    return code == u"voice_cloud_resume_context_limit" || (failure.status() == 413 && code == u"payload_too_large");
}

bool sameAccount(const std::optional<AccountSession>& a, const std::optional<AccountSession>& b) {
    // Two missing sessions are equal, one missing is not. The token is compared too, so a new
    // token for the same user counts as a change.
    if (!a || !b) return !a && !b;
    return a->tenant.id == b->tenant.id && a->user.id == b->user.id && a->token == b->token;
}

} // namespace

bool CloudTalkModel::canResumeConversation() const {
    const TalkResumeCheck check{isBusy(),
                                m_state.pendingContinuation.has_value(),
                                localBlocker().has_value(),
                                m_context.talkAvailability().state() == TalkAvailability::State::ready,
                                m_continuationTask.isRunning(),
                                m_state.receipt,
                                now(),
                                !m_state.lines.empty()};
    return check.canResume();
}

QCoro::Task<> CloudTalkModel::resumeConversation() {
    if (!canResumeConversation()) co_return;
    // A stop left over from the earlier conversation would otherwise end the new attempt before it
    // opened anything.
    m_stopRequested = false;
    startContinuation(m_runID, true);
    co_await m_continuationTask.finished();
}

bool CloudTalkModel::beginContinuation(QUuid run, bool providerAlreadyClosed) {
    // Requires a live phase, unlike the resume path, which makes its own check and calls
    // startContinuation directly.
    if (m_runID != run || m_continuationTask.isRunning() || m_state.phase != Phase::live || !canContinueTransport()) return false;
    startContinuation(run, providerAlreadyClosed);
    return true;
}

void CloudTalkModel::startContinuation(QUuid run, bool providerAlreadyClosed) {
    m_continuationTask = TaskHandle::start([self = QPointer(this), run, providerAlreadyClosed](std::stop_token) -> QCoro::Task<> {
        if (!self) co_return;
        co_await self->continueTransport(run, providerAlreadyClosed);
        if (self && self->m_runID == run) {
            // Cleared before publishing, because canResumeConversation reads isRunning and would
            // otherwise still see this task as active.
            self->m_continuationTask = {};
            // Whether the conversation can be resumed follows the task's end.
            self->publish();
        }
    });
}

QCoro::Task<> CloudTalkModel::continueTransport(QUuid run, bool providerAlreadyClosed) {
    QPointer self(this);
    const auto current = [&] { return self && m_runID == run; };
    if (!m_state.session || !m_peerFactory || m_runID != run) co_return;

    // A copy, since m_state.session is replaced by the receipt's session and later reset, while
    // the old id and policy are needed for the new opening.
    const VoiceCloudSession old = *m_state.session;
    const std::optional<AccountSession> account = m_context.session();
    const bool wasMuted = m_state.muted;
    std::optional<VoiceCloudCloseReceipt> settledReceipt;
    // On a resume the old session may already be settled. Its receipt is then reused and the close
    // is not reported again.
    if (m_state.receipt && m_state.receipt->session.id == old.id && m_state.receipt->session.isSettled())
        settledReceipt = m_state.receipt;

    m_state.phase = Phase::connecting;
    m_state.status = continuingStatus;
    // Until the old connection's loop ends, its transcript and close still count.
    m_closingForContinuation = true;
    stopConnectionTimers();
    m_closeLatch.reset();
    // Read while the old start time is still set; m_startedAt is reset further down. The value
    // serves the ledger, the close report and the fallback for the shown seconds.
    const double measured = measuredSeconds();
    const std::optional<double> provider = m_state.providerSeconds;
    publish();
    m_log.notice("Cloud Talk continuing on a new voice connection: providerClosed=",
                 Public(providerAlreadyClosed ? u"true"_s : u"false"_s));

    CloudVoiceOpenSessions* ledger = &m_work.openCloudVoice();
    if (!settledReceipt) {
        const QDateTime seen = now();
        // Written before the close is tried, so the measured time and the reason are on record
        // even if the close fails.
        ledger->update(old.id, [&](CloudVoiceOpenSessions::Entry& entry) {
            entry.measuredSeconds = measured;
            entry.providerSeconds = provider;
            entry.reason = continuationReason;
            entry.lastSeenAt = seen;
        });
    }

    const std::shared_ptr<LiveVoicePeer> oldPeer = m_peer;
    if (oldPeer) {
        // The microphone goes off first, so that speech during the handover does not go to a
        // connection about to close.
        co_await oldPeer->setMicrophoneEnabled(false);
        if (!self) co_return;
    }
    // Calls already relayed finish on the old connection.
    if (m_relayChain) {
        // Awaited through a copy, because the member may be replaced or reset while this is
        // suspended.
        const SharedTask<bool> chain = *m_relayChain;
        co_await chain.result();
        if (!self) co_return;
    }

    std::optional<VoiceCloudCloseReceipt> closed;
    bool closeFailed = false;
    try {
        const QString sessionID = old.id;
        const QString reason = continuationReason;
        // Three cases: already settled, only the peer is closed; provider still connected, the
        // close is reported with the peer kept available; provider gone or no peer, any peer is
        // closed first and the report follows.
        if (settledReceipt) {
            if (oldPeer) co_await LiveVoicePeer::close(oldPeer, m_options.peerCloseBound);
            closed = settledReceipt;
        } else if (oldPeer && !providerAlreadyClosed) {
            closed = co_await closeKeepingPeerAvailable(oldPeer, sessionID, measured, provider, reason, run);
        } else {
            if (oldPeer) co_await LiveVoicePeer::close(oldPeer, m_options.peerCloseBound);
            if (!self) co_return;
            const std::function<void()> ignore = [] {};
            closed = co_await closeReporting(sessionID, measured, provider, reason, run, ignore);
        }
    } catch (const std::exception& error) {
        closeFailed = true;
        if (self) m_log.error("Cloud Talk could not report the previous connection's close: ", ErrorValue(error, false));
    } catch (...) {
        closeFailed = true;
    }
    if (!current()) co_return;

    // Retire the old connection: its loop hands its queued events on first.
    if (m_events) std::exchange(m_events, {})->finish();
    if (m_eventTask) {
        // The loop must end before the peer is dropped and the generation changes, so that events
        // already queued are still handled as the old connection's. The exchange empties the
        // member before the wait.
        const SharedTask<bool> loop = *std::exchange(m_eventTask, std::nullopt);
        co_await loop.result();
        if (!self) co_return;
    }
    m_peer.reset();
    // From here on, work that holds the earlier generation no longer counts as current.
    m_transportGeneration = QUuid::createUuid();
    m_state.pendingOutputs = 0;
    m_relayChain.reset();
    m_closingForContinuation = false;

    if (closeFailed || !closed) {
        co_await failContinuation(run);
        co_return;
    }

    VoiceCloudCloseReceipt receipt = *closed;
    if (!receipt.session.isSettled()) {
        // If polling gives nothing, the unsettled receipt stays and the check below stops the
        // continuation.
        const std::optional<VoiceCloudCloseReceipt> polled = co_await pollUntilSettled(old.id, run);
        if (polled) receipt = *polled;
    }
    if (!current()) co_return;

    m_state.receipt = receipt;
    m_state.session = receipt.session;
    m_state.balance = receipt.balanceAfter;
    // Counts from the logical start across all connections; without one, the old connection's
    // measured time is used.
    m_state.seconds = m_logicalStartedAt ? std::max(0.0, double(m_logicalStartedAt->msecsTo(now())) / 1000.0) : measured;
    publish();

    // A new paid connection opens only once the old one is settled and hung up.
    if (!receipt.session.isSettled() || !TalkResumeCheck::hungUpCleanly(receipt.session)) {
        m_state.phase = Phase::failed;
        setStatus(stillSettling);
        m_log.error("Cloud Talk continuation stopped: the previous connection is not settled");
        co_return;
    }

    // Reached only after settlement; an unsettled session returns above and keeps its ledger
    // entry.
    ledger->finished(old.id);
    // A resume can pass here again with a receipt already listed, so the session id is checked to
    // keep it from being added twice.
    if (std::none_of(m_completedReceipts.begin(), m_completedReceipts.end(),
                     [&](const VoiceCloudCloseReceipt& r) { return r.session.id == receipt.session.id; }))
        m_completedReceipts.push_back(receipt);
    // Lines up to this id form the history handed to the next connection.
    if (!m_state.lines.empty()) m_frozenHistoryThrough = m_state.lines.back().id;

    const std::optional<QDateTime> stop = old.talkPolicy ? old.talkPolicy->stop() : std::nullopt;
    // Less than a minute before the chosen stop no new connection is opened: 45 s left ends the
    // conversation, exactly 60 s goes on.
    if (m_stopRequested || (stop && now().msecsTo(*stop) < 60'000)) {
        m_state.phase = Phase::ended;
        m_state.muted = false;
        setStatus(QStringLiteral("Conversation ended"));
        co_return;
    }

    const std::vector<VoiceCloudTalkHistory::Turn> frozen = TalkSessionHold::frozenHistory(m_state.lines, m_frozenHistoryThrough);
    const QUuid generation = m_transportGeneration;
    const QString closedID = receipt.session.id;
    // The client is asked for at each use, and a model gone meanwhile turns into a signed-out
    // failure instead of a call through a null pointer.
    const std::function<VoiceCloudClient()> voice = [self] {
        if (!self) throw VoiceCloudFailure::signedOut();
        return self->client();
    };
    const std::function<bool()> stillCurrent = [self, run, generation, closedID] {
        return self && self->m_runID == run && self->m_transportGeneration == generation && self->m_state.session
               && self->m_state.session->id == closedID;
    };
    const VoiceCloudSession closedSession = receipt.session;
    const VoiceCloudTalkHistory::ChangeContext context =
        co_await TalkSessionHold::priorChangeContext(m_context, voice, closedSession, stillCurrent);
    if (!current()) co_return;
    // Reading the earlier changes suspends, and history gathered under one account must not be
    // sent under another.
    if (!sameAccount(m_context.session(), account) || !m_state.session || m_state.session->id != closedID) {
        m_state.phase = Phase::ended;
        setStatus(accountChanged);
        co_return;
    }

    // Only reset after the read above, whose stillCurrent test needs the closed session's id. The
    // hold version must go too, or a new session starting at a lower number would have its
    // renewals ignored. m_logicalStartedAt stays, as the conversation goes on.
    m_state.session.reset();
    m_state.receipt.reset();
    m_startedAt.reset();
    m_state.providerSeconds.reset();
    m_startLatch.reset();
    m_state.holdCredits.reset();
    m_state.endsAt.reset();
    m_holdVersion.reset();
    m_pendingRenewalTarget.reset();
    m_state.renewalProblem.reset();
    publish();

    bool failed = false;
    std::shared_ptr<LiveVoicePeer> peer;
    try {
        // The new peer feeds a queue of its own: late events of the old
        // connection never reach this one.
        auto feed = TalkEventFeed::make();
        const LiveVoicePeerFactory factory = *m_peerFactory;
        peer = factory(feed->handler());
        // The local pointer keeps the peer alive through the awaits below even if m_peer is reset
        // meanwhile.
        m_peer = peer;
        m_events = feed;
        // Started before the offer is made, so the new connection's events have a consumer from
        // the beginning.
        runEventLoop(feed, run, m_transportGeneration);

        const QString offer = co_await peer->createOffer();
        if (!self) co_return;
        // The microphone stays off until the connection has started; it is switched on at the very
        // end, unless the user was muted.
        co_await peer->setMicrophoneEnabled(false);
        if (!current() || m_stopRequested) throw CancelledError();

        // The first attempt sets no limit on recent turns; a limit comes in only after the service
        // refuses the size.
        std::optional<std::vector<VoiceCloudTalkHistory::ResumeTurn>> history =
            VoiceCloudTalkHistory::resume(frozen, std::nullopt, context);
        if (history->size() < frozen.size() || qint64(frozen.size()) > turnLimit) m_state.continuationNotice = recentTurnsNotice;
        publish();

        const std::optional<QString> predecessor = old.id;
        const std::optional<VoiceCloudTalkPolicy> inherited = old.talkPolicy;
        bool reduced = false;
        qint64 lastRecent = 0;
        VoiceCloudLiveOpening opening;
        while (true) {
            try {
                opening = co_await open(offer, run, predecessor, history, inherited);
                break;
            } catch (const VoiceCloudFailure& failure) {
                if (!isContextLimit(failure)) throw;
                // Each refusal halves the number of turns. With 200 frozen turns the count starts
                // at 128 and goes to 64, 32 and so on down to 1 and 0. With 5 it goes 2, 1, 0. A
                // refusal at 0 is passed on, which ends the loop.
                const qint64 n = reduced ? lastRecent : std::min<qint64>(qint64(frozen.size()), turnLimit);
                if (n == 0 || !current() || m_stopRequested) throw;
                const qint64 recent = n / 2;
                reduced = true;
                lastRecent = recent;
                history = VoiceCloudTalkHistory::resume(frozen, recent, context);
                m_state.continuationNotice = recentTurnsNotice;
                publish();
                m_log.notice("Cloud Talk resume history too large; retrying with recent=", Public(recent));
            }
        }
        // If another run has taken over, its state must be left alone, so this returns without
        // failContinuation.
        if (!current()) co_return;

        // Stored before the checks below, so that a failure there still leaves the opened session
        // in m_state for failContinuation.
        m_state.session = opening.session;
        m_holdVersion = opening.session.holdVersion;
        publish();
        const auto& policy = opening.session.talkPolicy;
        // The reply must carry a policy that continues the inherited one from the old session;
        // otherwise the opening counts as invalid.
        if (!inherited || !policy || !TalkRecoverySweep::continuesConversation(*policy, *inherited, old.id))
            throw VoiceCloudFailure::invalidResponse(201);
        m_state.balance = opening.balance;
        m_state.creditsPerMinute = opening.session.creditsPerMinute;
        if (opening.connection) {
            // Keeps the event types that both the service and this client allow, so the service
            // cannot add one unknown here. A reply without connection details leaves the earlier
            // set in place.
            QSet<QString> narrowed;
            for (const QString& type : opening.connection->allowedClientEvents)
                if (LiveClientEvent::allowed().contains(type)) narrowed.insert(type);
            m_allowedClientEvents = narrowed;
        }
        publish();

        // Without an answer, or with a replayed opening, there is no fresh connection to accept.
        if (!opening.sdp || opening.replayed) throw VoiceCloudFailure::invalidResponse(201);
        if (m_stopRequested) throw CancelledError();
        co_await peer->accept(*opening.sdp);
        if (!self) co_return;

        const bool started = co_await waitForStart(run);
        if (!current() || !started || m_stopRequested) throw CancelledError();
    } catch (const std::exception& error) {
        // Only a flag is set, because failContinuation must be awaited and a handler cannot
        // contain co_await.
        failed = true;
        if (self) m_log.error("Cloud Talk next voice connection did not open: ", ErrorValue(error, false));
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        co_await failContinuation(run);
        co_return;
    }

    const QDateTime live = now();
    // tick needs both this time and the live phase, so the clock may start only after they are
    // set.
    m_startedAt = live;
    m_state.phase = Phase::live;
    m_state.muted = false;
    publish();
    if (m_state.session)
        ledger->update(m_state.session->id, [live](CloudVoiceOpenSessions::Entry& entry) {
            entry.startedAt = live;
            entry.lastSeenAt = live;
        });
    m_log.notice("Cloud Talk live again on the next voice connection");

    if (wasMuted) {
        // muted was set to false above, so setMuted sees a real change and the user's earlier
        // choice carries over to the new connection.
        co_await setMuted(true);
        if (current() && m_state.phase == Phase::live) startClock(run);
        co_return;
    }
    co_await peer->setMicrophoneEnabled(true);
    // The conversation may have ended while the microphone was being switched on; then neither
    // status nor clock may follow.
    if (!current() || m_state.phase != Phase::live) co_return;
    setStatus(QStringLiteral("Listening"));
    if (current() && m_state.phase == Phase::live) startClock(run);
}

QCoro::Task<> CloudTalkModel::failContinuation(QUuid run) {
    QPointer self(this);
    if (m_runID != run) co_return;
    m_closingForContinuation = false;
    // Kept from before the await, so reason and outcome rest on the same answer. A stop by the
    // user ends the conversation normally and is not shown as a failure.
    const bool stopped = m_stopRequested;
    const QString reason = stopped ? QStringLiteral("user_stopped") : QStringLiteral("continuation_failed");
    const Outcome outcome = stopped ? Outcome::ended() : Outcome::failed(couldNotOpen);
    const std::optional<double> provider = m_state.providerSeconds;
    co_await finish(run, reason, provider, outcome, !stopped);
    // The last settled bill stays on screen for a later resume.
    if (!self || m_runID != run || m_state.receipt || m_completedReceipts.empty()) co_return;
    // continueTransport may have cleared both fields before the opening failed. With them
    // restored, a later resume finds a session to continue and a settled receipt for it, and so
    // skips reporting the close again.
    m_state.receipt = m_completedReceipts.back();
    m_state.session = m_state.receipt->session;
    publish();
}

} // namespace vellora
