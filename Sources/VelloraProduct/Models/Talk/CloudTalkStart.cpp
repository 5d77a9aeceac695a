// Starting a conversation, opening its billed session and sending client
// events.
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include "VelloraProduct/Models/Talk/CloudTalkLog.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraSupport/Settle.h"

#include <QLocale>
#include <QPointer>
#include <QVariantList>
#include <chrono>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The steady clock does not follow changes to the system time, so a logged duration cannot jump
// when the clock is set.
std::uint64_t millisecondsSince(std::chrono::steady_clock::time_point mark) {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mark).count());
}

// Qt writes a UUID with braces unless told otherwise; the operation and event ids here go without
// them.
QString lowerUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

// The cancellation a stop while connecting turns into.
struct StartCancelled {};

// A start this computer refused before sending it: its own words name a
// field, which tells the user nothing, and the same start fails the same
// way on every try, so the sentence says what changes the outcome.
QString refusedHere(const std::optional<AccountSession>& account, const std::optional<QString>& openNote) {
    // The account is checked before the note, because leaving the note out would not help while an
    // account id is refused.
    if (account && (!isCloudVoiceUUID(account->user.id) || !isCloudVoiceUUID(account->tenant.id)))
        return QStringLiteral("Talk could not start for this account on this computer, so nothing was sent or billed. Sign in "
                              "again to start Talk.");
    if (openNote && !isCloudVoiceUUID(*openNote))
        return QStringLiteral("Talk could not start with this note, so nothing was sent or billed. Go back to the list to "
                              "start Talk without it.");
    return QStringLiteral("Talk could not start, so nothing was sent or billed. Try again in a moment.");
}

} // namespace

