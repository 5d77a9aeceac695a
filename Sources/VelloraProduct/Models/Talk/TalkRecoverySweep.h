#pragma once

#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkPolicy.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class VoiceContext;
class Wakeup;

// A continuation opening of a conversation still waiting for its answer.
struct TalkPendingContinuation {
    CloudVoiceOpenSessions::Opening opening;
    QUuid run;
    QString predecessorID;
    VoiceCloudTalkPolicy policy;
    friend bool operator==(const TalkPendingContinuation&, const TalkPendingContinuation&) = default;
};

// What the recovery sweep reads and changes of the conversation engine.
// Main thread; every reading is taken afresh after each suspension.
class TalkSweepHost {
public:
    virtual ~TalkSweepHost() = default;

    // The account, its confirmation, the ledger and the billing reload.
    virtual VoiceContext& context() const = 0;
    // The signed-in account's voice client; throws without one.
    virtual VoiceCloudClient client() const = 0;
    virtual QUuid currentRun() const = 0;
    virtual bool isBusy() const = 0;
    virtual std::optional<VoiceCloudSession> shownSession() const = 0;
    // The live transcription session of the cloud recording, while it runs.
    virtual std::optional<QString> recordingSessionID() const = 0;
    virtual std::optional<TalkPendingContinuation> pendingContinuation() const = 0;
    // The pending continuation when it belongs to this account and the current run.
    virtual std::optional<TalkPendingContinuation> currentPendingContinuation(const QString& tenantID,
                                                                              const QString& userID) const = 0;
    virtual void clearPendingContinuation() = 0;
    virtual std::optional<VoiceCloudCloseReceipt> receipt() const = 0;
    virtual std::vector<VoiceCloudCloseReceipt> completedReceipts() const = 0;
    virtual void appendCompletedReceipt(const VoiceCloudCloseReceipt& receipt) = 0;
    virtual void showReceipt(const VoiceCloudCloseReceipt& receipt) = 0;
    virtual void showSession(const VoiceCloudSession& session) = 0;
    virtual void setBalance(qint64 balance) = 0;
    virtual void setStatus(const QString& status) = 0;
    virtual QDateTime now() const = 0;
    // Receiver of evidence records; none in this application.
    virtual void offerEvidence(const QString& name, const QVariantMap& values) {
        Q_UNUSED(name);
        Q_UNUSED(values);
    }
};

// Finishes what an earlier run left open for one account: every ledger
// session (of either kind) gets one close report with its recorded seconds
// and reason, every opening and a pending continuation's opening one close
// by operation id with "open_lost" whatever its age; a lost continuation's
// session is adopted as the conversation's last or dropped with its
// sentence; after a finished item the billing is reloaded. One sweep runs
// at a time: later callers wait for it. Main thread; never throws.
class TalkRecoverySweep {
public:
    static inline const QString sessionReason = QStringLiteral("app_interrupted");
    static inline const QString openingReason = QStringLiteral("open_lost");
    static inline const QString continuationLost =
        QStringLiteral("The next connection did not open. Your transcript is here; you can resume the conversation.");

    // Starts the sweep or joins the running one; returns at once in the
    // local library, without a confirmed account, and with nothing listed
    // for the account. The host must outlive the call.
    QCoro::Task<> finishOpenSessions(TalkSweepHost& host);
    bool isRunning() const noexcept { return m_running != nullptr; }

    // One sweep of the account's items, the single-flight rule aside.
    static QCoro::Task<> sweep(TalkSweepHost& host, QString tenantID, QString userID);
    // Makes the closed continuation session the conversation's last one
    // when it continues the predecessor under the same policy.
    // Whether `next` carries on the conversation of `inherited` after the
    // session `predecessorID`: the same operation, start, stop and auto-stop.
    static bool continuesConversation(const VoiceCloudTalkPolicy& next, const VoiceCloudTalkPolicy& inherited,
                                      const QString& predecessorID);
    static bool adoptRecoveredContinuation(TalkSweepHost& host, const VoiceCloudCloseReceipt& receipt, const QString& operationID,
                                           const QUuid& run, const QString& tenantID, const QString& userID);

private:
    struct Running {
        std::vector<std::shared_ptr<Wakeup>> waiters;
    };
    std::shared_ptr<Running> m_running;
};

// Whether a conversation whose next connection did not open can be
// resumed: nothing runs or is pending, Talk is ready, the last session is
// settled with a resumable hang-up and a valid policy with at least 60 s
// left before its stop, and the conversation has a line.
struct TalkResumeCheck {
    bool busy = false;
    bool pendingContinuation = false;
    bool localBlocker = false;
    bool talkReady = false;
    bool continuationRunning = false;
    std::optional<VoiceCloudCloseReceipt> receipt;
    QDateTime now;
    bool hasLines = false;

    bool canResume() const;
    // The session hung up in a state after which a new connection may open.
    static bool hungUpCleanly(const VoiceCloudSession& session);
};

} // namespace vellora
