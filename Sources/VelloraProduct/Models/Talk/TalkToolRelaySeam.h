#pragma once

#include "VelloraProduct/Models/Talk/TalkConversationRecords.h"

#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class VoiceContext;

// One tool call as the conversation took it in: everything is captured at
// intake and never read again from the conversation.
struct TalkToolCall {
    // The change's identifier, and the call identifier the service is asked
    // with (qualified by the session when it carries a talk policy).
    QString callID;
    // The call identifier exactly as the assistant sent it; only for the
    // output sent back.
    QString providerCallID;
    std::optional<VoiceCloudTool> tool;
    QString name;      // as received, whole
    QString arguments; // the JSON text as received
    QUuid run;
    VoiceCloudSession sourceSession;
    std::shared_ptr<LiveVoicePeer> sourcePeer;
    QUuid sourceGeneration;
};

// What the conversation engine offers a relay. Main thread only; every
// operation may be called after any suspension, so the relay re-checks
// `isCurrent` / `isRunCurrent` before it writes.
class TalkRelayHost {
public:
    virtual ~TalkRelayHost() = default;

    // The run is still the conversation's current run.
    virtual bool isRunCurrent(const QUuid& run) const = 0;
    // The run, the voice connection and the shown session are still the
    // ones the call came in on.
    virtual bool isCurrent(const TalkToolCall& call) const = 0;
    // The phase is live.
    virtual bool isLive() const = 0;

    // The voice client of the signed-in account; throws VoiceCloudFailure
    // signedOut without one.
    virtual VoiceCloudClient client() const = 0;
    virtual VoiceContext& context() const = 0;
    // Sends one client event through the given peer: refused unless the
    // session allows its type, given a fresh "event_id", encoded with
    // sorted keys. Throws the refusal or the peer's error.
    virtual QCoro::Task<> send(LiveClientEvent event, std::shared_ptr<LiveVoicePeer> peer) = 0;

    // The conversation's changes; a relay updates the one of its call.
    virtual std::optional<TalkChange> change(const QString& id) const = 0;
    // Replaces the change with the same id; nothing when there is none.
    virtual void updateChange(const TalkChange& change) = 0;
    virtual const std::vector<TalkChange>& changes() const = 0;
    virtual const std::vector<TalkLine>& lines() const = 0;
    // The highest line id already frozen into a history.
    virtual int frozenHistoryThrough() const = 0;

    // Tool outputs still owed to the assistant before the next
    // "response.create".
    virtual int pendingOutputs() const = 0;
    virtual void setPendingOutputs(int count) = 0;

    virtual void setStatus(const QString& status) = 0;
    // The session the conversation shows now.
    virtual std::optional<VoiceCloudSession> shownSession() const = 0;
    virtual QDateTime now() const = 0;

    // The service's hold of the conversation's session, taken over when it
    // is not older than the one already shown (holdVersion) and still
    // belongs to the run and the session.
    virtual void adoptHold(const std::optional<QDateTime>& end, qint64 holdCredits, std::optional<qint64> billedNow,
                           std::optional<qint64> version, const QString& sessionID, const QUuid& run) = 0;
};

// Runs one accepted tool call to its end: the service call (or the answer
// the application gives itself), the change's outcome, the function output
// and the "response.create" after the last owed output. Never throws.
// Calls reach it one at a time, in arrival order, already checked to belong
// to the current run.
class TalkToolRelay {
public:
    virtual ~TalkToolRelay() = default;
    virtual QCoro::Task<> perform(TalkToolCall call, TalkRelayHost& host) = 0;
};

// The recovery sweep of one account's open cloud voice sessions and
// openings; never throws, returns when done.
using TalkOpenSessionSweep = std::function<QCoro::Task<>(VoiceContext& context, QString tenantID, QString userID)>;

} // namespace vellora