// Takes one run from the gate to live through a chain of waits. The model can be destroyed or the
// run replaced during each of them, so after a wait the code checks self, and once a run exists
// its id, before it touches members. A stop is not an interruption: m_stopRequested is read
// between the steps and turned into a cancelled finish.
QCoro::Task<> CloudTalkModel::start() {
    QPointer self(this);
    {
        const TalkAvailability gate = m_context.talkAvailability();
        std::optional<QString> refusal;
        // These two states refuse with the gate's own message; in all others the local check
        // decides whether the start goes on.
        if (gate.state() == TalkAvailability::State::needsAccount || gate.state() == TalkAvailability::State::needsPro)
            refusal = gate.message();
        else
            refusal = localBlocker();
        if (refusal) {
            setStatus(*refusal);
            CloudTalkLog::startBlocked(m_log, *refusal);
            co_return;
        }
    }
    co_await finishOpenSessions();
    if (!self) co_return;
    co_await refreshAvailability(true);
    if (!self) co_return;
    // Asks again after the refresh, since the first check could only use what was known before it.
    // Nothing of a previous conversation has been reset yet, so a refusal changes only the status.
    if (const auto refusal = startBlocker()) {
        setStatus(*refusal);
        CloudTalkLog::startBlocked(m_log, *refusal);
        co_return;
    }
    loadPreferences();
    savePreferences();

    m_runID = QUuid::createUuid();
    // The local copy is what each later step compares with m_runID to learn whether this start is
    // still the current one.
    const QUuid run = m_runID;
    resetPresentation();
    m_state.phase = Phase::connecting;
    // Cleared for the new run, as a request left from an earlier one would cancel this start at
    // its first check.
    m_stopRequested = false;
    // Every conversation starts from the whole list, then narrows to its session's.
    m_allowedClientEvents = LiveClientEvent::allowed();
    publish();

    if (m_state.serviceAvailability) {
        // A known refusal ends the run before the microphone is asked for or an opening is sent.
        // It goes through failStart like a thrown failure, so both set the same flags and
        // sentences.
        if (auto refusal = m_state.serviceAvailability->refusal(VoiceCloudAvailability::Kind::live)) {
            CloudTalkLog::refusedByAvailability(m_log, *refusal);
            co_await failStart(std::make_exception_ptr(*refusal), run);
            co_return;
        }
    }

    setStatus(QStringLiteral("Waiting for microphone access\u2026"));
    const auto mark = std::chrono::steady_clock::now();
    CloudTalkLog::startRequested(m_log, m_state.language);

    // A handler cannot contain co_await, so the handlers below only note what happened, and the
    // endings are awaited after them.
    std::exception_ptr failure;
    bool cancelled = false;
    VoiceCloudLiveOpening opening;
    QUuid generation;
    try {
        if (!m_peerFactory)
            throw VoiceCloudFailure::invalidRequest(
                QStringLiteral("This build of Vellora cannot run Talk: the cloud voice engine is missing."));
        // Copied into the coroutine's frame, so the callable lives through its own wait even if
        // the model and its options are destroyed.
        const auto permission = m_options.microphonePermission;
        const bool allowed = co_await permission();
        if (!self || m_runID != run) co_return;
        CloudTalkLog::microphoneAccess(m_log, allowed, millisecondsSince(mark));
        if (!allowed)
            throw VoiceCloudFailure::invalidRequest(
                QStringLiteral("Allow Vellora microphone access in Settings to talk to your notes."));
        if (m_stopRequested) throw StartCancelled{};

        setStatus(QStringLiteral("Connecting\u2026"));
        m_transportGeneration = QUuid::createUuid();
        generation = m_transportGeneration;
        auto feed = TalkEventFeed::make();
        const LiveVoicePeerFactory factory = *m_peerFactory;
        // This local pointer shares ownership, so the peer stays alive across the waits below even
        // if m_peer is replaced.
        std::shared_ptr<LiveVoicePeer> peer = factory(feed->handler());
        m_peer = peer;
        m_events = feed;
        // The loop starts before the offer is made, so events that arrive while connecting already
        // have a reader.
        runEventLoop(feed, run, generation);

        const QString offer = co_await peer->createOffer();
        if (!self || m_runID != run) co_return;
        if (m_stopRequested) throw StartCancelled{};

        opening = co_await open(offer, run, std::nullopt, std::nullopt, std::nullopt);
        // If the run was replaced meanwhile, the opened session is not lost: open has already put
        // it in the ledger of open sessions when an account is signed in.
        if (!self || m_runID != run) co_return;

        m_state.cloudVoiceEnabled = true;
        m_state.session = opening.session;
        m_state.creditsPerMinute = opening.session.creditsPerMinute;
        m_holdVersion = opening.session.holdVersion;
        // The opening's balance comes first, then the account's billing; with neither the value is
        // emptied, so no figure from before this opening stays on show.
        if (opening.balance)
            m_state.balance = opening.balance;
        else if (m_context.billing())
            m_state.balance = m_context.billing()->credits.balance;
        else
            m_state.balance.reset();
        // The session can only narrow the built-in list: types not in it are dropped, and an
        // absent or empty list leaves it whole. A list with no known type leaves nothing that send
        // would let through.
        if (opening.connection && !opening.connection->allowedClientEvents.isEmpty()) {
            QSet<QString> narrowed;
            for (const QString& type : opening.connection->allowedClientEvents)
                if (LiveClientEvent::allowed().contains(type)) narrowed.insert(type);
            m_allowedClientEvents = narrowed;
        }
        publish();
        CloudTalkLog::sessionOpened(m_log, opening, millisecondsSince(mark));
        if (m_evidenceSink)
            m_evidenceSink(QStringLiteral("live-session-opened"),
                           {{QStringLiteral("sessionId"), opening.session.id},
                            {QStringLiteral("reservedSeconds"), opening.session.reservedSeconds},
                            {QStringLiteral("creditsPerMinute"), opening.session.creditsPerMinute},
                            {QStringLiteral("balance"), opening.balance ? QVariant(*opening.balance) : QVariant()},
                            {QStringLiteral("expiresAt"), opening.session.expiresAt},
                            {QStringLiteral("tools"), opening.tools},
                            {QStringLiteral("replayed"), opening.replayed}});

        // Without an SDP answer the peer has nothing to accept, and a replayed opening is treated
        // as lost as well. A session exists in both cases, so it is finished instead of merely
        // dropped.
        if (!opening.sdp || opening.replayed) {
            const QString reason = QStringLiteral("open_lost");
            const Outcome lost = Outcome::failed(QStringLiteral(
                "The connection dropped while the conversation was opening, so it could not start. It was closed; the "
                "receipt below is what the service billed."));
            co_await finish(run, reason, std::nullopt, lost, false);
            co_return;
        }
        // Tested only after the session is stored in the state, so that a stop pressed during the
        // opening finishes a run whose session is known.
        if (m_stopRequested) {
            const QString reason = QStringLiteral("cancelled");
            const Outcome cancelledRun = Outcome::cancelled();
            co_await finish(run, reason, std::nullopt, cancelledRun, false);
            co_return;
        }
        co_await peer->accept(*opening.sdp);
    } catch (const StartCancelled&) {
        cancelled = true;
    } catch (const CancelledError&) {
        // A cancelled wait ends like a stop by the user, not as a failed start.
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (cancelled) {
        const QString reason = QStringLiteral("cancelled");
        const Outcome cancelledRun = Outcome::cancelled();
        // Only the run that is still current is finished; a replaced one leaves quietly, as its
        // members now belong to another run.
        if (m_runID == run) co_await finish(run, reason, std::nullopt, cancelledRun, false);
        co_return;
    }
    if (failure) {
        if (m_runID == run) co_await failStart(failure, run);
        co_return;
    }
    if (m_runID != run) co_return;
    setStatus(QStringLiteral("Connecting to your notes\u2026"));

    // Accepting the answer does not yet start the conversation, so the phase stays connecting
    // until the start is signalled or the wait times out.
    const bool started = co_await waitForStart(run);
    if (!self || m_runID != run) co_return;
    if (!started) {
        const QString reason = m_stopRequested ? QStringLiteral("cancelled") : QStringLiteral("connect_failed");
        const Outcome ending = m_stopRequested
                                   ? Outcome::cancelled()
                                   : Outcome::failed(QStringLiteral("The conversation did not start. Try again in a moment."));
        // Provider seconds go along only with a failed start; a stopped one passes none.
        const std::optional<double> provider = m_stopRequested ? std::nullopt : m_state.providerSeconds;
        co_await finish(run, reason, provider, ending, false);
        co_return;
    }

    // One reading of the time serves both start marks and the ledger entry, so they agree to the
    // millisecond.
    const QDateTime live = now();
    m_startedAt = live;
    m_logicalStartedAt = live;
    m_state.seconds = 0;
    m_state.phase = Phase::live;
    m_state.began = true;
    // Mute may have been set while connecting, so the first live status has to read it.
    m_state.status = m_state.muted ? QStringLiteral("Muted") : QStringLiteral("Listening");
    publish();
    // The entry was written without a start time when the session opened; it gets one now that the
    // conversation is live.
    if (m_state.session)
        m_work.openCloudVoice().update(m_state.session->id, [live](CloudVoiceOpenSessions::Entry& entry) {
            entry.startedAt = live;
            entry.lastSeenAt = live;
        });
    CloudTalkLog::live(m_log, millisecondsSince(mark));
    startClock(run);
}

// Turns the thrown error into an outcome and state flags, then ends the run through finish. The
// handler picks a sentence by the error's type first and lets some failure kinds replace it.
QCoro::Task<> CloudTalkModel::failStart(std::exception_ptr error, QUuid run) {
    QPointer self(this);
    Outcome result = Outcome::idle();
    bool refreshBilling = false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&caught);
        CloudTalkLog::startFailed(m_log, caught);
        QString sentence;
        // A CloudVoiceError that is not a VoiceCloudFailure was raised on this computer, so its
        // text gives way to refusedHere. This test has to precede the general Error branch, which
        // would show the error's own words.
        if (!failure && dynamic_cast<const CloudVoiceError*>(&caught))
            sentence = refusedHere(m_context.session(), m_context.openNoteID());
        else if (const auto* product = dynamic_cast<const Error*>(&caught))
            sentence = product->description();
        else
            sentence = QString::fromUtf8(caught.what());
        result = Outcome::failed(sentence);
        if (failure) {
            using C = VoiceCloudFailure::Case;
            const VoiceCloudFailure::Kind kind = failure->kind();
            // cloudVoiceEnabled changes only for kinds that say something about it: signed out,
            // closed session, offline and invalid request leave it as it was, and a kind not
            // listed counts as enabled.
            switch (kind.kind) {
            case C::notEntitled:
                m_state.cloudVoiceEnabled = true;
                refreshBilling = true;
                break;
            case C::insufficientCredits:
                m_state.cloudVoiceEnabled = true;
                m_state.refusedForCredits = true;
                // Only figures the refusal carries are taken over; without them the known balance
                // and price stay.
                if (kind.balance) m_state.balance = kind.balance;
                if (kind.creditsPerMinute) m_state.creditsPerMinute = kind.creditsPerMinute;
                break;
            case C::dailyLimit:
                m_state.cloudVoiceEnabled = true;
                if (kind.retryAfter) {
                    // retryAfter is in seconds: 5400 at 14:00 names 15:30, in local time and the
                    // locale's short form. Without it the failure's own sentence stays.
                    const QDateTime after = now().addMSecs(qint64(*kind.retryAfter * 1000)).toLocalTime();
                    result = Outcome::failed(u"Your daily cloud voice allowance is used up. Try again after "_s
                                             + QLocale().toString(after.time(), QLocale::ShortFormat) + u'.');
                }
                break;
            case C::notAvailable:
                m_state.cloudVoiceEnabled = false;
                // Replaces the failed outcome set above, so a feature that is not available ends
                // idle and not with an error.
                result = Outcome::idle();
                break;
            case C::signedOut:
            case C::sessionClosed:
            case C::offline:
            case C::invalidRequest:
                break;
            default:
                m_state.cloudVoiceEnabled = true;
                break;
            }
        }
    } catch (...) {
        result = Outcome::failed(QStringLiteral("The conversation did not start. Try again in a moment."));
    }
    publish();
    // Awaited here because the handler could not suspend. The flags are published before it, so
    // they show without waiting for the billing answer.
    if (refreshBilling) {
        co_await m_context.refreshBilling();
        if (!self) co_return;
    }
    const QString reason = QStringLiteral("failed");
    co_await finish(run, reason, std::nullopt, result, false);
}

