/*
 * Turns one set of readings into the sentences, limits and closing outcome of a cloud
 * conversation, without changing state or reading a clock itself. conversationEnd is the shared
 * base: the held time is measured against it, and a remote close is compared with it before the
 * time limit sentence is chosen. The credit warning builds on minutesLeft, the bill sentence adds
 * earlier receipts to the current one, and conclusion maps an outcome and its receipt to a phase
 * and status. Missing values mostly travel on as empty optionals, so a view can leave the text
 * out.
 */
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"

#include <algorithm>
#include <cmath>

namespace vellora::CloudTalkRules {

using namespace Qt::StringLiterals;

namespace {
// Rounds to the nearest second, halves away from zero: 1500 ms gives 2 and 1499 ms gives 1.
qint64 roundedSeconds(qint64 milliseconds) { return qint64(std::llround(double(milliseconds) / 1000.0)); }
QString plural(qint64 count, const char* word) {
    return QString::number(count) + u' ' + QLatin1String(word) + (count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

bool isBusy(Phase phase) { return phase == Phase::connecting || phase == Phase::live || phase == Phase::finalizing; }

bool isRunning(Phase phase) { return phase == Phase::connecting || phase == Phase::live; }

QString timerText(const CloudTalkReadings& r) { return CloudTalkModel::clock(r.seconds); }

std::optional<qint64> minutesLeft(const CloudTalkReadings& r) {
    const std::optional<qint64> balance = r.balance ? r.balance : r.accountBalance;
    // Turning away a price below 1 also keeps the division below from dividing by zero.
    if (!balance || !r.creditsPerMinute || *r.creditsPerMinute < 1) return std::nullopt;
    // A negative balance counts as 0 and a part minute is dropped: 25 credits at 10 a minute give
    // 2.
    return std::max<qint64>(*balance, 0) / *r.creditsPerMinute;
}

std::optional<QDateTime> conversationEnd(const CloudTalkReadings& r) {
    std::optional<QDateTime> hold = r.endsAt;
    if (!hold && r.session) hold = r.session->expiry();
    std::optional<QDateTime> stop;
    if (r.session && r.session->talkPolicy) stop = r.session->talkPolicy->stop();
    if (hold && stop) return std::min(*hold, *stop);
    return hold ? hold : stop;
}

qint64 heldSeconds(const CloudTalkReadings& r, const VoiceCloudSession& session) {
    const auto minted = session.minted();
    const auto end = conversationEnd(r);
    // With a hold version the time runs from minting to the conversation's end, so a policy stop
    // ahead of the hold's end shortens it too.
    if (r.holdVersion && minted && end) return std::max<qint64>(roundedSeconds(minted->msecsTo(*end)), 0);
    const auto expiry = session.expiry();
    // Otherwise the reserved seconds shrink by as much as the hold ends ahead of the expiry: 600
    // reserved and an end 120 s early give 480.
    if (r.endsAt && expiry && *r.endsAt < *expiry)
        return std::max<qint64>(session.reservedSeconds - roundedSeconds(r.endsAt->msecsTo(*expiry)), 0);
    return session.reservedSeconds;
}

bool endMoved(const CloudTalkReadings& r) {
    if (!r.endsAt || !r.session) return false;
    const auto expiry = r.session->expiry();
    // The comparison is strict, so an end exactly one second early still counts as not moved.
    return expiry && *r.endsAt < expiry->addMSecs(-1000);
}

std::optional<QString> holdSummary(const CloudTalkReadings& r) {
    if (!isRunning(r.phase) || !r.session || r.session->reservedCredits < 1) return std::nullopt;
    // Rounds up, so 60 held seconds read as 1 minute and 61 as 2.
    const qint64 minutes = (heldSeconds(r, *r.session) + 59) / 60;
    // The larger figure is shown, so an absent or smaller hold never states less than the session
    // reserved.
    const qint64 credits = std::max(r.holdCredits.value_or(0), r.session->reservedCredits);
    return u"This conversation holds up to "_s + plural(minutes, "minute") + u" (" + plural(credits, "credit")
           + u") until it ends; what it does not use is returned.";
}

std::optional<QString> creditsWarning(const CloudTalkReadings& r) {
    const auto minutes = minutesLeft(r);
    // Ten minutes or more give no warning.
    if (!minutes || *minutes > 9) return std::nullopt;
    if (isBusy(r.phase) && r.session) {
        if (*minutes == 0)
            return QStringLiteral(
                "No credits available beyond the time already held. Add credits to keep talking after that time.");
        return u"About "_s + plural(*minutes, "minute") + u" of cloud voice left after this conversation";
    }
    if (*minutes == 0) return QStringLiteral("No cloud voice minutes left. Add credits to talk again.");
    return u"About "_s + plural(*minutes, "minute") + u" of cloud voice left";
}

std::optional<QString> settlementSummary(const CloudTalkReadings& r) {
    if (!r.receipt || (r.phase != Phase::ended && r.phase != Phase::failed)) return std::nullopt;
    const VoiceCloudSession& s = r.receipt->session;
    qint64 billedSeconds = s.billedSeconds.value_or(0);
    qint64 billedCredits = s.billedCredits.value_or(0);
    for (const VoiceCloudCloseReceipt& earlier : r.completedReceipts) {
        // The current receipt may also stand among the earlier ones; skipping its id keeps it from
        // being added twice.
        if (earlier.session.id == s.id) continue;
        billedSeconds += earlier.session.billedSeconds.value_or(0);
        billedCredits += earlier.session.billedCredits.value_or(0);
    }
    const QString time = CloudTalkModel::clock(double(billedSeconds)) + u" billed";
    const QString credits = plural(billedCredits, "credit");
    const QString dot = QStringLiteral(" \u00b7 ");
    // Comes before the settlement checks because the sum is still partial while it is unknown what
    // the next connection used.
    if (r.hasPendingContinuation)
        return time + dot + credits + u" so far" + dot + u"Checking whether the next connection opened and what it used.";
    if (!s.isSettled()) {
        if (r.awaitingFinalBill) return u"At least "_s + time + dot + credits + dot + u"Settling the final bill\u2026";
        return u"At least "_s + time + dot + credits + dot
               + u"The service is still settling this conversation; its final bill appears here when you reopen Talk or check "
                 u"again.";
    }
    const QString settlement = s.settlement.value_or(QString());
    if (settlement == u"unpaid")
        return u"Credits ran out during this conversation; your balance is 0. "_s + time + u"; your notes were kept.";
    // The sums include earlier connections, so a free last session after one billed 3 credits
    // falls through to the plain amounts.
    if (settlement == u"free" && billedCredits == 0) return time + dot + u"No credits charged";
    if (settlement == u"no_usage" && billedSeconds == 0) return QStringLiteral("No usage was billed");
    if (settlement == u"pending") return time + dot + credits + u" are being settled";
    if (settlement == u"failed")
        return time + dot + credits + dot + u"The bill needs Dunmere's attention; nothing more is charged now.";
    QString text = time + dot + credits;
    if (r.balance) text += dot + QString::number(std::max<qint64>(*r.balance, 0)) + u" left";
    return text;
}

bool receiptIsSettling(const CloudTalkReadings& r) {
    // An awaited final bill is tested first, so it gives false even with a continuation pending.
    if (r.awaitingFinalBill) return false;
    if (r.hasPendingContinuation) return true;
    if (!r.receipt) return false;
    return !r.receipt->session.isSettled();
}

std::optional<QString> pendingReceipt(const CloudTalkReadings& r) {
    if (r.phase == Phase::finalizing && r.session)
        return QStringLiteral("Billed time and credits appear here when the service answers.");
    return std::nullopt;
}

Outcome timeLimitOutcome(const CloudTalkReadings& r, const QDateTime& now) {
    if (r.session && r.session->talkPolicy) {
        // The stop counts as reached five seconds early: with a stop at 12:00:00, 11:59:55 gives
        // the selected limit and 11:59:54 the funded time sentence.
        if (const auto stop = r.session->talkPolicy->stop(); stop && now >= stop->addSecs(-5))
            return Outcome::ended(QStringLiteral("This conversation reached your selected Talk limit."));
        return Outcome::ended(QStringLiteral("This conversation used its funded time. Add credits to talk longer."));
    }
    if (endMoved(r))
        return Outcome::ended(
            QStringLiteral("This conversation used all the time its credits cover. Add credits to talk longer."));
    return Outcome::ended(QStringLiteral("This conversation reached its time limit. Start a new one to continue."));
}

Outcome remoteCloseOutcome(const CloudTalkReadings& r, const std::optional<QString>& reason, const QDateTime& now) {
    if (reason == u"close_requested" || reason == u"expired" || reason == u"remote_hangup") {
        // The same five seconds apply here. Without a known end, or well before it, these reasons
        // keep their ordinary outcome, as all other reasons do at any time.
        if (const auto end = conversationEnd(r); end && now >= end->addSecs(-5)) return timeLimitOutcome(r, now);
    }
    return CloudTalkModel::outcome(reason);
}

bool canContinueTransport(const CloudTalkReadings& r, const QDateTime& now) {
    if (!r.session || !r.session->talkPolicy) return false;
    const VoiceCloudTalkPolicy& policy = *r.session->talkPolicy;
    if (!policy.isValid()) return false;
    const auto stop = policy.stop();
    // A valid policy without a stop sets no time bound, so the conversation may go on.
    if (!stop) return true;
    return now.msecsTo(*stop) >= 60'000;
}

Conclusion conclusion(const Outcome& outcome, bool hadReceipt, const std::optional<VoiceCloudCloseReceipt>& settled,
                      const std::optional<QString>& settleFailure) {
    Conclusion c;
    switch (outcome.kind) {
    case Outcome::Case::ended:
        c.phase = Phase::ended;
        c.status = outcome.text.value_or(QStringLiteral("Conversation ended"));
        break;
    case Outcome::Case::failed:
        c.phase = Phase::failed;
        c.status = outcome.text.value_or(QString());
        break;
    case Outcome::Case::idle:
        c.phase = Phase::idle;
        c.status = CloudTalkModel::readyStatus;
        break;
    case Outcome::Case::cancelled:
        // A cancelled run with neither a receipt nor a settle failure has nothing to show and
        // returns to idle; otherwise it stays ended so that the bill remains in view.
        c.phase = !hadReceipt && !settleFailure ? Phase::idle : Phase::ended;
        c.status = QStringLiteral("Conversation cancelled");
        break;
    }
    if (settleFailure) c.status += u' ' + *settleFailure;
    // The unpaid sentence also replaces the status of a cancelled run that ended; the still
    // settling one below leaves that status alone.
    if (c.phase == Phase::ended && settled && settled->session.settlement == u"unpaid")
        c.status =
            QStringLiteral("Conversation ended \u00b7 Credits ran out during it; your balance is 0. Your notes were kept.");
    else if (c.phase == Phase::ended && outcome.kind != Outcome::Case::cancelled && settled && !settled->session.isSettled())
        c.status = QStringLiteral("Conversation ended \u00b7 The service is still settling it");
    return c;
}

} // namespace vellora::CloudTalkRules
