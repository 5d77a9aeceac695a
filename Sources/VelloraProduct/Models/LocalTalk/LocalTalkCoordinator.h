#pragma once

#include "VelloraCaptureIntegration/TalkAudioSession.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkDeliveryLatch.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkFinalizer.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkRecovery.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceTalkEpoch.h"
#include "VelloraSessionCore/VoiceTalkTurn.h"
#include "VelloraSessionCore/VoiceTalkTurnChange.h"
#include "VelloraSupport/SerialQueue.h"
#include "VelloraSupport/TaskHandle.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class CaptureRecoveryLease;
class CaptureAudioJournal;
class LocalNotesStore;
class LocalOrganizationWorker;
class LocalTalkEventStream;
class LocalTalkOrganizationQueue;
class VoiceContext;
class VoiceWork;

// What a start opens for the shown conversation: its active epoch, the
// journal in the epoch's folder and the session's ownership.
struct LocalTalkOpening {
    VoiceTalkEpoch epoch;
    std::shared_ptr<CaptureAudioJournal> journal;
    std::shared_ptr<CaptureRecoveryLease> ownership;
};

// The coordinator of conversations held on this computer. It shows and
// clears saved local conversations, refuses to start new ones (Talk runs in
// the cloud), and holds the complete wind-down of a conversation that runs
// or whose saved source is verified: the stop and its single-flight finish,
// the transcription pump, typed input, the recovery of saved source, skipped
// transcripts and approvals. Its start asks the opening it is built with;
// the application's refuses, so no operation of the application enters
// `preparing` or `listening`, and in the application it moves only among
// `ready`, `paused` and `failed`.
//
// Main thread only; holds the notes model without owning it. No operation
// throws: failures end as `status`. Its tasks hold it weakly and end quietly
// once it is gone. Its writes to the library run one at a time, in the order
// asked for, on a worker with connections of their own.
class LocalTalkCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool hasActiveWork READ hasActiveWork NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool changingMute READ changingMute NOTIFY changed)
    Q_PROPERTY(double level READ level NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool speaking READ speaking NOTIFY changed)
    Q_PROPERTY(QString typedInput READ typedInput WRITE setTypedInput NOTIFY changed)
    Q_PROPERTY(bool canSendText READ canSendText NOTIFY changed)