// Gives true once the start is signalled and false when the time limit ends the wait first. Both
// orders work: a signal that came before the call is found in the latch, a later one resumes the
// waiter.
QCoro::Task<bool> CloudTalkModel::waitForStart(QUuid run) {
    if (m_startLatch) {
        // Taking the value empties the latch, so a later wait cannot be answered by the same
        // signal.
        const bool latched = *std::exchange(m_startLatch, std::nullopt);
        co_return latched;
    }
    // A fresh id for each wait lets the timer tell this wait from a later one of the same run.
    const QUuid wait = QUuid::createUuid();
    m_startWait = wait;
    auto waiter = TalkSingleResume<bool>::make();
    m_startWaiter = waiter;
    // The time limit of this wait; it is never cancelled and acts only on its own wait.
    [](QPointer<CloudTalkModel> self, QUuid run, QUuid wait, double timeout, Sleeper sleep,
       std::stop_token lifetime) -> QCoro::Task<> {
        // Everything the timer uses after this wait came in as parameters, which the coroutine's
        // frame keeps; captures would be gone with the temporary lambda.
        co_await sleep(timeout, lifetime);
        if (lifetime.stop_requested() || !self || self->m_runID != run || self->m_startWait != wait || !self->m_startWaiter
            || self->m_state.phase != Phase::connecting)
            co_return;
        self->m_log.error("Cloud Talk session.started did not arrive within ", Public(timeout), " s");
        self->resumeStart(false);
    }(QPointer(this), run, wait, m_options.connectTimeout, m_options.sleep, m_lifetime.get_token());
    const bool started = co_await TalkSingleResume<bool>::wait(waiter);
    co_return started;
}

