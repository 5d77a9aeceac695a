#pragma once

#include "VelloraProduct/Models/Talk/TalkConversationRecords.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkHistory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

class CloudVoiceOpenSessions;
class VoiceContext;
class TalkRelayHost;

// One hold of a conversation's session as the service reported it: from a
// tool-call receipt or from a session snapshot.
struct TalkHoldOffer {
    std::optional<QDateTime> end;
    qint64 hold = 0;
    std::optional<qint64> billedNow;
    std::optional<qint64> version;

    static TalkHoldOffer of(const VoiceCloudSessionHold& hold);
    static TalkHoldOffer of(const VoiceCloudSession& snapshot);
};

// The hold a conversation shows, as the engine stores it.
struct TalkShownHold {
    std::optional<qint64> version;
    std::optional<qint64> holdCredits;
    std::optional<qint64> balance;
    std::optional<QDateTime> endsAt;
    std::optional<qint64> billedCreditsIfClosedNow;
    std::optional<qint64> pendingRenewalTarget;
    std::optional<QString> renewalProblem;
    friend bool operator==(const TalkShownHold&, const TalkShownHold&) = default;
};

// What taking over a hold needs of the conversation engine. Main thread.
class TalkHoldHost {
public:
    virtual ~TalkHoldHost() = default;
    // The run is current, the engine busy, the shown session has this id
    // and no close receipt is shown.
    virtual bool acceptsHold(const QString& sessionID, const QUuid& run) const = 0;
    virtual TalkShownHold shownHold() const = 0;
    virtual void showHold(const TalkShownHold& hold) = 0;
    // The shown session's reserved credits.
    virtual qint64 sessionReservedCredits() const = 0;
    // Read after showHold: whole seconds from the session's mint time to
    // the conversation's end; seconds from now to that end (0 without
    // one); whether the hold's end lies over a second before the expiry.
    virtual qint64 heldSeconds() const = 0;
    virtual qint64 secondsUntilEnd() const = 0;
    virtual bool endMoved() const = 0;
    // The open-session ledger; none in the local library.
    virtual CloudVoiceOpenSessions* ledger() const = 0;
};

namespace TalkSessionHold {

// Takes the offer into the shown hold unless it is out of date: held
// credits and the bill if closed now only grow, the end only moves earlier
// unless a newer version moves it, and only versioned holds reach the
// ledger and settle a pending renewal. Writes one notice when taken.
void adopt(TalkHoldHost& host, const TalkHoldOffer& offer, const QString& sessionID, const QUuid& run);

// Fetches the session's snapshot in the background and, while it is still
// open, hands its hold to the host's adoptHold. Returns at once; the task
// does nothing once the run is over, and fails silently. The host must
// outlive the task (the engine lives until the process exits); a host that
// is a QObject is also watched.
void refresh(TalkRelayHost& host, QString sessionID, QUuid run);

// The conversation's earlier changes that the assistant may still undo,
// as the service lists them; ChangeContext::unavailable() for every
// failure, and when `stillCurrent` (the run, the voice connection and the
// shown session of the caller) or the signed-in account (tenant, user,
// token) changed meanwhile, or the listing's talk policy is not the
// session's. Never throws.
QCoro::Task<VoiceCloudTalkHistory::ChangeContext> priorChangeContext(VoiceContext& context,
                                                                     std::function<VoiceCloudClient()> client,
                                                                     VoiceCloudSession session,
                                                                     std::function<bool()> stillCurrent);

// The transcript as numbered turns of its received text, leaving out a
// last line newer than `frozenThrough` that may still be growing.
std::vector<VoiceCloudTalkHistory::Turn> frozenHistory(const std::vector<TalkLine>& lines, int frozenThrough);

} // namespace TalkSessionHold

} // namespace vellora