public:
    enum class Phase { ready, preparing, listening, stopping, paused, failed };
    Q_ENUM(Phase)

    // How the saved source of a shown conversation is verified and settled
    // before the pump transcribes what remains.
    using RecoveryPreparation = LocalTalkRecovery::Prepare;
    // How microphone permission is obtained; callable from any thread.
    using MicrophoneAccess = std::function<QCoro::Task<bool>()>;
    // How one exported utterance becomes text (the voice recording model's
    // transcribeTalk unless replaced).
    using Transcriber = std::function<QCoro::Task<QString>(QString audioFile, QString language)>;

    // How a start opens the shown conversation (`resume` as given to start).
    using Opening = std::function<QCoro::Task<LocalTalkOpening>(LocalNotesStore& store, VoiceSession session, bool resume)>;

    // What the coordinator is built with; an empty member is the
    // application's.
    struct Options {
        // The application's makes the microphone engine.
        TalkAudioFactory audioFactory;
        // The application's asks the native capture.
        MicrophoneAccess microphoneAccess;
        // The application's is LocalTalkRecovery::prepare.
        RecoveryPreparation prepareRecovery;
        // The application's is the voice recording model's transcribeTalk.
        Transcriber transcribe;
        // The organization worker of a conversation; the application has none.
        std::shared_ptr<LocalOrganizationWorker> worker;
        // The application's refuses with startBlocker: Talk runs in the cloud,
        // so no conversation starts here.
        Opening open;
    };

    // What the pump still owes the shown conversation: the turns waiting for
    // a transcript (oldest first), new input waiting to be organized, a due
    // warm-up of the speech runtime, whether the next job may replace a
    // failed one and whether an organizer job runs.
    struct Backlog {
        QStringList transcripts;
        bool organization = false;
        bool warmUp = false;
        bool replacesFailedJob = false;
        bool organizing = false;
    };

    static constexpr qsizetype typedInputLimitBytes = 16'384;

    LocalTalkCoordinator(VoiceContext& context, VoiceWork& siblings);
    ~LocalTalkCoordinator() override;

    // Without active work: replaces what the coordinator is built with.
    void configure(Options options);

    // What is shown of one conversation, read together on `library`'s
    // connection: the session, its turns in pages of 100 (ascending) and its
    // jobs in pages of 100 (newest first). Throws the store's errors.
    struct Reading {
        VoiceSession session;
        std::vector<VoiceTalkTurn> turns;
        std::vector<VoiceOrganizationJob> jobs;
    };
    static Reading read(LocalNotesStore& library, const QString& sessionID);

    // ---- Rules -------------------------------------------------------------------
    // Whether work is held in `phase` with the given flags (hasActiveWork).
    static bool holdsWork(Phase phase, bool working, bool pumpRuns, bool finishRuns) noexcept;
    // Whether the transcription pump works in `phase`: while a conversation
    // listens or is being stopped.
    static bool pumpsIn(Phase phase) noexcept;
    // Whether `text` may be sent in `phase` (canSendText).
    static bool sendable(Phase phase, const QString& text);
    // "%02d:%02d" of whole minutes (not capped) and seconds of `seconds`.
    static QString timerTextOf(double seconds);

    // ---- Published state -------------------------------------------------------
    Phase phase() const noexcept { return m_phase; }
    const QString& status() const noexcept { return m_status; }
    // The conversation shown, if any; `turns` (ascending) and `jobs` (newest
    // first) always belong to it.
    const std::optional<VoiceSession>& session() const noexcept { return m_session; }
    const std::vector<VoiceTalkTurn>& turns() const noexcept { return m_turns; }
    const std::vector<VoiceOrganizationJob>& jobs() const noexcept { return m_jobs; }
    bool changingMute() const noexcept { return m_changingMute; }
    bool muted() const noexcept { return m_muted; }
    double seconds() const noexcept { return m_seconds; }
    double level() const noexcept { return m_level; }
    bool working() const noexcept { return m_working; }
    bool speaking() const noexcept { return m_speaking; }
    // The open audio epoch of the running conversation.
    const std::optional<VoiceTalkEpoch>& epoch() const noexcept { return m_epoch; }
    Backlog backlog() const;
    const QString& typedInput() const noexcept { return m_typedInput; }
    void setTypedInput(const QString& text);

    // ---- Readings ----------------------------------------------------------------
    // True in `preparing`, `listening` and `stopping`, while `working`, while
    // the pump task exists, or while a finish runs.
    bool hasActiveWork() const noexcept;
    bool isBusy() const noexcept { return hasActiveWork(); }
    // "%02d:%02d" of whole minutes (not capped) and seconds.
    QString timerText() const;
    // False on every path: no conversation starts here.
    bool canStart();
    // Why a conversation cannot start here; never empty.
    QString startBlocker();
    // While listening, with a typed text that is not blank and fits in
    // 16,384 UTF-8 bytes as typed.
    bool canSendText() const;

    // ---- Live operations ------------------------------------------------------------
    // Without active work: drops the shown conversation ("Ready to talk").
    void newSession();
    // Shows a saved local conversation: without active work, in the local
    // library, for a talk session held on this computer. The page shows it
    // at once; its turns and jobs follow once read beside the window.
    QCoro::Task<> select(VoiceSession session);

    // ---- Entry points no view reaches ------------------------------------------------
    // Without active work and with a conversation shown, asks the opening;
    // the application's refuses with startBlocker and nothing else changes.
    // An opened conversation is `preparing` until its audio source runs,
    // then `listening`; a stop while the microphone is asked finishes it
    // once the answer came.
    QCoro::Task<> start(bool resume);
    // Stops a running conversation and waits for its one finish; a stop
    // during a finish joins it.
    QCoro::Task<> stop(bool interrupted);
    QCoro::Task<> setMuted(bool muted);
    // Stores `typedInput` as a typed turn, as typed. The input is taken at
    // once and given back if the turn is refused.
    QCoro::Task<> sendText();
    // Cancels one organization job of the shown conversation.
    QCoro::Task<> cancel(VoiceOrganizationJob job);
    // The voice recording model's speech-model check.
    QCoro::Task<> checkSetup();
    // Without active work: makes audio sources with `factory` and needs no
    // microphone permission.
    void useOfflineAudio(TalkAudioFactory factory);

    // Verifies the shown conversation's saved source, transcribes what
    // remains and ends `paused` or `failed`.
    QCoro::Task<> recoverSavedSource();
    // Gives up the transcript of one user-audio turn; its audio stays.
    QCoro::Task<> skipTranscript(VoiceTalkTurn turn);
    // Approves a job waiting for review and reloads what it changed.
    QCoro::Task<> approve(VoiceOrganizationJob job);

Q_SIGNALS:
    // Sent after any published reading changed.
    void changed();