// --- Opening ------------------------------------------------------------------------

QCoro::Task<VoiceCloudLiveOpening>
CloudTalkModel::open(QString offer, QUuid run, std::optional<QString> continuationOf,
                     std::optional<std::vector<VoiceCloudTalkHistory::ResumeTurn>> resumeHistory,
                     std::optional<VoiceCloudTalkPolicy> inheritedPolicy) {
    QPointer self(this);
    // This one id names the opening in the request, the ledger and the pending continuation, and
    // it stays the same for both tries.
    const QString operationID = lowerUuid();
    const VoiceCloudClient::LiveRequest request = liveRequest(operationID, offer, continuationOf, resumeHistory, inheritedPolicy);
    // Refused here, the opening sends nothing: it is never recorded, so no
    // later sweep closes what was never opened.
    (void)client();
    VoiceCloudClient::checkLive(request);
    CloudVoiceOpenSessions* ledger = &m_work.openCloudVoice();
    if (const std::optional<AccountSession> account = m_context.session()) {
        CloudVoiceOpenSessions::Opening opening{
            operationID, QStringLiteral("live"), account->tenant.id, account->user.id, now(), 0};
        // Recorded before the request goes out, so an opening whose answer is lost still leaves a
        // trace for the sweep.
        ledger->openingSent(opening);
        // Kept until the service answers or a failure shows that nothing was opened; until then it
        // is unknown whether the next connection exists.
        if (continuationOf && inheritedPolicy)
            m_state.pendingContinuation = PendingContinuation{opening, run, *continuationOf, *inheritedPolicy};
    }
    // openTwice sets this through a reference; it lives in this frame, which stays until that call
    // has ended.
    bool unanswered = false;
    QCoro::Task<VoiceCloudLiveOpening> opening = openTwice(request, run, unanswered);
    // settle hands the failure back as a value, so the ledger can be brought up to date before it
    // is thrown on.
    const WorkOutcome<VoiceCloudLiveOpening> opened = co_await settle(opening);
    const std::exception_ptr failure = opened.error;
    // With the model gone neither the ledger nor the state is touched; the result is only passed
    // on to the caller.
    if (!self) {
        if (failure) std::rethrow_exception(failure);
        co_return *opened.value;
    }
    if (!failure) {
        const VoiceCloudLiveOpening& answer = *opened.value;
        // The session is entered before the opening is marked as answered, so there is no moment
        // at which the ledger holds neither.
        remember(answer.session);
        ledger->openingAnswered(operationID);
        // The id is compared because a pending continuation of another opening must stay.
        if (m_state.pendingContinuation && m_state.pendingContinuation->opening.operationID == operationID)
            m_state.pendingContinuation.reset();
        co_return answer;
    }
    // A refusal of the replay says nothing of what the unanswered first
    // request opened: the opening and its continuation stay for the sweep.
    if (unanswered) {
        ledger->openingUnanswered(operationID);
        std::rethrow_exception(failure);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        ledger->openingFailed(operationID, error);
        const auto* voiceFailure = dynamic_cast<const VoiceCloudFailure*>(&error);
        // A failure that does not rule out an opened session leaves the continuation pending.
        if (voiceFailure && voiceFailure->openedNothing() && m_state.pendingContinuation
            && m_state.pendingContinuation->opening.operationID == operationID)
            m_state.pendingContinuation.reset();
    } catch (...) {
        // An error of unknown type tells nothing about what the service did, so it is recorded
        // like a missing answer.
        ledger->openingUnanswered(operationID);
    }
    std::rethrow_exception(failure);
}

