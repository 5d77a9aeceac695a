#pragma once

#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/Talk/CloudTalkPhase.h"
#include "VelloraSupport/SharedTask.h"
#include "VelloraProduct/Models/Talk/LiveVoicePeerFactory.h"
#include "VelloraProduct/Models/Talk/TalkConversationRecords.h"
#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"
#include "VelloraProduct/Models/Talk/TalkWaits.h"
#include "VelloraProduct/Models/Talk/TalkSessionHold.h"
#include "VelloraProduct/Models/Talk/TalkToolRelaySeam.h"
#include "VelloraProduct/Models/Talk/TalkUndo.h"

#include "VelloraCloudIntegration/CloudVoiceTransport.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudAvailability.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraSupport/ContinuousSleep.h"
#include "VelloraSupport/TaskHandle.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class VoiceContext;
class VoiceWork;
class UserDefaults;
struct CloudTalkReadings;

// The cloud conversation engine: one spoken conversation at a time with the
// service's notes assistant over a billed realtime voice session. It keeps
// the conversation's state and timeline, knows whether the account may use
// cloud voice, opens the session, takes the peer's and the service's
// events in arrival order, takes in the assistant's tool calls for the
// relay, and ends every run once: closed, reported, settled, shown.
// Main thread only; holds the notes model without owning it. Every task
// holds the model by QPointer and drops its result once the run (or the
// availability generation) it started under is no longer current.
// The relay's host is a public base so that background tasks holding the
// host can watch the engine as a QObject.
class CloudTalkModel : public QObject, public TalkUndoHost, private TalkHoldHost {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    using Phase = CloudTalkPhase::Value;

    using Line = TalkLine;
    using Change = TalkChange;
    using Entry = TalkEntry;

    // How a run ends, handed to its finishing.
    struct Outcome {
        enum class Case { ended, failed, idle, cancelled };
        Case kind = Case::idle;
        std::optional<QString> text;

