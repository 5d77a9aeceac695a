/*
 * Answers tool calls the conversation cannot carry out, and closes cloud voice sessions that a
 * ledger still lists as open. Both are coroutines whose surroundings can change while they wait,
 * so they check again after waiting: the relay that its call is still current, the sweep that the
 * same account is still signed in.
 */
#include "VelloraProduct/Talk/CloudTalkRelay.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraProduct/Talk/TalkActivityCopy.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"

#include <QPointer>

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
    // The count drops even when sending failed, or the remaining answers would wait for one that
    // never comes. With two calls outstanding, the first leaves 1 and stops; the second leaves 0
    // and asks for the response.
    host.setPendingOutputs(host.pendingOutputs() - 1);
    if (host.pendingOutputs() > 0 || !host.isLive()) co_return;
    try {
        const LiveClientEvent respond = LiveClientEvent::of(LiveClientEvent::Case::responseCreate);
        co_await host.send(respond, call.sourcePeer);
    } catch (...) {
    }
}

namespace CloudTalkLedgerSweep {

namespace {
// The weak pointer is tested first, since the notes model may be destroyed while the sweep is
// suspended.
bool sameAccount(const QPointer<NotesModel>& notes, const QString& tenantID, const QString& userID) {
    return notes && !notes->isLocal() && notes->session() && notes->session()->tenant.id == tenantID &&
           notes->session()->user.id == userID;
}
} // namespace

QCoro::Task<> run(NotesModel& model, QString tenantID, QString userID) {
    QPointer<NotesModel> notes(&model);
    if (!sameAccount(notes, tenantID, userID)) co_return;
    // A busy conversation's own session is also in question here; it is noted so that the loop
    // below does not close it mid-call.
    const std::optional<VoiceCloudSession> shown = notes->cloudTalk().isBusy() ? notes->cloudTalk().session() : std::nullopt;
    std::optional<VoiceCloudClient> client;
    try {
        client.emplace(notes->service().voiceCloud(*notes->session(), std::make_shared<NativeCloudVoiceTransport>()));
    } catch (...) {
        co_return;
    }
    // Works on a copy of the list, because entries are settled or updated in the ledger while the
    // loop runs.
    const std::vector<CloudVoiceOpenSessions::Entry> entries = notes->openCloudVoice().pending(tenantID, userID);
    for (const CloudVoiceOpenSessions::Entry entry : entries) {
        if (shown && shown->id == entry.sessionID) continue;
        try {
            const VoiceCloudClient voice = *client;
            const double reported = entry.reportedSeconds();
            const QString reason = entry.reason.value_or(QStringLiteral("app_interrupted"));
            co_await voice.close(entry.sessionID, reported, entry.providerSeconds, reason);
            if (!sameAccount(notes, tenantID, userID)) co_return;
            notes->openCloudVoice().finished(entry.sessionID);
        } catch (...) {
            if (!sameAccount(notes, tenantID, userID)) co_return;
            // A failed close is counted on its entry and the loop goes on, so one session cannot
            // hold up the rest.
            notes->openCloudVoice().update(entry.sessionID, [](CloudVoiceOpenSessions::Entry& e) { ++e.failedCloses; });
        }
    }
    const std::vector<CloudVoiceOpenSessions::Opening> openings = notes->openCloudVoice().pendingOpenings(tenantID, userID);
    for (const CloudVoiceOpenSessions::Opening opening : openings) {
        try {
            const VoiceCloudClient voice = *client;
            const QString reason = QStringLiteral("open_lost");
            co_await voice.closeOperation(opening.operationID, 0, std::nullopt, reason);
            if (!sameAccount(notes, tenantID, userID)) co_return;
            notes->openCloudVoice().openingAnswered(opening.operationID);
        } catch (const VoiceCloudFailure& failure) {
            if (!sameAccount(notes, tenantID, userID)) co_return;
            // A session that is gone, or an opening that opened nothing, leaves nothing to close
            // and is settled like a success. Other failures are counted.
            if (failure.sessionGone() || failure.openedNothing()) notes->openCloudVoice().openingAnswered(opening.operationID);
            else notes->openCloudVoice().updateOpening(opening.operationID, [](auto& o) { ++o.failedCloses; });
        } catch (...) {
            if (!sameAccount(notes, tenantID, userID)) co_return;
        }
    }
    if (sameAccount(notes, tenantID, userID)) co_await notes->reloadBilling();
}

} // namespace CloudTalkLedgerSweep

} // namespace vellora
