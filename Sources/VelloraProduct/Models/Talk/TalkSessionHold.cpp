/*
 * Merges the holds the service reports into the one the conversation shows, and gathers the
 * earlier changes and text that a history answer needs. No state is kept here: adopt takes a copy
 * of the host's shown hold, changes it and writes it back, while refresh reaches the same state
 * through the host's adoptHold. The two coroutines suspend on a service request, so what they
 * learned before it is tested again or handed on with its run and session.
 */
#include "VelloraProduct/Models/Talk/TalkSessionHold.h"

#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkToolRelaySeam.h"

#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QPointer>
#include <algorithm>

namespace vellora {

TalkHoldOffer TalkHoldOffer::of(const VoiceCloudSessionHold& hold) {
    return {hold.end(), hold.holdCredits, hold.billedCreditsIfClosedNow, hold.holdVersion};
}

// A snapshot has no figure for the bill if closed now, so that field stays empty and adopt leaves
// the shown figure alone.
TalkHoldOffer TalkHoldOffer::of(const VoiceCloudSession& snapshot) {
    return {snapshot.expiry(), snapshot.reservedCredits, std::nullopt, snapshot.holdVersion};
}

namespace TalkSessionHold {

void adopt(TalkHoldHost& host, const TalkHoldOffer& offer, const QString& sessionID, const QUuid& run) {
    if (!host.acceptsHold(sessionID, run)) return;
    TalkShownHold shown = host.shownHold();
    // Once a version is shown, only a strictly higher one gets through: with 4 shown, offers with
    // 3, 4 or no version are dropped and 5 is taken. While none is shown, an offer is taken with
    // or without a version.
    if (shown.version && !(offer.version && *offer.version > *shown.version)) return;
    if (offer.version) shown.version = offer.version;
    const bool versioned = offer.version.has_value();

    // The larger of the two figures is what the balance already accounts for, so only growth is
    // deducted. With 100 held, a balance of 500 and an offer of 130, the balance becomes 470; a
    // repeated 130 deducts nothing.
    const qint64 previous = std::max(shown.holdCredits.value_or(0), host.sessionReservedCredits());
    if (offer.hold > previous) {
        if (shown.balance) *shown.balance -= offer.hold - previous;
        shown.holdCredits = offer.hold;
    }
    // A versioned offer may move the end either way. One without a version may only fill in a
    // missing end or bring it forward.
    if (offer.end && (versioned || !shown.endsAt || *offer.end < *shown.endsAt)) shown.endsAt = offer.end;
    // The first figure only has to be 0 or more; after that it must exceed the one shown.
    if (offer.billedNow
        && (shown.billedCreditsIfClosedNow ? *offer.billedNow > *shown.billedCreditsIfClosedNow : *offer.billedNow >= 0))
        shown.billedCreditsIfClosedNow = offer.billedNow;
    // Must come before heldSeconds, secondsUntilEnd and endMoved, which read the hold just stored.
    host.showHold(shown);

    const qint64 credits = std::max(shown.holdCredits.value_or(0), host.sessionReservedCredits());
    if (versioned) {
        const qint64 seconds = host.heldSeconds();
        if (CloudVoiceOpenSessions* ledger = host.ledger())
            ledger->update(sessionID, [&](CloudVoiceOpenSessions::Entry& entry) {
                entry.reservedSeconds = seconds;
                entry.reservedCredits = credits;
            });
        // A renewal is settled once the held seconds reach its target: 600 settles a target of
        // 600, 599 does not. The hold is stored a second time because the first showHold still
        // carried the target and the problem.
        if (shown.pendingRenewalTarget && seconds >= *shown.pendingRenewalTarget) {
            shown.pendingRenewalTarget.reset();
            shown.renewalProblem.reset();
            host.showHold(shown);
        }
    }
    // A bill of -1 in the notice means that no figure is known.
    DiagnosticLog{DiagnosticCategory::cloudTalk}.notice(
        "Cloud Talk hold: credits=", Public(credits), " endsIn=", Public(host.secondsUntilEnd()),
        " s billedIfClosedNow=", Public(shown.billedCreditsIfClosedNow.value_or(-1)),
        " moved=", Public(host.endMoved() ? QStringLiteral("true") : QStringLiteral("false")));
}

namespace {

QCoro::Task<> refreshTask(TalkRelayHost* host, QPointer<QObject> guard, bool guarded, QString sessionID, QUuid run) {
    // A host that is no QObject has a null guard from the start, so null means gone only when
    // guarded is set. This test comes first in each condition, before the host pointer is used.
    const auto gone = [&] { return guarded && guard.isNull(); };
    if (gone() || !host->isRunCurrent(run)) co_return;
    std::optional<VoiceCloudSession> snapshot;
    try {
        const VoiceCloudClient client = host->client();
        snapshot = co_await client.snapshot(sessionID);
    } catch (...) {
        co_return;
    }
    if (gone() || !snapshot->isOpen()) co_return;
    const TalkHoldOffer offer = TalkHoldOffer::of(*snapshot);
    // The run and session ids travel with the offer, since the run may have ended during the
    // request and is not tested again here.
    host->adoptHold(offer.end, offer.hold, std::nullopt, offer.version, sessionID, run);
}

} // namespace

void refresh(TalkRelayHost& host, QString sessionID, QUuid run) {
    // The host interface does not derive from QObject, so only a dynamic cast can find out whether
    // this object does.
    QObject* object = dynamic_cast<QObject*>(&host);
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle. Its id and run are held by value for that reason.
    refreshTask(&host, QPointer<QObject>(object), object != nullptr, std::move(sessionID), run);
}

QCoro::Task<VoiceCloudTalkHistory::ChangeContext> priorChangeContext(VoiceContext& context,
                                                                     std::function<VoiceCloudClient()> client,
                                                                     VoiceCloudSession session,
                                                                     std::function<bool()> stillCurrent) {
    using VoiceCloudTalkHistory::ChangeContext;
    // A copy, so that the account from before the request can be compared with the one signed in
    // after it.
    const std::optional<AccountSession> account = context.session();
    if (!account || !session.talkPolicy) co_return ChangeContext::unavailable();
    std::optional<VoiceCloudToolCallListing> listing;
    try {
        // The client is built inside the try as well, so a failure to get one also ends as
        // unavailable.
        listing = co_await client().toolCalls(session.id);
    } catch (...) {
        co_return ChangeContext::unavailable();
    }
    if (!stillCurrent()) co_return ChangeContext::unavailable();
    const std::optional<AccountSession>& now = context.session();
    // The token counts too: the same user with a new token is treated as a changed account.
    if (!now || now->tenant.id != account->tenant.id || now->user.id != account->user.id || now->token != account->token)
        co_return ChangeContext::unavailable();
    const auto& policy = listing->session.talkPolicy;
    if (!policy || !policy->isValid() || *policy != *session.talkPolicy) co_return ChangeContext::unavailable();
    try {
        co_return ChangeContext::serverRecorded(*listing);
    } catch (...) {
        co_return ChangeContext::unavailable();
    }
}

std::vector<VoiceCloudTalkHistory::Turn> frozenHistory(const std::vector<TalkLine>& lines, int frozenThrough) {
    std::vector<VoiceCloudTalkHistory::Turn> turns;
    std::size_t count = lines.size();
    if (count > 0 && lines.back().id > frozenThrough) --count;
    turns.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TalkLine& line = lines[i];
        turns.push_back({line.id,
                         line.speaker == VoiceTranscriptSpeaker::user ? VoiceCloudTalkHistory::Role::user
                                                                      : VoiceCloudTalkHistory::Role::assistant,
                         line.received});
    }
    return turns;
}

} // namespace TalkSessionHold

} // namespace vellora