        static Outcome ended(std::optional<QString> text = std::nullopt) { return {Case::ended, std::move(text)}; }
        static Outcome failed(QString text) { return {Case::failed, std::move(text)}; }
        static Outcome idle() { return {Case::idle, std::nullopt}; }
        static Outcome cancelled() { return {Case::cancelled, std::nullopt}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // What a "session.closed" carried; none when the connection went away without one.
    struct CloseEvent {
        std::optional<QString> reason;
        std::optional<double> seconds;
        friend bool operator==(const CloseEvent&, const CloseEvent&) = default;
    };

    // A continuation opening still waiting for its answer.
    using PendingContinuation = TalkPendingContinuation;

    // What the engine is built with; the defaults are the application's.
    struct Options {
        // None: the native transport.
        std::shared_ptr<const CloudVoiceTransport> transport;
        // None: the native capture's request.
        std::function<QCoro::Task<bool>()> microphonePermission;
        // None: the current date.
        std::function<QDateTime()> now;
        // Every timer of the engine; none: the boot-clock sleep.
        Sleeper sleep;
        double connectTimeout = 20;
        double closeTimeout = 10;
        double settleInterval = 2;
        int settleAttempts = 30;
        std::vector<double> closeRetryDelays{1, 2, 4, 8};
        std::vector<double> conflictRetryDelays{1, 2, 4, 8, 10, 10, 10, 10};
        std::vector<double> relayRetryDelays{0.5, 1, 2};
        int relayInProgressRetries = 10;
        double interruptionGrace = 6;
        double peerCloseBound = 5;
        QString identifierField = LiveClientEvent::defaultIdentifierField;
        // Where the Talk preferences are kept; none: the notes model's defaults.
        std::shared_ptr<UserDefaults> preferences;
        // The relay of accepted tool calls; none: an answer that the
        // application cannot run the tool.
        std::shared_ptr<TalkToolRelay> relay;
        // The recovery sweep of one account; none: the recovery sweep over
        // this engine and the cloud recording's running session.
        TalkOpenSessionSweep sweep;
    };

    static inline const QString readyStatus = QStringLiteral("Ready to talk \u00b7 Cloud \u00b7 Uses Vellora Pro credits");

    // Everything the engine publishes, as one value: its flows replace the
    // fields and announce `changed` through publish(); CloudTalkRules decides
    // the gates and texts from readings over it, so a test builds one to
    // check them.
    struct State {
        Phase phase = Phase::idle;
        QString status = readyStatus;
        std::vector<Line> lines;
        std::vector<Change> changes;
        bool muted = false;
        bool changingMute = false;
        double seconds = 0;
        std::optional<double> providerSeconds;
        double level = 0;
        std::optional<VoiceCloudSession> session;
        std::optional<qint64> balance;
        std::optional<qint64> creditsPerMinute;
        std::optional<qint64> holdCredits;
        std::optional<QDateTime> endsAt;
        std::optional<qint64> billedCreditsIfClosedNow;
        std::optional<VoiceCloudCloseReceipt> receipt;
        bool awaitingFinalBill = false;
        std::optional<QString> expiryWarning;
        bool reconnecting = false;
        std::optional<bool> cloudVoiceEnabled;
        std::optional<VoiceCloudAvailability> serviceAvailability;
        bool checkingAvailability = false;
        std::optional<QString> availabilityProblem;
        QString language = QStringLiteral("auto");
        QString instructions;
        qint64 autoStopSeconds = 1800;
        std::optional<QString> renewalProblem;
        std::optional<QString> continuationNotice;
        std::optional<PendingContinuation> pendingContinuation;
        int pendingOutputs = 0;
        // The conversation went live: a failed start before it never began.
        bool began = false;
        // The last start was refused for want of credits.
        bool refusedForCredits = false;
    };

    CloudTalkModel(VoiceContext& context, VoiceWork& siblings);
    // Siblings from the notes model's own voice work.
    CloudTalkModel(VoiceContext& context, Options options);
    ~CloudTalkModel() override;

    // Replaces the options; only while nothing is busy (tests, the launch).
    void configure(Options options);

    // --- State ----------------------------------------------------------
    const State& state() const noexcept { return m_state; }
    Phase phase() const noexcept { return m_state.phase; }
    const QString& status() const noexcept { return m_state.status; }
    const std::vector<Line>& lines() const noexcept override { return m_state.lines; }
    const std::vector<Change>& changes() const noexcept override { return m_state.changes; }
    bool muted() const noexcept override { return m_state.muted; }
    bool changingMute() const noexcept { return m_state.changingMute; }
    double seconds() const noexcept { return m_state.seconds; }
    std::optional<double> providerSeconds() const noexcept { return m_state.providerSeconds; }
    double level() const noexcept { return m_state.level; }
    const std::optional<VoiceCloudSession>& session() const noexcept { return m_state.session; }
    std::optional<qint64> balance() const noexcept { return m_state.balance; }
    std::optional<qint64> creditsPerMinute() const noexcept { return m_state.creditsPerMinute; }
    std::optional<qint64> holdCredits() const noexcept { return m_state.holdCredits; }
    const std::optional<QDateTime>& endsAt() const noexcept { return m_state.endsAt; }
    std::optional<qint64> billedCreditsIfClosedNow() const noexcept { return m_state.billedCreditsIfClosedNow; }
    const std::optional<VoiceCloudCloseReceipt>& receipt() const noexcept { return m_state.receipt; }
    bool awaitingFinalBill() const noexcept { return m_state.awaitingFinalBill; }
    const std::optional<QString>& expiryWarning() const noexcept { return m_state.expiryWarning; }
    bool reconnecting() const noexcept { return m_state.reconnecting; }
    std::optional<bool> cloudVoiceEnabled() const noexcept { return m_state.cloudVoiceEnabled; }
    const std::optional<VoiceCloudAvailability>& serviceAvailability() const noexcept { return m_state.serviceAvailability; }
    bool checkingAvailability() const noexcept { return m_state.checkingAvailability; }
    const std::optional<QString>& availabilityProblem() const noexcept { return m_state.availabilityProblem; }
    const QString& language() const noexcept { return m_state.language; }
    const QString& instructions() const noexcept { return m_state.instructions; }
    qint64 autoStopSeconds() const noexcept { return m_state.autoStopSeconds; }
    void setLanguage(const QString& language);
    void setInstructions(const QString& instructions);
    void setAutoStopSeconds(qint64 seconds);
    const std::optional<QString>& renewalProblem() const noexcept { return m_state.renewalProblem; }
    const std::optional<QString>& continuationNotice() const noexcept { return m_state.continuationNotice; }
    const std::optional<PendingContinuation>& pendingContinuation() const noexcept { return m_state.pendingContinuation; }
    int pendingOutputs() const noexcept override { return m_state.pendingOutputs; }
    const QSet<QString>& allowedClientEvents() const noexcept { return m_allowedClientEvents; }

    // Connecting, live or finalizing.
    bool isBusy() const noexcept;
    // Connecting or live.
    bool isRunning() const noexcept;
    bool canStart() const { return !startBlocker(); }
    // Why a conversation cannot start now (the Talk gate's sentence).
    std::optional<QString> startBlocker() const;
    // The part of the gate this computer decides.
    std::optional<QString> localBlocker() const;
    std::vector<Entry> timeline() const { return timeline(m_state.lines, m_state.changes); }

    const std::optional<LiveVoicePeerFactory>& peerFactory() const noexcept { return m_peerFactory; }
    void setPeerFactory(LiveVoicePeerFactory factory) { m_peerFactory = std::move(factory); }
    using EvidenceSink = std::function<void(const QString& name, const QVariantMap& values)>;
    void setEvidenceSink(EvidenceSink sink) { m_evidenceSink = std::move(sink); }

    // --- Presentation ---------------------------------------------------
    // What the presentation decides from, taken now; the rules over it are
    // CloudTalkRules and the Talk views' presentations.
    CloudTalkReadings readings() const;
    QString timerText() const { return clock(m_state.seconds); }
    std::optional<qint64> minutesLeft() const;
    std::optional<QString> holdSummary() const;
    std::optional<QString> creditsWarning() const;
    std::optional<QString> settlementSummary() const;
    bool receiptIsSettling() const;
    std::optional<QString> pendingReceipt() const;

    // --- Preferences and reset ------------------------------------------
    void loadPreferences();
    void savePreferences();
    void clearWorkspacePresentation();
    void newConversation();

    // --- Availability ---------------------------------------------------
    QCoro::Task<> refreshAvailability(bool force);
    bool instantTranscriptionAvailable() const;
    // A cloud recording's start was refused as not available: cloud voice
    // is off for the account and no availability answer stands.
    void markCloudVoiceNotAvailable();

    // --- Conversation ---------------------------------------------------
    QCoro::Task<> start();
    QCoro::Task<> stop();
    QCoro::Task<> systemWillSleep();
    QCoro::Task<> setMuted(bool muted);
    QCoro::Task<> refreshReceipt();
    // The user's Undo of a change the assistant made in this conversation;
    // never throws, the outcome is left on the stored change.
    QCoro::Task<> undo(Change change);
    // The same for the shown change with this identifier; nothing for none.
    QCoro::Task<> undoChange(QString changeID);
    // The one entry to the recovery sweep of open cloud voice sessions.
    QCoro::Task<> finishOpenSessions();
    std::optional<PendingContinuation> currentPendingContinuation(const QString& tenantID, const QString& userID) const;

    // --- Helpers --------------------------------------------------------
    static QString clock(double seconds);
    static std::vector<Entry> timeline(const std::vector<Line>& lines, const std::vector<Change>& changes);
    static bool startsBelowActivity(const Line& last, const QString& text, const std::vector<Change>& changes);
    static Outcome outcome(const std::optional<QString>& remoteCloseReason);
    static QString qualifiedCallID(const QString& transportID, const QString& providerCallID);

    // Decisions around the end of a run.
    Outcome remoteCloseOutcome(const std::optional<QString>& reason) const;
    Outcome timeLimitOutcome() const;
    bool canContinueTransport() const;

    // --- Transport continuation -----------------------------------------
    // Whether a conversation whose next connection did not open can go on
    // on a new one.
    bool canResumeConversation() const;
    // Carries the ended conversation on on a new voice connection; returns
    // once it is live again or has ended. Nothing unless it can resume.
    QCoro::Task<> resumeConversation();

Q_SIGNALS:
    void changed();

private:
    // For the one model test that runs two finishes of a run side by side.
    friend struct CloudTalkModelTestAccess;
    class SweepHost;

    // The default sweep: the recovery sweep over the engine, held weakly.
    static QCoro::Task<> recoverySweep(QPointer<CloudTalkModel> engine, VoiceContext& context, QString tenantID, QString userID);

    // The readings the bill and the end of a run decide from: the state
    // and the bookkeeping, without the Talk gate.
    CloudTalkReadings billReadings() const;
    // Presentation readings private to the engine (CloudTalkRules).
    std::optional<QDateTime> conversationEnd() const;
    qint64 heldSeconds(const VoiceCloudSession& session) const;
    bool endMoved() const;

    void resetPresentation();
    VoiceCloudClient client() const override;
    QDateTime now() const override { return m_now(); }
    QCoro::Task<> sleep(double seconds, std::stop_token stop = {}) const;
    void setStatus(const QString& status) override;
    void publish() { Q_EMIT changed(); }

    QCoro::Task<> checkAvailability();
    QCoro::Task<> failStart(std::exception_ptr error, QUuid run);
    QCoro::Task<bool> waitForStart(QUuid run);
    void startClock(QUuid run);
    QCoro::Task<VoiceCloudLiveOpening> open(QString offer, QUuid run, std::optional<QString> continuationOf,
                                            std::optional<std::vector<VoiceCloudTalkHistory::ResumeTurn>> resumeHistory,
                                            std::optional<VoiceCloudTalkPolicy> inheritedPolicy);
    // Sets `unanswered` once the first request went out and got no answer:
    // from then on the service may have opened a billed session, whatever
    // the replay says.
    QCoro::Task<VoiceCloudLiveOpening> openTwice(VoiceCloudClient::LiveRequest request, QUuid run, bool& unanswered);
    // The opening's request: the conversation's language, instructions and
    // policy, the open note as its context where the service takes one.
    VoiceCloudClient::LiveRequest liveRequest(const QString& operationID, const QString& offer,
                                              const std::optional<QString>& continuationOf,
                                              const std::optional<std::vector<VoiceCloudTalkHistory::ResumeTurn>>& resumeHistory,
                                              const std::optional<VoiceCloudTalkPolicy>& inheritedPolicy) const;
    void remember(const VoiceCloudSession& session);
    QCoro::Task<> send(LiveClientEvent event, std::shared_ptr<LiveVoicePeer> peer) override;

    // Events and their intake.
    void runEventLoop(std::shared_ptr<TalkEventFeed> feed, QUuid run, QUuid generation);
    QCoro::Task<> receive(LiveVoicePeerEvent event, QUuid run);
    QCoro::Task<> handle(LiveServerEvent event, QUuid run);
    QCoro::Task<> connectionLost();
    QCoro::Task<> sessionClosed(LiveServerEvent event, QUuid run);
    void providerError(const LiveServerEvent& event);
    void startInterruption(QUuid run);
    void append(VoiceTranscriptSpeaker speaker, const QString& text);
    void relay(const QString& callID, const QString& name, const QString& arguments, QUuid run);
    void resumeStart(bool started);
    void resumeClose(std::optional<CloseEvent> event);
    void answerMute(bool muted);

    // Finishing.
    QCoro::Task<> finish(QUuid run, QString reason, std::optional<double> providerSeconds, Outcome outcome, bool serverFirst);
    QCoro::Task<> performFinish(QUuid run, QString reason, std::optional<double> providerSeconds, Outcome outcome,
                                bool serverFirst);
    void conclude(const Outcome& outcome, const std::optional<VoiceCloudCloseReceipt>& settled,
                  const std::optional<QString>& settleFailure);
    QCoro::Task<> end(QString reason, Outcome outcome);
    // Whether the conversation moved on to a new voice connection.
    bool beginContinuation(QUuid run, bool providerAlreadyClosed);
    void startContinuation(QUuid run, bool providerAlreadyClosed);
    // Moves the conversation to its next voice connection; never throws,
    // every outcome is left in the state.
    QCoro::Task<> continueTransport(QUuid run, bool providerAlreadyClosed);
    QCoro::Task<> failContinuation(QUuid run);
    static QString finalizingStatus(const Outcome& outcome);
    // Ends the clock, the renewal and the interruption grace of the connection.
    void stopConnectionTimers();
    double measuredSeconds() const;

    // Mute.
    QCoro::Task<bool> waitForMute(QUuid run);
    void resumeMute(bool value);

    // Close.
    QCoro::Task<VoiceCloudCloseReceipt> closeKeepingPeerAvailable(std::shared_ptr<LiveVoicePeer> peer, QString sessionID,
                                                                  double reportedSeconds, std::optional<double> providerSeconds,
                                                                  QString reason, QUuid run);
    QCoro::Task<> closePeer(std::shared_ptr<LiveVoicePeer> peer, QUuid run, QUuid generation, bool gracefully);
    QCoro::Task<std::optional<CloseEvent>> waitForClose(QUuid run);
    QCoro::Task<VoiceCloudCloseReceipt> closeReporting(QString sessionID, double reportedSeconds,
                                                       std::optional<double> providerSeconds, QString reason, QUuid run,
                                                       std::function<void()> attemptFailed);
    QCoro::Task<std::optional<VoiceCloudCloseReceipt>> pollUntilSettled(QString sessionID, QUuid run);

    // Clock and renewal.
    bool tick(QUuid run);
    void renewIfNeeded(QUuid run, const QDateTime& current);
    QCoro::Task<> renew(QUuid run, VoiceCloudSession session, qint64 target, std::stop_token stop);
    void updateExpiryWarning(const QDateTime& tick, double remaining);

    // TalkRelayHost and TalkUndoHost.
    QUuid currentRun() const override { return m_runID; }
    bool isRunCurrent(const QUuid& run) const override { return m_runID == run; }
    bool isCurrent(const TalkToolCall& call) const override;
    bool isLive() const override { return m_state.phase == Phase::live; }
    VoiceContext& context() const override { return m_context; }
    std::optional<TalkChange> change(const QString& id) const override;
    void updateChange(const TalkChange& change) override;
    int frozenHistoryThrough() const override { return m_frozenHistoryThrough; }
    void setPendingOutputs(int count) override;
    void adoptHold(const std::optional<QDateTime>& end, qint64 holdCredits, std::optional<qint64> billedNow,
                   std::optional<qint64> version, const QString& sessionID, const QUuid& run) override;
    std::optional<VoiceCloudSession> shownSession() const override { return m_state.session; }

    // TalkHoldHost.
    bool acceptsHold(const QString& sessionID, const QUuid& run) const override;
    TalkShownHold shownHold() const override;
    void showHold(const TalkShownHold& hold) override;
    qint64 sessionReservedCredits() const override { return m_state.session ? m_state.session->reservedCredits : 0; }
    qint64 heldSeconds() const override { return m_state.session ? heldSeconds(*m_state.session) : 0; }
    qint64 secondsUntilEnd() const override;
    CloudVoiceOpenSessions* ledger() const override;

    VoiceContext& m_context;
    VoiceWork& m_work;
    Options m_options;
    // Stopped when the engine goes: the timers that outlive their waits end with it.
    std::stop_source m_lifetime;
    std::function<QDateTime()> m_now;
    TalkUndo m_undo;
    DiagnosticLog m_log{DiagnosticCategory::cloudTalk};

    State m_state;
    std::optional<LiveVoicePeerFactory> m_peerFactory;
    EvidenceSink m_evidenceSink;

    QSet<QString> m_allowedClientEvents = LiveClientEvent::allowed();
    std::shared_ptr<LiveVoicePeer> m_peer;
    std::shared_ptr<TalkEventFeed> m_events;
    // The event loop of the current voice connection.
    std::optional<SharedTask<bool>> m_eventTask;
    TaskHandle m_clockTask;
    TaskHandle m_renewalTask;
    TaskHandle m_interruptionTask;
    TaskHandle m_continuationTask;
    QDateTime m_nextRenewalAttempt;
    std::optional<qint64> m_holdVersion;
    std::optional<qint64> m_pendingRenewalTarget;
    QUuid m_transportGeneration = QUuid::createUuid();
    std::optional<QDateTime> m_logicalStartedAt;
    bool m_closingForContinuation = false;
    std::vector<VoiceCloudCloseReceipt> m_completedReceipts;
    std::optional<bool> m_startLatch;
    QUuid m_startWait = QUuid::createUuid();
    std::optional<SharedTask<bool>> m_relayChain;
    std::optional<std::pair<QUuid, SharedTask<bool>>> m_finishing;
    QUuid m_runID = QUuid::createUuid();
    QUuid m_availabilityGeneration = QUuid::createUuid();
    std::optional<SharedTask<bool>> m_availabilityCheck;
    std::optional<QDateTime> m_startedAt;
    std::optional<QDateTime> m_lastPersisted;
    bool m_stopRequested = false;
    std::optional<SharedTask<bool>> m_finishingOpenSessions;
    std::shared_ptr<TalkSingleResume<bool>> m_startWaiter;
    std::shared_ptr<TalkSingleResume<bool>> m_muteWaiter;
    QUuid m_muteWait = QUuid::createUuid();
    std::optional<bool> m_muteLatch;
    std::optional<bool> m_muteChange;
    std::shared_ptr<TalkSingleResume<std::optional<CloseEvent>>> m_closeWaiter;
    TaskHandle m_closeTimer;
    std::optional<std::optional<CloseEvent>> m_closeLatch;
    int m_lineSequence = 0;
    int m_frozenHistoryThrough = 0;
    std::optional<QString> m_preferencesKey;
};

} // namespace vellora
