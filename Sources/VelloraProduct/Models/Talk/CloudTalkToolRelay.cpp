/*
 * Takes one tool call from request to reply. perform sends it through a TalkRelayCall, and
 * whatever comes back, receipt or exception, is gathered in an Outcome; recordOutcome then writes
 * that onto the call's stored TalkChange and deliverOutput sends its text to the model. The
 * outcome is recorded before the notes are refreshed and the output is sent, so the change shows
 * its result even if the connection is replaced meanwhile. Relays share the host's count of
 * pending outputs, which this code only lowers.
 */
#include "VelloraProduct/Models/Talk/CloudTalkToolRelay.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"
#include "VelloraProduct/Models/Talk/TalkSessionHold.h"
#include "VelloraProduct/Models/Talk/TalkToolAnswers.h"

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace vellora {

namespace {

using Case = VoiceCloudTool::Case;

// What one relay learned before it records the outcome.
struct Outcome {
    std::optional<VoiceCloudToolReceipt> receipt;
    QString output;
    // Can be false although the receipt says applied: a navigation or history answer given here
    // may still refuse, and the change then counts as failed.
    bool accepted = true;
    std::optional<QString> detail;
    // Set when a call that may change something got a transient failure, so nobody knows whether
    // it took effect.
    bool unanswered = false;
};

bool isTool(const std::optional<VoiceCloudTool>& tool, Case c) { return tool && tool->value() == c; }

// Turns a failed send into the output for the model and the detail for the user. An invalid
// request and a closed session have fixed answers; any other exception, including one that is not
// a VoiceCloudFailure, becomes relayFailed. It is an ordinary function because C++ allows no
// co_await inside the catch handler that calls it.
void classify(Outcome& outcome, const std::exception& error, const TalkToolCall& call, TalkRelayHost& host) {
    const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
    if (failure && failure->kind().kind == VoiceCloudFailure::Case::invalidRequest) {
        outcome.output = CloudTalkToolRelay::notOffered;
        outcome.detail = TalkActivityCopy::unsupported;
    } else if (failure && failure->kind().kind == VoiceCloudFailure::Case::sessionClosed) {
        outcome.output = CloudTalkToolRelay::sessionClosed;
        outcome.detail = failure->message();
    } else {
        outcome.output = CloudTalkToolRelay::relayFailed;
        outcome.detail = failure ? failure->message() : TalkActivityCopy::reason(QStringLiteral("relay_failed"), {}, {});
        TalkSessionHold::refresh(host, call.sourceSession.id, call.run);
        // A lost answer to a tool that only reads leaves no doubt about the notes, so it stays a
        // plain failure even when the error is transient.
        if (call.tool && call.tool->reads())
            outcome.unanswered = false;
        else if (failure && failure->isTransient()) {
            outcome.detail = TalkActivityCopy::noAnswer;
            outcome.unanswered = true;
        }
    }
    outcome.accepted = false;
    DiagnosticLog{DiagnosticCategory::cloudTalk}.error("Cloud Talk tool relay failed: call=", Hashed(call.callID), " ",
                                                       ErrorValue(error, failure != nullptr));
}

// Needs both an applied receipt and an accepted outcome for the applied state; everything else is
// stored as failed. Without a stored change for the call id there is nothing to update and it
// returns.
void recordOutcome(const Outcome& outcome, const TalkToolCall& call, TalkRelayHost& host) {
    std::optional<TalkChange> change = host.change(call.callID);
    if (!change) return;
    const std::optional<VoiceCloudToolReceipt>& receipt = outcome.receipt;
    if (receipt && receipt->applied() && outcome.accepted) {
        change->state = TalkChange::State::applied;
        change->notes = receipt->notes();
        change->detail.reset();
        change->unchanged = receipt->unchanged();
        if (change->unchanged)
            if (const auto title = receipt->unchangedTitle())
                if (const auto clipped = TalkToolSubject::clip(*title)) change->subject.noteTitle = clipped;
        host.updateChange(*change);
        // A successful undo touches two changes: its own becomes applied, and the one named by its
        // callId becomes undone. If the id is missing or has no stored change, only the first is
        // updated.
        if (isTool(call.tool, Case::undoChange))
            if (const auto target = CloudTalkToolRelay::undoTarget(call.arguments))
                if (std::optional<TalkChange> undone = host.change(*target)) {
                    undone->state = TalkChange::State::undone;
                    host.updateChange(*undone);
                }
        return;
    }
    change->state = TalkChange::State::failed;
    change->interrupted = receipt && receipt->interrupted();
    change->unanswered = outcome.unanswered;
    // The detail learned during the relay wins, then the error reported in the receipt, put into
    // words by TalkActivityCopy::reason, then a general sentence.
    if (outcome.detail)
        change->detail = outcome.detail;
    else if (const auto error = receipt ? receipt->reportedError() : std::nullopt)
        change->detail = TalkActivityCopy::reason(error->first, receipt->reportedErrorLimit(), error->second);
    else
        change->detail = QStringLiteral("It didn\u2019t go through.");
    host.updateChange(*change);
}

// Sends the output and, once the count reaches zero, asks for the response. With two outputs owed,
// the first relay lowers the count to 1 and stops; the second lowers it to 0 and sends
// responseCreate, so the model answers once with both results.
QCoro::Task<> deliverOutput(const TalkToolCall& call, const QString& output, TalkRelayHost& host) {
    try {
        co_await host.send(LiveClientEvent::functionCallOutput(call.providerCallID, output), call.sourcePeer);
        host.setPendingOutputs(std::max(0, host.pendingOutputs() - 1));
        // Other calls still owe their outputs: the last of them asks for the response.
        if (host.pendingOutputs() > 0) co_return;
        co_await host.send(LiveClientEvent::of(LiveClientEvent::Case::responseCreate), call.sourcePeer);
    } catch (const std::exception& error) {
        // The count drops on failure too; otherwise an output that could not be sent would keep
        // the remaining calls from ever asking for the response.
        host.setPendingOutputs(std::max(0, host.pendingOutputs() - 1));
        DiagnosticLog{DiagnosticCategory::cloudTalk}.error(
            "Cloud Talk could not answer the model: ",
            ErrorValue(error, dynamic_cast<const LiveVoicePeerError*>(&error) != nullptr));
        if (host.isLive()) host.setStatus(CloudTalkToolRelay::notDelivered);
    }
}

} // namespace

CloudTalkToolRelay::CloudTalkToolRelay(TalkRelayCall::Options retries) : m_retries(std::move(retries)) {}

// Arguments of {"callId":"c1"} give "c1". Invalid JSON, a top level that is not an object, or a
// callId that is missing or not a string, such as 7, gives nullopt.
std::optional<QString> CloudTalkToolRelay::undoTarget(const QString& arguments) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(arguments.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue id = document.object().value(u"callId");
    if (!id.isString()) return std::nullopt;
    return id.toString();
}

QCoro::Task<> CloudTalkToolRelay::perform(TalkToolCall call, TalkRelayHost& host) {
    if (!host.isCurrent(call)) co_return;
    // Read before the first suspension, so the answers below are given the account the call
    // started under, not one signed in later.
    const std::optional<AccountSession> account = host.context().session();
    const auto start = std::chrono::steady_clock::now();
    const TalkRelayCall::Options retries = m_retries;
    Outcome outcome;

    if (!VoiceCloudTool::relayable(call.name)) {
        outcome.detail = TalkActivityCopy::unsupported;
        outcome.output = notRelayed;
        outcome.accepted = false;
    } else {
        TalkRelayHost* target = &host;
        const QUuid run = call.run;
        // The second callback lets the relay call ask whether the run is still current. Both
        // capture a pointer to the host, which therefore has to outlive this coroutine.
        const TalkRelayCall relay([target] { return target->client(); }, [target, run] { return target->isRunCurrent(run); },
                                  retries);
        try {
            outcome.receipt = co_await relay.send({call.sourceSession.id, call.callID, call.name, call.arguments});
        } catch (const std::exception& error) {
            classify(outcome, error, call, host);
        }
        if (outcome.receipt) {
            // Adopted before the run check below, so a hold that arrives late still reaches the
            // host, together with the session and run it belongs to.
            if (const auto& hold = outcome.receipt->session) {
                const TalkHoldOffer offer = TalkHoldOffer::of(*hold);
                host.adoptHold(offer.end, offer.hold, offer.billedNow, offer.version, call.sourceSession.id, call.run);
            }
            outcome.output = outcome.receipt->output;
        }
    }
    // Recording needs only the run to be current. The stricter isCurrent test comes later, before
    // the output goes to the peer.
    if (!host.isRunCurrent(call.run)) co_return;

    if (outcome.receipt && outcome.receipt->applied()
        && (isTool(call.tool, Case::navigateApp) || isTool(call.tool, Case::inspectTalkHistory))) {
        std::optional<TalkToolAnswer> answer;
        if (isTool(call.tool, Case::navigateApp))
            answer = co_await TalkToolAnswers::navigate(host, call, *outcome.receipt, account);
        else
            answer = co_await TalkToolAnswers::talkHistory(host, call, *outcome.receipt, account);
        // No answer means stop here: nothing is recorded and no output is sent.
        if (!answer) co_return;
        outcome.output = answer->output;
        outcome.accepted = answer->accepted;
        outcome.detail = answer->detail;
        if (!host.isRunCurrent(call.run)) co_return;
    }

    recordOutcome(outcome, call, host);
    DiagnosticLog{DiagnosticCategory::cloudTalk}.notice(
        "Cloud Talk tool relayed: call=", Hashed(call.callID),
        " state=", Public(outcome.receipt ? outcome.receipt->state : QStringLiteral("unsent")),
        " ms=", Public(DiagnosticLog::milliseconds(start)));

    // A call without a recognised tool counts as changing notes, so doubt leads to a refresh.
    // Navigation and reading tools skip it.
    const bool changesNotes = !call.tool || !(call.tool->value() == Case::navigateApp || call.tool->reads());
    // An interrupted call may have changed notes before it stopped, so it refreshes just like an
    // applied one.
    if (outcome.receipt && (outcome.receipt->applied() || outcome.receipt->interrupted()) && changesNotes)
        co_await host.context().refresh();
    // The refresh may have suspended for a while, so the call is checked again before anything is
    // sent to its peer.
    if (!host.isCurrent(call)) co_return;
    co_await deliverOutput(call, outcome.output, host);
}

} // namespace vellora
