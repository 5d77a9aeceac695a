/*
 * Answers a tool call with one fixed error output, then asks for a new response once no output is
 * pending.
 */
#include "VelloraProduct/Models/Talk/CloudTalkRelay.h"

#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"

namespace vellora {

QCoro::Task<> CloudTalkUnsupportedRelay::perform(TalkToolCall call, TalkRelayHost& host) {
    if (!host.isCurrent(call)) co_return;
    if (auto change = host.change(call.callID)) {
        change->state = TalkChange::State::failed;
        change->detail = TalkActivityCopy::unsupported;
        host.updateChange(*change);
    }
    try {
        const LiveClientEvent answer = LiveClientEvent::functionCallOutput(call.providerCallID, output);
        co_await host.send(answer, call.sourcePeer);
    } catch (...) {
        // A connection that went away owes the assistant nothing more.
    }
    if (!host.isCurrent(call)) co_return;
    // The count drops even when the send threw, so a lost answer cannot hold back the response.
    host.setPendingOutputs(host.pendingOutputs() - 1);
    // With three calls pending, the first two stop here and the third asks for the response.
    if (host.pendingOutputs() > 0 || !host.isLive()) co_return;
    try {
        const LiveClientEvent respond = LiveClientEvent::of(LiveClientEvent::Case::responseCreate);
        co_await host.send(respond, call.sourcePeer);
    } catch (...) {}
}

} // namespace vellora
