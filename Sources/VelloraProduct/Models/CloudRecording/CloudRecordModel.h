#pragma once

#include "VelloraCloudIntegration/CloudVoiceTransport.h"
#include "VelloraCloudRecordIntegration/CloudLiveRecord.h"
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptText.h"
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptionSession.h"
#include "VelloraProduct/Models/Recording/LevelHistory.h"
#include "VelloraProduct/Models/Talk/LiveVoicePeerFactory.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceHistory.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSession.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSnapshot.h"
#include "VelloraSupport/ContinuousSleep.h"
#include "VelloraSupport/TaskHandle.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class CloudRecordTalkEngine;
class VoiceContext;
class VoiceWork;
class UserDefaults;

// The one model of cloud recording: a live recording transcribed in the
// cloud and saved once as a note, its bill, and the account's earlier cloud
// recordings (live records, journals, the service's sessions) with their
// recovery, continuation, retry, cancellation and note-change undo.
//
// Main thread only; holds the notes model without owning it. Commands never
// throw: while a command is still current its failure becomes `attention`
// and its sentence the status. Every flow keeps the operation identifier it
// began under and, after each suspension, publishes only while current()
// holds for it (the same operation, the cloud library, an account session);
// a stale flow lets go of what it holds. `changed` announces every change of
// a published field.
class CloudRecordModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(double seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QList<double> levels READ levelList NOTIFY changed)
    Q_PROPERTY(QString historyMessage READ historyMessage NOTIFY changed)
    Q_PROPERTY(bool hasMoreHistory READ hasMoreHistory NOTIFY changed)
    Q_PROPERTY(bool loadingHistory READ loadingHistory NOTIFY changed)
    Q_PROPERTY(QString selectedLocalID READ selectedLocalIDText NOTIFY changed)
    Q_PROPERTY(QString creditsWarning READ creditsWarningText NOTIFY changed)
    Q_PROPERTY(QString expiryWarning READ expiryWarningText NOTIFY changed)
    Q_PROPERTY(bool fallbackToLocalAvailable READ fallbackToLocalAvailable NOTIFY changed)
    Q_PROPERTY(QVariant balance READ balanceValue NOTIFY changed)
    Q_PROPERTY(QVariant creditsPerMinute READ creditsPerMinuteValue NOTIFY changed)
    Q_PROPERTY(bool settling READ settling NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QString instructions READ instructions WRITE setInstructions NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(bool canAct READ canAct NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(bool canRecover READ canRecover NOTIFY changed)
    Q_PROPERTY(bool notesSaved READ notesSaved NOTIFY changed)
    Q_PROPERTY(QString runningSessionID READ runningSessionIDText NOTIFY changed)
    Q_PROPERTY(QString holdSummary READ holdSummaryText NOTIFY changed)
    Q_PROPERTY(QString historyProblem READ historyProblemText NOTIFY changed)
    Q_PROPERTY(bool historyPending READ historyPending NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(QString provisional READ provisional NOTIFY changed)
    Q_PROPERTY(QString settlementSummary READ settlementSummaryText NOTIFY changed)
public:
    enum class Phase { ready, preparing, capturing, uploading, working, processing, saved, attention, cancelled };
    Q_ENUM(Phase)

    using Turn = CloudTranscriptionSession::Turn;
    // Receives the evidence milestones of a live session: an event name and
    // the session's figures (absent values as null entries).
    using EvidenceSink = std::function<void(const QString& event, const QVariantMap& figures)>;

    // What the notes model fixes for the model; tests replace the clock, the
    // sleeps, the microphone, the talk engine and the preferences store.
    struct Configuration {
        // None: a new native transport for each client.
        std::shared_ptr<const CloudVoiceTransport> transport;
        std::function<QCoro::Task<bool>()> microphonePermission; // none: the system's
        std::optional<LiveVoicePeerFactory> peerFactory;
        std::function<QDateTime()> now; // none: the current time, UTC
        double firstEventGrace = 2;
        double settleInterval = 2;
        qint64 settleAttempts = 30;
        std::vector<double> closeRetryDelays{1, 2, 4, 8};
        std::vector<double> conflictRetryDelays{1, 2, 4, 8, 10, 10, 10, 10};
        double interruptionGrace = 6;
        // The recording clock's tick and the processing poll's pause: the boot
        // clock, which keeps counting through a suspend.
        Sleeper sleep = continuousSleeper();
        // The transcription session's own waits.
        Sleeper sessionContinuousSleep = continuousSleeper();
        Sleeper sessionMonotonicSleep = monotonicSleeper();
        // None: the notes model's cloud talk engine.
        std::shared_ptr<CloudRecordTalkEngine> talkEngine;
        // None: the notes model's user defaults (none: nothing is kept).
        std::shared_ptr<UserDefaults> defaults;
        EvidenceSink evidenceSink;
    };

    static inline const QString readyStatus = QStringLiteral("Ready for a cloud recording");
    static inline const QString defaultLanguage = QStringLiteral("en");
    static inline const QString defaultInstructions = QStringLiteral("Preserve the speaker's words in their original language.");
    static constexpr qsizetype maximumInstructionBytes = 4'000;
    static constexpr qsizetype maximumLevels = qsizetype(LevelHistory::capacity);
    static constexpr double recordingLimitSeconds = 1'799;
    static constexpr int pollPasses = 180;
    static constexpr double pollInterval = 3;

    // Everything the model publishes, as one value: its flows replace the
    // fields and announce `changed`; CloudRecordStateRules decides the gates
    // and texts from it, so a test builds one to check them.
    struct State {
        Phase phase = Phase::ready;
        QString status = readyStatus;
        double seconds = 0;
        LevelHistory levels;
        std::optional<CloudVoiceSnapshot> snapshot;
        std::vector<CloudRecordListing> localSessions;
        std::vector<CloudVoiceSession> remoteSessions;
        std::vector<CloudVoiceHistory::Entry> history;
        QString historyMessage;
        bool hasMoreHistory = false;
        bool loadingHistory = false;
        std::optional<QString> selectedLocalID;
        std::optional<CloudRecordManifest> selectedManifest;
        std::optional<CloudLiveRecordManifest> live;
        // The turns of the live recording shown, with their transcript.
        CloudTranscriptText liveTranscript;
        std::vector<CloudLiveRecordListing> liveRecords;
        std::optional<QString> creditsWarning;
        std::optional<QString> expiryWarning;
        bool fallbackToLocalAvailable = false;
        std::optional<qint64> balance;
        std::optional<qint64> creditsPerMinute;
        bool settling = false;
        QString language = defaultLanguage;
        QString instructions = defaultInstructions;
    };

    // What the gates and texts read of the voice context, taken in one go.
    struct Account {
        bool local = false;
        bool signedIn = false;
        bool sessionConfirmed = false;
        bool needsSignIn = false;
        bool accountUnconfirmed = false;
        bool accountCheckFailed = false;
        bool libraryWorkRuns = false;
        // The local recording model is busy.
        bool voiceBusy = false;
    };

    // Preparing, capturing, uploading or working.
    static constexpr bool busy(Phase phase) noexcept {
        return phase == Phase::preparing || phase == Phase::capturing || phase == Phase::uploading || phase == Phase::working;
    }

    // Siblings from the notes model's own voice work.
    CloudRecordModel(VoiceContext& context, Configuration configuration);
    CloudRecordModel(VoiceContext& context, VoiceWork& siblings, Configuration configuration);
    ~CloudRecordModel() override;

    // Replaces the configuration; only while nothing is busy (tests, the launch).
    void configure(Configuration configuration);

    // ---- Published fields ----------------------------------------------------
    const State& state() const noexcept { return m_state; }
    Account account() const;
    Phase phase() const noexcept { return m_state.phase; }
    const QString& status() const noexcept { return m_state.status; }
    double seconds() const noexcept { return m_state.seconds; }
    const LevelHistory& levels() const noexcept { return m_state.levels; }
    QList<double> levelList() const { return m_state.levels.toList(); }
    const std::optional<CloudVoiceSnapshot>& snapshot() const noexcept { return m_state.snapshot; }
    const std::vector<CloudRecordListing>& localSessions() const noexcept { return m_state.localSessions; }
    const std::vector<CloudVoiceSession>& remoteSessions() const noexcept { return m_state.remoteSessions; }
    const std::vector<CloudVoiceHistory::Entry>& history() const noexcept { return m_state.history; }
    const QString& historyMessage() const noexcept { return m_state.historyMessage; }
    bool hasMoreHistory() const noexcept { return m_state.hasMoreHistory; }
    bool loadingHistory() const noexcept { return m_state.loadingHistory; }
    const std::optional<QString>& selectedLocalID() const noexcept { return m_state.selectedLocalID; }
    QString selectedLocalIDText() const { return m_state.selectedLocalID.value_or(QString()); }
    const std::optional<CloudRecordManifest>& selectedManifest() const noexcept { return m_state.selectedManifest; }
    const std::optional<CloudLiveRecordManifest>& live() const noexcept { return m_state.live; }
    const std::vector<Turn>& liveTurns() const noexcept { return m_state.liveTranscript.turns(); }
    const std::vector<CloudLiveRecordListing>& liveRecords() const noexcept { return m_state.liveRecords; }
    const std::optional<QString>& creditsWarning() const noexcept { return m_state.creditsWarning; }
    QString creditsWarningText() const { return m_state.creditsWarning.value_or(QString()); }
    const std::optional<QString>& expiryWarning() const noexcept { return m_state.expiryWarning; }
    QString expiryWarningText() const { return m_state.expiryWarning.value_or(QString()); }
    bool fallbackToLocalAvailable() const noexcept { return m_state.fallbackToLocalAvailable; }
    std::optional<qint64> balance() const noexcept { return m_state.balance; }
    std::optional<qint64> creditsPerMinute() const noexcept { return m_state.creditsPerMinute; }
    bool settling() const noexcept { return m_state.settling; }
    const QString& language() const noexcept { return m_state.language; }
    void setLanguage(const QString& value);
    const QString& instructions() const noexcept { return m_state.instructions; }
    void setInstructions(const QString& value);

    // ---- Gates ---------------------------------------------------------------
    // Preparing, capturing, uploading or working.
    bool isBusy() const noexcept { return busy(m_state.phase); }
    bool canOpen() const;
    bool canAct() const;
    bool canStart() const;
    bool canRecover() const;
    // The recording shown produced a note.
    bool notesSaved() const;
    std::optional<QString> runningSessionID() const;
    QString runningSessionIDText() const { return runningSessionID().value_or(QString()); }

    // ---- Presentation texts (computed on each reading) -------------------------
    std::optional<QString> holdSummary() const;
    QString holdSummaryText() const { return holdSummary().value_or(QString()); }
    std::optional<QString> historyProblem() const;
    QString historyProblemText() const { return historyProblem().value_or(QString()); }
    bool historyPending() const;
    QString timerText() const;
    QString transcript() const;
    QString provisional() const;
    std::optional<QString> settlementSummary() const;
    QString settlementSummaryText() const { return settlementSummary().value_or(QString()); }

    // "%02d:%02d" of whole minutes and seconds; never rounds up.
    static QString clockText(double seconds);
    // The bill of a live record's receipt as a sentence (see settlementSummary).
    static QString settlementText(const CloudLiveRecordManifest::Receipt& receipt, bool settling);
    // The hold of a running session, none below one reserved credit.
    static std::optional<QString> holdText(qint64 reservedSeconds, qint64 reservedCredits);
    // The minutes left after a recording, none from 10 minutes up.
    static std::optional<QString> creditsWarningFor(qint64 balance, qint64 creditsPerMinute);
    // The completed turns that hold words, untrimmed, joined by a blank line.
    static QString transcriptOf(const std::vector<Turn>& turns);
    // The label names sent as transcription keywords.
    static QStringList keywords(const QStringList& labelNames);
    // The phase and status that a snapshot of a journaled recording shows.
    static std::pair<Phase, QString> presentation(const CloudVoiceSnapshot& snapshot);

    // The folder of every cloud recording: "CloudRecordings" beside the
    // local library's folder.
    const QString& directory() const noexcept { return m_root; }

    const std::optional<LiveVoicePeerFactory>& peerFactory() const noexcept { return m_config.peerFactory; }
    void setPeerFactory(LiveVoicePeerFactory factory) { m_config.peerFactory = std::move(factory); }

    // ---- Preferences and reset -------------------------------------------------
    void loadPreferences();
    void savePreferences();
    // Forgets every presentation (not while busy).
    void clearWorkspacePresentation();

    // ---- Live recording ----------------------------------------------------------
    QCoro::Task<> start();
    QCoro::Task<> stop(bool expired = false, bool lost = false, std::optional<QString> reason = std::nullopt);
    QCoro::Task<> systemWillSleep();
    QCoro::Task<> recordOnThisMac();
    QCoro::Task<> retrySaveNote();

    // ---- Lists, selection and commands on a selected recording -------------------
    QCoro::Task<> refreshHistory();
    QCoro::Task<> refreshHistoryConfirmingAccount();
    // Called once the saved account was confirmed and the library loaded.
    QCoro::Task<> accountConfirmed();
    QCoro::Task<> select(CloudLiveRecordListing live);
    QCoro::Task<> select(CloudRecordListing local);
    QCoro::Task<> select(CloudVoiceSession remote);
    QCoro::Task<> refreshSelected();
    QCoro::Task<> recover();
    QCoro::Task<> cancel();
    QCoro::Task<> resume();
    QCoro::Task<> retry();
    QCoro::Task<> loadChanges(bool more);
    QCoro::Task<> undo(CloudVoiceHistory::Entry entry);
    QCoro::Task<> openSavedNote();

Q_SIGNALS:
    void changed();
    // A live recording's note was created and linked.
    void recordingSaved();

private:
    using Operation = QUuid;
    using Self = QPointer<CloudRecordModel>;

    bool current(const Operation& operation) const;
    // A busy flow that went stale only because the account or library
    // changed leaves the model ready instead of busy for good.
    void abandon(const Operation& operation);
    // A flow's failure: its sentence while the flow is current, else the
    // flow lets go as abandon() does.
    void failOrAbandon(const Operation& operation, std::exception_ptr failure);
    CloudVoiceClient client() const;
    // The live session's service record, when a live session is held.
    std::optional<VoiceCloudSession> runningSession() const;
    VoiceCloudClient liveClient() const;
    std::shared_ptr<const CloudVoiceTransport> transport() const;
    QDateTime now() const;

    Operation startOperation();
    QCoro::Task<Operation> resetSelection();
    void publish();
    void setPhase(Phase phase, const QString& status);
    void setStatus(const QString& status);

    // Start
    QCoro::Task<> startFailed(std::exception_ptr error, Operation operation);
    void liveChanged(const Operation& operation);
    std::shared_ptr<CloudTranscriptionSession> makeSession(const VoiceCloudClient& client);
    // Clock and stop
    void startClock(const Operation& operation);
    static QCoro::Task<> runClock(Self self, Operation operation, std::stop_token stop);
    static void stopLater(Self self, bool expired, bool lost);
    // Finishing, saving, settling
    QCoro::Task<> finishLive(Operation operation, QString reason, std::optional<QString> failure);
    QCoro::Task<> saveLiveNote(std::shared_ptr<CloudLiveRecord> record, Operation operation, QStringList notices,
                               bool refreshingHistory, std::optional<std::vector<CloudLiveRecordManifest::Turn>> turns);
    QCoro::Task<> settleLive(std::shared_ptr<CloudTranscriptionSession> session, std::shared_ptr<CloudLiveRecord> record,
                             Operation operation, QStringList notices);
    QString savedSentence(const QStringList& notices) const;
    // Journaled and remote recordings
    QCoro::Task<> refresh(std::shared_ptr<CloudRecordJournal> journal);
    QCoro::Task<> present(CloudVoiceSnapshot snapshot, Operation operation);
    void beginPolling();
    static QCoro::Task<> runPolling(Self self, Operation operation, std::stop_token stop);
    void showSelectionFailure(const Operation& operation, const std::exception& error);
    void emitEvidence(const QString& event, const QVariantMap& figures) const;

    QVariant balanceValue() const { return m_state.balance ? QVariant(*m_state.balance) : QVariant(); }
    QVariant creditsPerMinuteValue() const { return m_state.creditsPerMinute ? QVariant(*m_state.creditsPerMinute) : QVariant(); }

    VoiceContext& m_context;
    VoiceWork& m_work;
    Configuration m_config;
    std::shared_ptr<CloudRecordTalkEngine> m_talk;
    QString m_root;

    State m_state;

    // Private
    std::shared_ptr<CloudRecordJournal> m_journal;
    std::shared_ptr<CloudLiveRecord> m_record;
    std::shared_ptr<CloudTranscriptionSession> m_liveSession;
    TaskHandle m_clockTask;
    // A clock handle replaced without being cancelled.
    TaskHandle m_releasedClock;
    TaskHandle m_poll;
    Operation m_generation = QUuid::createUuid();
    Operation m_historyGeneration = QUuid::createUuid();
    Operation m_changesGeneration = QUuid::createUuid();
    bool m_stopRequested = false;
    std::optional<QString> m_historyCursor;
    std::optional<QString> m_preferencesKey;
    DiagnosticLog m_log{DiagnosticCategory::cloud};
};

} // namespace vellora
