/*
 * Reduces the engine's readings, or a forced state, to a flat snapshot and derives from it what
 * the Talk panel shows: body, gate text, notices, receipts, indicator and footer. `of` and
 * `forcedBy` each build a snapshot, and both run `take` for the values that depend on the lines
 * and changes. The functions after them work from the snapshot alone and keep no state, so they
 * can be called in any order. Several test `forced` first, because a forced snapshot leaves the
 * fields that come only from readings at their defaults.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkPanelPresentation.h"

#include "VelloraProduct/Models/Talk/CloudTalkRules.h"

#include "VelloraProduct/qml/Design/VLTimer.h"

#include <algorithm>

namespace vellora {

using Phase = CloudTalkModel::Phase;
using Availability = TalkAvailability::State;

void TalkPanelSnapshot::take(const std::vector<TalkLine>& lines, const std::vector<TalkChange>& changes) {
    lineCount = int(lines.size());
    // The length stands beside the count so that `scrollKey` also changes while the last line
    // grows: one line going from 5 to 9 characters turns "1-5-" into "1-9-". The empty check is
    // needed because `back()` on an empty vector is undefined.
    lastLineLength = lines.empty() ? 0 : lines.back().text.size();
    changeCount = int(changes.size());
    lastChangeState = changes.empty() ? std::nullopt : std::optional(changes.back().state);
    working =
        std::any_of(changes.begin(), changes.end(), [](const TalkChange& c) { return c.state == TalkChange::State::running; });
    undoWasOffered = std::any_of(changes.begin(), changes.end(), [](const TalkChange& c) {
        return c.canUndo() || c.state == TalkChange::State::undoUnavailable;
    });
}

TalkPanelSnapshot TalkPanelSnapshot::of(const CloudTalkReadings& r) {
    TalkPanelSnapshot s;
    s.availability = r.availability;
    s.phase = r.phase;
    s.take(r.lines, r.changes);
    s.status = r.status;
    s.timer = CloudTalkRules::timerText(r);
    s.muted = r.muted;
    s.changingMute = r.changingMute;
    s.reconnecting = r.reconnecting;
    s.expiryWarning = r.expiryWarning;
    s.checkingAvailability = r.checkingAvailability;
    s.availabilityProblem = r.availabilityProblem;
    s.awaitingFinalBill = r.awaitingFinalBill;
    s.isBusy = CloudTalkRules::isBusy(r.phase);
    s.startBlocker = r.startBlocker;
    s.holdSummary = CloudTalkRules::holdSummary(r);
    s.creditsWarning = CloudTalkRules::creditsWarning(r);
    s.pendingReceipt = CloudTalkRules::pendingReceipt(r);
    s.settlementSummary = CloudTalkRules::settlementSummary(r);
    s.receiptIsSettling = CloudTalkRules::receiptIsSettling(r);
    // `began` tells a start that never got through from a conversation that broke off later, since
    // both end in `failed`. Only the first leads to the try-again footer.
    s.startFailed = r.phase == Phase::failed && !r.began;
    s.refusedForCredits = r.refusedForCredits;
    return s;
}

TalkPanelSnapshot TalkPanelSnapshot::forcedBy(Phase phase, const QString& timer, const QString& status, bool muted, bool working,
                                              bool speaking, const std::vector<TalkLine>& lines,
                                              const std::vector<TalkChange>& changes, std::optional<QString> receipt) {
    TalkPanelSnapshot s;
    s.forced = true;
    s.phase = phase;
    s.take(lines, changes);
    // Replaces the value `take` worked out from the changes, so it must stay after that call or
    // the passed flag would be lost.
    s.working = working;
    s.speaking = speaking;
    s.status = status;
    s.timer = timer;
    s.muted = muted;
    s.isBusy = phase == Phase::connecting || phase == Phase::live || phase == Phase::finalizing;
    s.forcedReceipt = std::move(receipt);
    return s;
}

namespace TalkPanelPresentation {

namespace {
bool hasEnded(Phase phase) { return phase == Phase::ended || phase == Phase::failed; }
} // namespace

Body body(const TalkPanelSnapshot& s) {
    // `checking` closes the gate only together with a problem. A first check without one leaves
    // the introduction in view.
    if (!s.forced
        && (s.availability == Availability::notInThisApp || (s.availability == Availability::checking && s.availabilityProblem)))
        return Body::gate;
    // A live conversation shows its own body before the first line arrives. Changes do not count
    // here: no lines and two changes in `ended` still give the introduction.
    if (s.lineCount == 0 && s.phase != Phase::live) return Body::introduction;
    return Body::conversation;
}

// Answers for every snapshot, even when `body` is not the gate: `ready` falls through to the
// second return. Callers have to consult `body` before they use the result.
Gate gate(const TalkPanelSnapshot& s) {
    if (s.availability == Availability::checking)
        return {QStringLiteral("Checking Talk\u2026"), s.availabilityProblem.value_or(QString()), s.checkingAvailability,
                !s.checkingAvailability};
    return {QStringLiteral("Talk is coming to this app."), TalkAvailability(s.availability).message(), false, false};
}

std::vector<Notice> notices(const TalkPanelSnapshot& s) {
    std::vector<Notice> list;
    if (s.forced) return list;
    // A start that failed before any line leaves the introduction in view,
    // which has no status row: the engine's sentence says why here.
    // A refusal for want of credits is the credits notice, with its action.
    const bool creditsRefusal = s.startFailed && s.refusedForCredits;
    if (s.phase == Phase::failed && s.lineCount == 0 && !s.status.isEmpty())
        list.push_back({creditsRefusal ? QStringLiteral("credits") : QStringLiteral("failure"), true,
                        QStringLiteral("exclamationmark.triangle"), s.status});
    // The same `startBlocker` disables the start button in `footer`, so this row gives the reason
    // for it.
    if (s.phase == Phase::idle && s.startBlocker)
        list.push_back({QStringLiteral("blocker"), false, QStringLiteral("exclamationmark.circle"), *s.startBlocker});
    if (s.expiryWarning) list.push_back({QStringLiteral("expiry"), true, QStringLiteral("clock"), *s.expiryWarning});
    if (s.reconnecting)
        list.push_back({QStringLiteral("reconnecting"), true, QStringLiteral("wifi.exclamationmark"), reconnectingMessage});
    if (s.holdSummary) list.push_back({QStringLiteral("hold"), false, QStringLiteral("creditcard"), *s.holdSummary});
    // Leaving out a credits refusal keeps the key "credits" from appearing twice when the failure
    // row above has already taken it.
    if (s.creditsWarning && s.phase != Phase::ended && !creditsRefusal)
        list.push_back({QStringLiteral("credits"), true, QStringLiteral("creditcard"), *s.creditsWarning});
    return list;
}

namespace {
// The flags are pending, settling and check again, in that order: a pending receipt shows as
// settling and offers no check.
Receipt pending(const QString& text) { return {text, true, true, false}; }
Receipt settled(const TalkPanelSnapshot& s, const QString& text) {
    if (s.forced) return {text, false, false, false};
    return {text, false, s.awaitingFinalBill, s.receiptIsSettling};
}
} // namespace

std::optional<Receipt> introductionReceipt(const TalkPanelSnapshot& s) {
    if (s.forced) {
        if (!s.forcedReceipt) return std::nullopt;
        return s.phase == Phase::finalizing ? pending(*s.forcedReceipt) : settled(s, *s.forcedReceipt);
    }
    // A pending receipt wins over a settlement summary when both are set.
    if (s.pendingReceipt) return pending(*s.pendingReceipt);
    if (s.settlementSummary) return settled(s, *s.settlementSummary);
    return std::nullopt;
}

std::optional<Receipt> conversationReceipt(const TalkPanelSnapshot& s) {
    if (s.forced) {
        if (!s.forcedReceipt) return std::nullopt;
        if (s.phase == Phase::finalizing) return pending(*s.forcedReceipt);
        if (hasEnded(s.phase)) return settled(s, *s.forcedReceipt);
        return std::nullopt;
    }
    if (s.pendingReceipt) return pending(*s.pendingReceipt);
    // The phase test is the difference from `introductionReceipt`: with only a settlement summary
    // in phase `live`, that function returns a receipt and this one nothing.
    if (hasEnded(s.phase) && s.settlementSummary) return settled(s, *s.settlementSummary);
    return std::nullopt;
}

bool showsUndoNote(const TalkPanelSnapshot& s) { return hasEnded(s.phase) && s.undoWasOffered; }

Indicator indicator(const TalkPanelSnapshot& s) {
    if (s.phase == Phase::connecting) return Indicator::progress;
    if (s.phase != Phase::live) return Indicator::none;
    // A running change hides the mute state: live, muted and working gives `progress`, and the
    // muted dot appears once no change is running.
    if (s.working) return Indicator::progress;
    // `of` never sets `speaking`, so real readings go on to the dots.
    if (s.forced && s.speaking) return Indicator::speaking;
    return s.muted ? Indicator::mutedDot : Indicator::accentDot;
}

Footer footer(const TalkPanelSnapshot& s) {
    using Kind = Footer::Kind;
    switch (s.phase) {
    case Phase::idle:
        if (s.forced) return {Kind::startTalking, true, {}, {}};
        // Availability is tested before the blocker, so a snapshot that is not ready offers
        // recording even when `startBlocker` is set.
        if (s.availability != Availability::ready) return {Kind::recordInstead, true, {}, {}};
        return {Kind::startTalking, !s.startBlocker, {}, {}};
    case Phase::connecting:
        return {Kind::connecting, true, {}, {}};
    case Phase::live:
        // A mute change in progress disables the button until it is done; a forced state ignores
        // that.
        return {Kind::live, s.forced || !s.changingMute, s.muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
                s.muted ? QStringLiteral("mic.slash") : QStringLiteral("mic")};
    case Phase::failed:
        // Nothing began: the start is what is tried again.
        if (s.startFailed && !s.forced) return {Kind::tryAgain, !s.isBusy, {}, {}};
        // A conversation that had begun before it failed ends like any other, with a new
        // conversation on offer.
        [[fallthrough]];
    case Phase::finalizing:
    case Phase::ended:
        return {Kind::newConversation, s.forced ? s.phase != Phase::finalizing : !s.isBusy, {}, {}};
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case; this
    // return covers a value that matches none.
    return {};
}

QString clock(const TalkPanelSnapshot& s) { return VLTimer::display(s.timer); }

QString phaseName(Phase phase) {
    switch (phase) {
    case Phase::idle:
        return QStringLiteral("idle");
    case Phase::connecting:
        return QStringLiteral("connecting");
    case Phase::live:
        return QStringLiteral("live");
    case Phase::finalizing:
        return QStringLiteral("finalizing");
    case Phase::ended:
        return QStringLiteral("ended");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// The key is made to be compared, not parsed. Three lines, the last 12 characters long, with no
// changes in phase `live` give "3-12-0--live"; the state's place stays empty.
QString scrollKey(const TalkPanelSnapshot& s) {
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(s.lineCount)
        .arg(s.lastLineLength)
        .arg(s.changeCount)
        .arg(s.lastChangeState ? TalkChange::stateName(*s.lastChangeState) : QString(), phaseName(s.phase));
}

} // namespace TalkPanelPresentation
} // namespace vellora
