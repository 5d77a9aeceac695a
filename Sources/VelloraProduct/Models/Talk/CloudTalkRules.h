#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkReadings.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vellora {

// The presentation of the cloud conversation and the decisions around its
// end, each a function of plain readings (and of the time, where it counts).
namespace CloudTalkRules {

using Phase = CloudTalkModel::Phase;
using Outcome = CloudTalkModel::Outcome;

// Connecting, live or finalizing.
bool isBusy(Phase phase);
// Connecting or live.
bool isRunning(Phase phase);

// The elapsed time of the conversation: "01:05".
QString timerText(const CloudTalkReadings& r);

// Whole minutes the balance buys at the conversation's price; none without
// a balance or a price of at least one credit.
std::optional<qint64> minutesLeft(const CloudTalkReadings& r);
// The earlier of the hold's end (else the session's expiry) and the talk
// policy's stop.
std::optional<QDateTime> conversationEnd(const CloudTalkReadings& r);
// The seconds `session` holds, never negative.
qint64 heldSeconds(const CloudTalkReadings& r, const VoiceCloudSession& session);
// Whether the hold ends more than a second before the session's expiry.
bool endMoved(const CloudTalkReadings& r);
std::optional<QString> holdSummary(const CloudTalkReadings& r);
std::optional<QString> creditsWarning(const CloudTalkReadings& r);
std::optional<QString> settlementSummary(const CloudTalkReadings& r);
bool receiptIsSettling(const CloudTalkReadings& r);
std::optional<QString> pendingReceipt(const CloudTalkReadings& r);

// How a conversation that reached its end at `now` ends.
Outcome timeLimitOutcome(const CloudTalkReadings& r, const QDateTime& now);
// A remote close near the end is the time limit; else the reason's outcome.
Outcome remoteCloseOutcome(const CloudTalkReadings& r, const std::optional<QString>& reason, const QDateTime& now);
// Whether the session's talk policy lets the conversation go on on a new
// connection at `now` (at least a minute before its stop).
bool canContinueTransport(const CloudTalkReadings& r, const QDateTime& now);

// The phase and status a finished run shows. `hadReceipt`: a close receipt
// was shown when the run concluded.
struct Conclusion {
    Phase phase = Phase::idle;
    QString status;
    friend bool operator==(const Conclusion&, const Conclusion&) = default;
};
Conclusion conclusion(const Outcome& outcome, bool hadReceipt, const std::optional<VoiceCloudCloseReceipt>& settled,
                      const std::optional<QString>& settleFailure);

} // namespace CloudTalkRules
} // namespace vellora
