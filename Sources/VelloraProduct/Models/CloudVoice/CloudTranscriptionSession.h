#pragma once

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptTurns.h"
#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"
#include "VelloraRealtimeVoiceIntegration/TranscriptionServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraSupport/ContinuousSleep.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vellora {

class CloudVoiceOpenSessions;

// One live cloud transcription of a cloud recording: opens a billed session
// over a realtime peer, collects the transcript as turns, and owns the
// session until its close has been reported. Every step is mirrored in the
// open-session ledger first, so that a crash at any moment leaves a record
// of whatever the service may still bill. Main thread only; the peer's
// events are queued over from its threads. Its tasks hold it weakly and
// compare the run after each suspension, so releasing it cancels nothing
// but makes every late step a no-op.
class CloudTranscriptionSession : public QObject {
    Q_OBJECT
public:
    enum class Phase { connecting, live, stopping, closed, lost };

    using Turn = CloudTranscriptTurns::Turn;

    struct Account {
        QString tenantID;
        QString userID;
    };

    struct Configuration {
        VoiceCloudClient client;
        LiveVoicePeer::Factory peerFactory;
        std::function<QDateTime()> now;
        double connectTimeout = 20;
        double finalTurnTimeout = 3;
        double firstEventGrace = 2;
        double settleInterval = 2;
        int settleAttempts = 30;
        std::vector<double> closeRetryDelays{1, 2, 4, 8};
        std::vector<double> conflictRetryDelays{1, 2, 4, 8, 10, 10, 10, 10};
        double interruptionGrace = 6;
        double peerCloseBound = 5;
        QString identifierField = QStringLiteral("event_id");
        CloudVoiceOpenSessions* ledger = nullptr; // not owned; outlives the session
        std::optional<Account> account{};
        // The continuous clock (close retry, final turn, settlement) and the
        // monotonic one (first event, grace periods).
        Sleeper continuousSleep = continuousSleeper();
        Sleeper monotonicSleep = monotonicSleeper();
    };

    // Of stop(): the receipt when the service accepted the close, the user
    // sentence when it did not, neither when there was nothing to close.
    struct StopOutcome {
        std::optional<VoiceCloudCloseReceipt> receipt;
        std::optional<QString> failure;
    };

    explicit CloudTranscriptionSession(Configuration configuration, QObject* parent = nullptr);
    ~CloudTranscriptionSession() override;

    Phase phase() const noexcept { return m_phase; }
    const std::optional<VoiceCloudSession>& session() const noexcept { return m_session; }
    std::optional<qint64> balance() const noexcept { return m_balance; }
    const std::vector<Turn>& turns() const noexcept { return m_turns.turns(); }
    double level() const noexcept { return m_level; }
    const std::optional<QDateTime>& startedAt() const noexcept { return m_startedAt; }
    const std::optional<QString>& lostReason() const noexcept { return m_lostReason; }
    const QSet<QString>& allowedClientEvents() const noexcept { return m_allowedClientEvents; }

    // Called when the session goes live and after every later change.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    // Opens the session: fails with the error that ended the opening.
    QCoro::Task<> open(QStringList languages, QStringList keywords, QString prompt);
    // Ends the session and reports its close; never fails.
    QCoro::Task<StopOutcome> stop(double measuredSeconds, QString reason);
    // Polls a closing session until the service says "closed"; never fails.
    QCoro::Task<std::optional<VoiceCloudCloseReceipt>> settle();
    // Refreshes the ledger entry of a live session.
    void touch(const QDateTime& at);
    QCoro::Task<> setMicrophoneEnabled(bool enabled);

    std::optional<QDateTime> expiry() const;
    std::vector<Turn> completedTurns() const;
    std::optional<double> providerSeconds() const;
    // The text of the last turn while it is still open.
    QString liveText() const;

    static QString phaseName(Phase phase);

private:
    class EventQueue;
    class Waiter;
    struct SharedClose;

    QCoro::Task<VoiceCloudTranscriptionOpening> openReplayingOnce(QString offer, QStringList languages, QStringList keywords,
                                                                  QString prompt);
    void remember(const VoiceCloudSession& session);
    QCoro::Task<bool> waitForCreated(QUuid run);
    QCoro::Task<> closeUnconnected(VoiceCloudSession session, QString reason);
    QCoro::Task<> failOpening(QString reason, std::exception_ptr error);
    void resumeCreated(bool flag);
    void resumeCompletion();
    QCoro::Task<> tearDown();
    QCoro::Task<> drain(std::shared_ptr<EventQueue> queue, QUuid run);
    void receive(const LiveVoicePeerEvent& event, const QUuid& run);
    void handle(const TranscriptionServerEvent& event);
    void lost(const QString& sentence);
    QCoro::Task<> send(TranscriptionClientEvent command);
    QCoro::Task<> waitForCompletion();
    // The one close report of the billed session: the first caller sends it,
    // a later one awaits it and takes its outcome.
    QCoro::Task<VoiceCloudCloseReceipt> reportClose(QString sessionID, double reportedSeconds,
                                                    std::optional<double> providerSeconds, QString reason);
    void changed();
    QCoro::Task<> startGraceTask(QUuid run);
    QCoro::Task<> startInterruptionTask(QUuid run, std::stop_token stop);

    Phase m_phase = Phase::connecting;
    std::optional<VoiceCloudSession> m_session;
    std::optional<qint64> m_balance;
    CloudTranscriptTurns m_turns;
    double m_level = 0;
    std::optional<QDateTime> m_startedAt;
    std::optional<QString> m_lostReason;
    std::function<void()> m_onChange;
    Configuration m_config;
    std::optional<std::stop_source> m_interruption;
    QSet<QString> m_allowedClientEvents;
    qint64 m_reservedCredits = 0;
    bool m_closeStarted = false;
    std::shared_ptr<LiveVoicePeer> m_peer;
    std::shared_ptr<EventQueue> m_events;
    std::shared_ptr<Waiter> m_createdWaiter;
    std::shared_ptr<Waiter> m_completionWaiter;
    std::shared_ptr<SharedClose> m_close;
    QUuid m_run = QUuid::createUuid();
    DiagnosticLog m_log{DiagnosticCategory::cloud};
};

} // namespace vellora
