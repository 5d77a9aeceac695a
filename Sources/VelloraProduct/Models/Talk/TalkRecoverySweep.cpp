/*
 * Closes cloud voice sessions and openings that the ledger still lists as unfinished for the
 * current account, then refreshes the balance if something was finished. Known sessions are closed
 * first by session id, then openings by operation id, since their session may not be known yet. An
 * opening that belongs to a pending continuation can also become the conversation the host shows.
 * Every network wait can outlast the account or the conversation, so both are compared with their
 * starting values before results are applied. A separate check at the end decides whether an ended
 * conversation may be resumed.
 */
#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"

#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/Wakeup.h"

#include <QSet>
#include <algorithm>

namespace vellora {

namespace {

using Ledger = CloudVoiceOpenSessions;

// Keeps a missing billing figure as null in the evidence, distinct from a billed amount of 0.
QVariant orNull(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// After a failed close: true when no further item of the phase may be tried.
bool endsPhase(const std::exception& error) {
    // Being offline or signed out would defeat the following requests too, whereas other failures
    // concern the single item and let the loop go on.
    const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
    return failure
           && (failure->kind().kind == VoiceCloudFailure::Case::offline
               || failure->kind().kind == VoiceCloudFailure::Case::signedOut);
}

bool accountIsCurrent(VoiceContext& context, const QString& tenantID, const QString& userID) {
    // The session is dereferenced only after cloudReady() holds, so the order of the two
    // conditions matters.
    const std::optional<AccountSession>& session = context.session();
    return context.cloudReady() && session->tenant.id == tenantID && session->user.id == userID;
}

} // namespace

QCoro::Task<> TalkRecoverySweep::finishOpenSessions(TalkSweepHost& host) {
    // A caller that arrives during a sweep waits for that sweep and returns without starting its
    // own, so the same items are not closed twice in parallel.
    if (m_running) {
        auto wakeup = Wakeup::make();
        m_running->waiters.push_back(wakeup);
        co_await Wakeup::wait(wakeup);
        co_return;
    }
    VoiceContext& context = host.context();
    const std::optional<AccountSession>& session = context.session();
    if (!context.cloudReady()) co_return;
    // The session is a reference to live state, so the ids are copied before the first suspension.
    // Later checks compare against the account the sweep began with.
    const QString tenantID = session->tenant.id, userID = session->user.id;
    Ledger& ledger = context.voiceWork().openCloudVoice();
    // With no sessions, openings or continuation pending there is nothing to recover, and no
    // client is requested.
    if (ledger.pending(tenantID, userID).empty() && ledger.pendingOpenings(tenantID, userID).empty()
        && !host.currentPendingContinuation(tenantID, userID))
        co_return;
    auto running = std::make_shared<Running>();
    m_running = running;
    co_await sweep(host, tenantID, userID);
    // The record is cleared before the waiters are woken, so a resumed caller that asks for
    // another sweep can start one instead of joining the finished one.
    if (m_running == running) m_running.reset();
    for (const auto& waiter : running->waiters) Wakeup::fire(waiter);
}

QCoro::Task<> TalkRecoverySweep::sweep(TalkSweepHost& host, QString tenantID, QString userID) {
    const DiagnosticLog log{DiagnosticCategory::cloudTalk};
    std::optional<VoiceCloudClient> client;
    try {
        client = host.client();
    } catch (...) {
        co_return;
    }
    VoiceContext& context = host.context();
    if (!context.session()) co_return;
    const AccountSession account = *context.session();
    // Remembers which conversation run the host was in, so that a result arriving after a new run
    // began does not alter that run.
    const QUuid run = host.currentRun();
    Ledger& ledger = context.voiceWork().openCloudVoice();
    const auto current = [&] { return accountIsCurrent(context, tenantID, userID); };

    // Sessions still in use must not be closed here. The shown session counts as in use only while
    // the host is busy, so an ended conversation that is still on screen can be finished.
    QSet<QString> inUse;
    if (host.isBusy())
        if (const auto session = host.shownSession()) inUse.insert(session->id);
    if (const auto recording = host.recordingSessionID()) inUse.insert(*recording);

    int finished = 0;
    bool stopped = false;
    for (const Ledger::Entry& entry : ledger.pending(tenantID, userID)) {
        if (inUse.contains(entry.sessionID)) continue;
        if (!current()) co_return;
        const double seconds = entry.reportedSeconds();
        try {
            const VoiceCloudCloseReceipt receipt =
                co_await client->close(entry.sessionID, seconds, entry.providerSeconds, entry.reason.value_or(sessionReason));
            // If the account changed during the request, the sweep ends without marking the entry
            // finished, and leaves the host alone.
            if (!current()) co_return;
            ledger.finished(entry.sessionID);
            ++finished;
            log.notice("Cloud voice session finished later: session=", Hashed(entry.sessionID), " kind=", Public(entry.kind),
                       " state=", Public(receipt.session.state), " replayed=", Public(flag(receipt.replayed)),
                       " reported=", Public(seconds));
            host.offerEvidence(QStringLiteral("session-finished-later"),
                               {{QStringLiteral("sessionId"), entry.sessionID},
                                {QStringLiteral("kind"), entry.kind},
                                {QStringLiteral("reportedSeconds"), seconds},
                                {QStringLiteral("state"), receipt.session.state},
                                {QStringLiteral("billedSeconds"), orNull(receipt.session.billedSeconds)},
                                {QStringLiteral("billedCredits"), orNull(receipt.session.billedCredits)},
                                {QStringLiteral("replayed"), receipt.replayed}});
        } catch (const std::exception& error) {
            const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
            // A session the service no longer has cannot be closed by trying again, so its entry
            // leaves the ledger. It does not count towards finished and so does not trigger a
            // balance refresh by itself.
            if (failure && failure->sessionGone()) {
                ledger.finished(entry.sessionID);
                log.error("Cloud voice session the service no longer has was dropped: session=", Hashed(entry.sessionID));
                continue;
            }
            ledger.update(entry.sessionID, [](Ledger::Entry& e) { ++e.failedCloses; });
            log.error("Cloud voice session still cannot be finished: session=", Hashed(entry.sessionID), " ",
                      ErrorValue(error, failure != nullptr));
            if (endsPhase(error)) {
                // Also skips the openings below, which would meet the same obstacle.
                stopped = true;
                break;
            }
        }
    }

    if (!stopped) {
        std::vector<Ledger::Opening> openings = ledger.pendingOpenings(tenantID, userID);
        // The continuation's opening is added if the ledger does not list it. Comparing operation
        // ids keeps it from being closed twice when it does.
        if (const auto continuation = host.currentPendingContinuation(tenantID, userID))
            if (std::none_of(openings.begin(), openings.end(),
                             [&](const Ledger::Opening& o) { return o.operationID == continuation->opening.operationID; }))
                openings.push_back(continuation->opening);

        for (const Ledger::Opening& opening : openings) {
            if (!current()) co_return;
            try {
                const VoiceCloudCloseReceipt receipt =
                    co_await client->closeOperation(opening.operationID, 0, std::nullopt, openingReason);
                if (!current()) co_return;
                const auto pending = host.pendingContinuation();
                // When this opening is the pending continuation, the host has to adopt the receipt
                // first. If adoption is refused, the opening stays in the ledger and is not
                // counted as finished.
                if (pending && pending->opening.operationID == opening.operationID
                    && !adoptRecoveredContinuation(host, receipt, opening.operationID, run, tenantID, userID))
                    continue;
                ledger.openingAnswered(opening.operationID);
                ++finished;
                log.notice("Cloud voice opening finished later: session=", Hashed(receipt.session.id),
                           " kind=", Public(opening.kind), " state=", Public(receipt.session.state),
                           " replayed=", Public(flag(receipt.replayed)));
                host.offerEvidence(QStringLiteral("opening-finished-later"),
                                   {{QStringLiteral("sessionId"), receipt.session.id},
                                    {QStringLiteral("kind"), opening.kind},
                                    {QStringLiteral("state"), receipt.session.state},
                                    {QStringLiteral("billedSeconds"), orNull(receipt.session.billedSeconds)},
                                    {QStringLiteral("billedCredits"), orNull(receipt.session.billedCredits)},
                                    {QStringLiteral("replayed"), receipt.replayed}});
            } catch (const std::exception& error) {
                const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
                if (failure && failure->sessionGone()) {
                    if (!current()) co_return;
                    // A missing session is conclusive only once the opening is old enough, since a
                    // recent request may still take effect. An age of exactly openingSettleSeconds
                    // already counts as settled; a younger opening is kept for a later sweep.
                    if (opening.sentAt.secsTo(host.now()) >= Ledger::openingSettleSeconds) {
                        ledger.openingAnswered(opening.operationID);
                        log.notice("Cloud voice opening that opened nothing was forgotten: kind=", Public(opening.kind));
                        const auto pending = host.pendingContinuation();
                        // The ledger entry is dropped either way, but the continuation and status
                        // change only if the same run is still present and still waits for this
                        // operation.
                        if (host.currentRun() == run && pending && pending->opening.operationID == opening.operationID) {
                            host.clearPendingContinuation();
                            host.setStatus(continuationLost);
                        }
                    } else {
                        log.notice("Cloud voice opening kept until it settles: kind=", Public(opening.kind));
                    }
                    continue;
                }
                ledger.updateOpening(opening.operationID, [](Ledger::Opening& o) { ++o.failedCloses; });
                log.error("Cloud voice opening still cannot be finished: kind=", Public(opening.kind), " ",
                          ErrorValue(error, failure != nullptr));
                if (endsPhase(error)) break;
            }
        }
    }

    // Even a phase that was cut short reaches this point, so closes that succeeded before the
    // failure still refresh the balance.
    if (finished < 1 || host.isBusy() || !current()) co_return;
    const std::optional<BillingStatus> billing = co_await context.reloadBilling(account);
    // Run, busy state and account are checked again because the billing request suspended the
    // sweep. A balance that arrives late must not overwrite that of a newer conversation.
    if (billing && host.currentRun() == run && !host.isBusy() && current()) host.setBalance(billing->credits.balance);
}

// All checks come before the first change to the host, so a false result leaves the host as it
// was. The caller relies on the result to decide whether the opening is answered.
bool TalkRecoverySweep::adoptRecoveredContinuation(TalkSweepHost& host, const VoiceCloudCloseReceipt& receipt,
                                                   const QString& operationID, const QUuid& run, const QString& tenantID,
                                                   const QString& userID) {
    const VoiceCloudSession& next = receipt.session;
    if (host.currentRun() != run) return false;
    const auto continuation = host.currentPendingContinuation(tenantID, userID);
    if (!continuation || continuation->opening.operationID != operationID) return false;
    // The conversation on screen must still be the one being continued; otherwise the recovered
    // session would replace an unrelated one.
    const auto shown = host.shownSession();
    if (!shown || shown->id != continuation->predecessorID) return false;
    if (next.kind != u"live" || next.id == continuation->predecessorID) return false;
    const auto& policy = next.talkPolicy;
    if (!policy || !policy->isValid() || !continuesConversation(*policy, continuation->policy, continuation->predecessorID))
        return false;

    // The current receipt is saved among the completed ones before showReceipt puts the new one in
    // place. The id comparison prevents a duplicate if it was stored earlier.
    if (const auto previous = host.receipt()) {
        const auto completed = host.completedReceipts();
        if (std::none_of(completed.begin(), completed.end(),
                         [&](const VoiceCloudCloseReceipt& r) { return r.session.id == previous->session.id; }))
            host.appendCompletedReceipt(*previous);
    }
    host.showReceipt(receipt);
    host.showSession(next);
    host.clearPendingContinuation();
    if (receipt.balanceAfter) host.setBalance(*receipt.balanceAfter);
    host.setStatus(next.isSettled() ? QStringLiteral("Conversation ended")
                                    : QStringLiteral("Conversation ended \u00b7 The service is still settling it"));
    return true;
}

bool TalkRecoverySweep::continuesConversation(const VoiceCloudTalkPolicy& next, const VoiceCloudTalkPolicy& inherited,
                                              const QString& predecessorID) {
    // A continuation inherits the original start and stop limits instead of getting fresh time. If
    // the inherited autoStopSeconds is 600 and the next policy says 900, the session is rejected
    // even when all other fields match.
    return next.continuationOf == predecessorID && next.logicalOperationId == inherited.logicalOperationId
           && next.startedAt == inherited.startedAt && next.autoStopSeconds == inherited.autoStopSeconds
           && next.stopsAt == inherited.stopsAt;
}

bool TalkResumeCheck::hungUpCleanly(const VoiceCloudSession& session) {
    // A missing hangup becomes an empty string, which matches none of the accepted values and
    // therefore counts as not clean.
    const QString hangup = session.hangup.value_or(QString());
    return hangup == u"acknowledged" || hangup == u"gone" || hangup == u"reconciled";
}

// Resuming requires an idle host, a settled and cleanly hung up receipt, a valid policy and
// existing lines. The receipt is tested before its session is read.
bool TalkResumeCheck::canResume() const {
    if (busy || pendingContinuation || localBlocker || !talkReady || continuationRunning) return false;
    if (!receipt || !receipt->session.isSettled() || !hungUpCleanly(receipt->session)) return false;
    const auto& policy = receipt->session.talkPolicy;
    if (!policy || !policy->isValid()) return false;
    // At least 60 seconds must remain before the stop time. At 12:00:00 a stop at 12:01:00 passes
    // and one at 12:00:59 fails; without a stop time this limit does not apply.
    if (const auto stop = policy->stop(); stop && *stop < now.addSecs(60)) return false;
    return hasLines;
}

} // namespace vellora