private:
    void announce() { Q_EMIT changed(); }
    void setPhase(Phase phase);
    void setStatus(const QString& status);
    LocalNotesStore& store();

    // What a stop does when no finish runs.
    enum class StopStep { none, cancelStart, finish };
    static StopStep stopStep(Phase phase, bool hasAudio) noexcept;
    // Reloads session, turns and jobs beside the window, after the writes
    // asked for before; throws the store's errors. A reading for a
    // conversation no longer shown is dropped.
    QCoro::Task<> refresh();
    void kickPump();

    // The running conversation
    QCoro::Task<> run(LocalTalkOpening opening);
    // Steps c to e of a stop: the finish, single-flight.
    QCoro::Task<> finish(bool interrupted);
    QCoro::Task<> receive(TalkAudioEvent event);

    // Turns and folders
    QString sourceDirectory(const QString& sessionID, const std::optional<QString>& epochID) const;
    // Throws VoiceTalkError::missing at once without a shown conversation.
    QCoro::Task<VoiceTalkTurn> changeTurn(QString turnID, VoiceTalkTurnChange change);

    // The transcription pump
    QCoro::Task<> pump();
    QCoro::Task<> warmUp();
    QCoro::Task<> transcribe(QString turnID);
    QCoro::Task<> transcribed(QString turnID, std::uint64_t milliseconds);
    QCoro::Task<> transcriptionFailed(QString turnID, std::uint64_t milliseconds, std::exception_ptr failure);
    QCoro::Task<> organize(VoiceOrganizationJob job, std::shared_ptr<LocalOrganizationWorker> worker,
                           std::chrono::steady_clock::time_point queued, std::stop_token stop);

    // Organization context
    LocalTalkOrganizationQueue organizationQueue();
    QCoro::Task<std::optional<VoiceOrganizationJob>> queueOrganization();
    QCoro::Task<VoiceOrganizationContext> context(QStringList sourceIDs);

    // Finishing
    QCoro::Task<> finishStop();
    QCoro::Task<std::optional<QString>> closeEpoch(bool interruptedAtStart, bool hadProblem);
    QString finalStatus(const std::optional<QString>& problem, bool interruptedAtStart) const;

    // Recovery
    QCoro::Task<> recoverShownSource();

    // Fixed at construction
    VoiceContext& m_context;
    VoiceWork& m_work;
    const DiagnosticLog m_log{DiagnosticCategory::talk};

    // Published
    Phase m_phase = Phase::ready;
    QString m_status = QStringLiteral("Ready to talk");
    std::optional<VoiceSession> m_session;
    // Counts the conversations shown, so that a late reading of an earlier
    // one is dropped.
    quint64 m_shown = 0;
    std::vector<VoiceTalkTurn> m_turns;
    std::vector<VoiceOrganizationJob> m_jobs;
    bool m_changingMute = false;
    bool m_muted = false;
    double m_seconds = 0;
    double m_level = 0;
    bool m_working = false;
    bool m_speaking = false;
    QString m_typedInput;

    // Private
    std::shared_ptr<LocalOrganizationWorker> m_worker;
    std::shared_ptr<TalkAudioSession> m_audio;
    TalkAudioFactory m_audioFactory;
    MicrophoneAccess m_microphoneAccess;
    RecoveryPreparation m_prepareRecovery;
    Transcriber m_transcribeTalk;
    Opening m_open;
    // A stop came while the microphone was asked.
    bool m_startCancelled = false;
    std::optional<VoiceTalkEpoch> m_epoch;
    std::shared_ptr<CaptureRecoveryLease> m_sessionLease;
    std::optional<TaskHandle> m_eventTask;
    std::shared_ptr<LocalTalkEventStream> m_events;
    std::optional<TaskHandle> m_pumpTask;
    QUuid m_pumpRun;
    std::optional<TaskHandle> m_background;
    QStringList m_pendingASR;
    bool m_speechActive = false;
    bool m_needsOrganization = false;
    bool m_needsSpeechPrewarm = false;
    bool m_refreshFailedOrganization = false;
    LocalTalkFinalizer m_finalizer;
    std::shared_ptr<LocalTalkDeliveryLatch> m_deliveryLatch = std::make_shared<LocalTalkDeliveryLatch>();
    bool m_stopWasInterrupted = false;
    QUuid m_runID = QUuid::createUuid();
    SerialQueue m_writes{QStringLiteral("Talk library writes")};
};

// The folder of the retired conversation model; in this form there is none
// to remove, so the launch step returns at once.
struct RetiredLocalTalkModel {
    static void removeAtLaunch(const QString& bundleID);
};

} // namespace vellora