VoiceCloudClient::LiveRequest
CloudTalkModel::liveRequest(const QString& operationID, const QString& offer, const std::optional<QString>& continuationOf,
                            const std::optional<std::vector<VoiceCloudTalkHistory::ResumeTurn>>& resumeHistory,
                            const std::optional<VoiceCloudTalkPolicy>& inheritedPolicy) const {
    VoiceCloudClient::LiveRequest request;
    request.operationID = operationID;
    request.sdp = offer;
    request.language = m_state.language;
    request.instructions = m_state.instructions;
    request.continuationOf = continuationOf;
    request.toolContract = 3;
    request.resumeHistory = resumeHistory;
    const auto capability = m_state.serviceAvailability ? m_state.serviceAvailability->talkPolicy : std::nullopt;
    // The open note goes along only when the service reports this value; otherwise the request
    // names no note.
    if (capability && capability->noteContext == 1) {
        request.contextNoteID = m_context.openNoteID();
    }
    // A continuation keeps the limit its conversation began with, whatever auto-stop is set now. A
    // first connection sends the current setting, and only if the service supports the policy.
    if (inheritedPolicy)
        request.sessionPolicy = VoiceCloudSessionPolicy(inheritedPolicy->autoStopSeconds);
    else if (capability && capability->isSupported())
        request.sessionPolicy = VoiceCloudSessionPolicy(m_state.autoStopSeconds);
    // History is asked for only together with a policy, so a request without one turns it off.
    request.talkHistory = request.sessionPolicy.has_value();
    return request;
}

