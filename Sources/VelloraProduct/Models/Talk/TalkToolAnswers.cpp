/*
 * Carries out the page opening and the history reading in the application and words the result for
 * the assistant. Both functions check the receipt and the live phase first, then suspend once, and
 * turn problems into a failure answer with a fixed code. They differ after the wait: navigate
 * hands its currency test to the navigation as a closure, while talkHistory tests again itself and
 * may return no answer.
 */
#include "VelloraProduct/Models/Talk/TalkToolAnswers.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkSessionHold.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkHistory.h"

#include <functional>

namespace vellora::TalkToolAnswers {

namespace {

// The same sentence goes into the assistant's output and into the detail, so both tell one story.
TalkToolAnswer failure(const QString& code, const QString& sentence) {
    return {VoiceCloudNavigation::failedOutput(code, sentence), false, sentence};
}

// Two missing accounts count as the same; one missing and one present do not.
bool sameAccount(const std::optional<AccountSession>& a, const std::optional<AccountSession>& b) {
    if (!a || !b) return !a && !b;
    return a->tenant.id == b->tenant.id && a->user.id == b->user.id && a->token == b->token;
}

} // namespace

QCoro::Task<TalkToolAnswer> navigate(TalkRelayHost& host, TalkToolCall call, VoiceCloudToolReceipt receipt,
                                     std::optional<AccountSession> account) {
    if (!host.isLive()) co_return failure(navigationFailed, notLive);
    // A replayed receipt must not move the window again for a request that was already carried
    // out.
    if (receipt.replayed) co_return failure(navigationFailed, replayed);
    const std::optional<VoiceCloudNavigation> navigation = receipt.navigation();
    if (!navigation || !account || account->tenant.id.isEmpty()) co_return failure(navigationFailed, noDestination);
    TalkRelayHost* target = &host;
    const QUuid run = call.run;
    // Named, not a temporary argument: GCC 12 destroys a closure passed
    // straight into a coroutine twice.
    std::function<bool()> stillCurrent = [target, run] { return target->isRunCurrent(run) && target->isLive(); };
    const std::optional<QString> refusal =
        co_await host.context().navigateForTalk(*navigation, account->tenant.id, account->user.id, std::move(stillCurrent));
    if (refusal) co_return failure(navigationFailed, *refusal);
    try {
        co_return TalkToolAnswer{navigation->acknowledgedOutput(), true, std::nullopt};
    } catch (...) {
        // The navigation was not refused, so the change still counts as accepted although the
        // output reports a failure; only the acknowledgement could not be built.
        co_return TalkToolAnswer{VoiceCloudNavigation::failedOutput(navigationFailed, unconfirmed), true, std::nullopt};
    }
}

QCoro::Task<std::optional<TalkToolAnswer>> talkHistory(TalkRelayHost& host, TalkToolCall call, VoiceCloudToolReceipt receipt,
                                                       std::optional<AccountSession> account) {
    const std::optional<VoiceCloudSession> shown = host.shownSession();
    if (!receipt.permitsNativeHistory() || !host.isLive() || !shown || !shown->talkPolicy)
        co_return failure(historyUnavailable, historyFailed);
    const QString logicalOperationID = shown->talkPolicy->logicalOperationId;
    TalkRelayHost* target = &host;
    std::function<VoiceCloudClient()> client = [target] { return target->client(); };
    std::function<bool()> stillCurrent = [target, call] { return target->isCurrent(call); };
    // Uses the session captured with the call, not the one shown now. An unavailable context is no
    // failure here: it is passed on to page with the transcript.
    const VoiceCloudTalkHistory::ChangeContext context = co_await TalkSessionHold::priorChangeContext(
        host.context(), std::move(client), call.sourceSession, std::move(stillCurrent));
    // Tested before anything is read from the conversation, so an answer never mixes in the text
    // of another run or account.
    if (!host.isCurrent(call) || !host.isLive() || !sameAccount(account, host.context().session())) co_return std::nullopt;
    try {
        // The lines are read after the wait, so text that arrived meanwhile is included. A page
        // that throws on the arguments becomes a failure answer.
        co_return TalkToolAnswer{
            VoiceCloudTalkHistory::page(call.arguments, logicalOperationID,
                                        TalkSessionHold::frozenHistory(host.lines(), host.frozenHistoryThrough()), context),
            true, std::nullopt};
    } catch (...) {
        co_return failure(historyUnavailable, historyFailed);
    }
}

} // namespace vellora::TalkToolAnswers