// Sends the request at most twice. Only an offline failure leads to the second try, which repeats
// the same operation id so that both tries name one opening; any other failure is an answer and
// goes straight to the caller.
QCoro::Task<VoiceCloudLiveOpening> CloudTalkModel::openTwice(VoiceCloudClient::LiveRequest request, QUuid run, bool& unanswered) {
    QPointer self(this);
    std::optional<VoiceCloudFailure> firstOffline;
    try {
        const VoiceCloudClient voice = client();
        VoiceCloudLiveOpening answer = co_await voice.openLive(request);
        co_return answer;
    } catch (const VoiceCloudFailure& failure) {
        if (failure.kind().kind != VoiceCloudFailure::Case::offline) throw;
        // Copied because the caught exception ends with this handler, while the retry has to run
        // outside it.
        firstOffline = failure;
        // Set before the retry and not cleared after it, so the caller still knows of the silent
        // first try when the second is refused.
        unanswered = true;
    }
    // A replaced run does not ask again; the first failure goes to the caller.
    if (!self || m_runID != run) throw *firstOffline;
    m_log.error("Cloud Talk opening got no answer; asking once more with the same operation");
    try {
        const VoiceCloudClient voice = client();
        VoiceCloudLiveOpening answer = co_await voice.openLive(request);
        co_return answer;
    } catch (const VoiceCloudFailure& failure) {
        // A refusal on the second try is thrown as it is; a second silence goes on to the sentence
        // below.
        if (failure.kind().kind != VoiceCloudFailure::Case::offline) throw;
    }
    throw VoiceCloudFailure(VoiceCloudFailure::Kind::of(VoiceCloudFailure::Case::offline), 0, std::nullopt,
                            QStringLiteral("Could not reach Vellora, so the conversation did not start. If the service "
                                           "opened it before the connection dropped, Vellora closes it as soon as it can "
                                           "reach the service again."));
}

void CloudTalkModel::remember(const VoiceCloudSession& session) {
    const auto& account = m_context.session();
    // An entry needs the tenant and user ids, so nothing is recorded without a signed-in account.
    if (!account) return;
    const QDateTime at = now();
    CloudVoiceOpenSessions::Entry entry;
    entry.sessionID = session.id;
    entry.kind = session.kind;
    entry.tenantID = account->tenant.id;
    entry.userID = account->user.id;
    entry.openedAt = at;
    entry.reservedSeconds = session.reservedSeconds;
    entry.reservedCredits = session.reservedCredits;
    // Last seen begins at the opening time, and m_lastPersisted takes the same reading, as this is
    // the first write for the session.
    entry.lastSeenAt = at;
    m_work.openCloudVoice().opened(entry);
    m_lastPersisted = at;
}

// --- Client events --------------------------------------------------------------------

QCoro::Task<> CloudTalkModel::send(LiveClientEvent event, std::shared_ptr<LiveVoicePeer> peer) {
    const QString type = event.type();
    // Checked before anything is encoded or sent. The set holds the whole built-in list until the
    // opening narrows it, and a refused type throws, so callers must expect an exception even
    // while the connection is up.
    if (!m_allowedClientEvents.contains(type)) {
        m_log.error("Cloud Talk refused to send ", Public(type), ": not in the session's allow-list");
        throw LiveVoicePeerError(QStringLiteral("The voice service does not accept this command in this session."));
    }
    // Each send makes a new event id, so sending an equal event twice gives two distinct ids.
    const QByteArray data = event.encoded(lowerUuid(), m_options.identifierField);
    co_await peer->send(data);
}

} // namespace vellora
