#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/Recording/LevelHistory.h"
#include "VelloraProduct/Models/Recording/PendingTranscriptions.h"
#include "VelloraProduct/Models/Recording/SpeechModelState.h"
#include "VelloraProduct/Models/Recording/SpeechSetup.h"
#include "VelloraProduct/Models/Recording/VoiceCapturePhase.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceSessionChange.h"
#include "VelloraSpeechIntegration/LocalSpeechModel.h"
#include "VelloraSupport/SerialQueue.h"
#include "VelloraSupport/TaskHandle.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class LocalSpeechModels;
class LocalSpeechRuntime;
class VoiceContext;
class VoiceWork;

// The one model of local recording: Record and stop, the timer, levels and
// live preview, finalising a recording into a note, the recordings that wait
// for a speech model, recovery, the voice session history and the speech
// model's check, download, choice and removal. Main thread only; long work
// runs in tasks that come back to the main thread, where the `operation`,
// history and download generations drop results of superseded work. Holds
// the notes model without owning it. Operations never throw unless their
// comment says so: outcomes are published (`phase`, `status`, `modelStatus`).
class VoiceCaptureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by NotesModel")
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool isRecordingBusy READ isRecordingBusy NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString availabilityMessage READ availabilityMessage NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(double seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QList<double> levels READ levelList NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(QString preview READ preview NOTIFY changed)
    Q_PROPERTY(bool modelReady READ modelReady NOTIFY changed)
    Q_PROPERTY(QString modelStatus READ modelStatus NOTIFY changed)
    Q_PROPERTY(bool checkingModel READ checkingModel NOTIFY changed)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(double modelProgress READ modelProgressValue NOTIFY changed)
    Q_PROPERTY(qint64 downloadedBytes READ downloadedBytes NOTIFY changed)
    Q_PROPERTY(int pendingTranscriptions READ pendingTranscriptions NOTIFY changed)
    Q_PROPERTY(bool awaitingSpeechModel READ awaitingSpeechModel NOTIFY changed)
    Q_PROPERTY(QString downloadOffer READ downloadOffer NOTIFY changed)
    Q_PROPERTY(QString legacyModelRemoval READ legacyModelRemovalText NOTIFY changed)
    Q_PROPERTY(bool microphoneSilent READ microphoneSilent NOTIFY changed)

public:
    using Phase = VoiceCapturePhase::Value;

    // Level values kept for the meter, the automatic stop and the preview rule.
    static constexpr int levelsKept = int(LevelHistory::capacity);
    static constexpr double automaticStopSeconds = 1'799.0;
    static constexpr double firstPreviewSeconds = 3.0;
    static constexpr double previewSpacingSeconds = 4.0;
    static constexpr qint64 previewWindowSeconds = 20;
    // From "Starting microphone…" to the first level report: a microphone
    // that sends nothing by then (a suspended or muted-at-source device, an
    // open the sound server holds) ends the start instead of leaving the
    // user waiting. Longer than a Bluetooth headset's switch of profile.
    static constexpr std::chrono::milliseconds firstAudioBound{5'000};
    // The same bound between two level reports of a running recording: past
    // it the microphone is said to have stopped sending audio.
    static constexpr std::chrono::milliseconds audioGapBound = firstAudioBound;

    // Reads the stored language and speech-model choice; starts no work.
    VoiceCaptureModel(VoiceContext& context, VoiceWork& siblings);
    ~VoiceCaptureModel() override;

    // ---- Published state ------------------------------------------------------
    Phase phase() const noexcept { return m_phase; }
    VoiceSessionMode mode() const noexcept { return m_mode; }
    void setMode(VoiceSessionMode mode);
    const QString& language() const noexcept { return m_language; }
    void setLanguage(const QString& language);
    const QString& status() const noexcept { return m_status; }
    double seconds() const noexcept { return m_seconds; }
    const LevelHistory& levels() const noexcept { return m_levels; }
    const QString& transcript() const noexcept { return m_transcript; }
    const QString& preview() const noexcept { return m_preview; }
    const std::vector<VoiceSession>& sessions() const noexcept { return m_sessions; }
    // The last start ended because Stop was pressed before the microphone
    // sent anything; true until the status changes.
    bool cancelledBeforeMicrophone() const;
    // A running recording whose microphone has sent nothing for
    // audioGapBound: its audio so far is kept, Stop and Save still saves it,
    // and the next report clears it.
    bool microphoneSilent() const noexcept { return m_microphoneSilent; }
    static QString microphoneSilentSentence();
    // The session being recorded, or the one chosen in the history.
    const std::optional<VoiceSession>& selected() const noexcept { return m_selected; }
    bool modelReady() const noexcept { return m_modelReady; }
    const QString& modelStatus() const noexcept { return m_modelStatus; }
    const SpeechModelState& modelState() const noexcept { return m_modelState; }
    const std::optional<double>& modelProgress() const noexcept { return m_modelProgress; }
    bool checkingModel() const noexcept { return m_checkingModel; }
    const LocalSpeechModel& speechModel() const noexcept { return m_speechModel; }
    const QHash<QString, LocalSpeechModelAvailability>& speechModelStates() const noexcept { return m_speechModelStates; }
    const std::optional<LocalSpeechModel>& downloadingModel() const noexcept { return m_downloadingModel; }
    qint64 downloadedBytes() const noexcept { return m_downloadedBytes; }
    int pendingTranscriptions() const noexcept { return m_pendingTranscriptions; }
    bool awaitingSpeechModel() const noexcept { return m_awaitingSpeechModel; }
    const std::optional<QString>& legacyModelRemoval() const noexcept { return m_legacyModelRemoval; }
    // The sentence of the last download that failed (not a cancelled one),
    // until the next download starts.
    const std::optional<QString>& downloadFailure() const noexcept { return m_downloadFailure; }
    // The settings views dismiss the sentence by setting it absent.
    void setLegacyModelRemoval(std::optional<QString> sentence);
    // Advances before every write of the waiting list.
    int pendingRevision() const noexcept { return m_pendingRevision; }

    // ---- Readings -------------------------------------------------------------
    // Preparing, capturing or transcribing.
    bool isRecordingBusy() const noexcept;
    // Any voice work: a local recording, local talk work, a cloud
    // conversation or a cloud recording.
    bool isBusy() const;
    QString timerText() const;
    // Whether start() would go past its first check.
    bool canStart() const;
    // What the record panel shows when nothing runs; start()'s refusal.
    QString availabilityMessage() const;
    LocalSpeechModelAvailability availability(const LocalSpeechModel& model) const;
    // The microphone permission of the input the recording uses: `denied`
    // also while the last attempt to open it (a Record or a check) failed.
    MicrophoneAccess microphoneAccess() const;
    // Whether an input device exists at all.
    bool microphoneFound() const;
    // The last Record or check could not open the input. Never a gate: each
    // Record and each check asks the device again.
    bool microphoneRefused() const noexcept { return m_microphoneRefused; }
    // Opens the input once and closes it (unless a recording holds it), so
    // that the permission read next is the device's answer of now.
    QCoro::Task<> checkMicrophone();
    QString downloadOffer() const;
    // The chosen model is installed but the transcription helper is not there.
    bool helperMissing() const;
    QString helperMissingSentence() const;
    const QList<LocalSpeechModel>& speechModelCatalog() const noexcept { return m_setup.catalog; }
    bool isDownloading() const noexcept { return m_downloadTask.has_value(); }
    // The waiting list as it is on disk now.
    QSet<QString> sessionsAwaitingModel() const;
    bool isAwaitingModel(const VoiceSession& session) const;
    // A session was deleted from the library: it waits for nothing any more.
    void forgetSession(const QString& id) {
        m_noSpeech.remove(id);
        removePendingSession(id);
    }
    // The last transcription of this recording found no speech (in this run,
    // or in an earlier one, as its folder's mark says).
    bool foundNoSpeech(const QString& id) const;
    // The mark a recording's folder keeps once its transcription found no speech.
    static QString noSpeechMark(const QString& folder);
    // The recording's folder: <library>/VoiceSessions/<id>. Throws
    // VoiceJournalError(missing) for an id that is not a lower-case UUID.
    QString directory(const VoiceSession& session) const;

    // ---- Recording --------------------------------------------------------------
    // Start and stop never throw; they publish their outcome.
    QCoro::Task<> start();
    QCoro::Task<> stop();
    // Finalises a saved recording that has no note yet; does nothing while
    // voice work runs or for a session that is not a local recording.
    QCoro::Task<> recover(VoiceSession session);
    // One utterance of a local conversation; throws VoiceCaptureError while a
    // recording runs or no model is ready, and the runtime's errors.
    QCoro::Task<QString> transcribeTalk(QString audioFile, QString language);

    // ---- Speech model -----------------------------------------------------------
    QCoro::Task<> checkModel();
    QCoro::Task<bool> speechRuntimeIsLoaded();
    // The speech runtime of the selected model, once the model store exists
    // (local talk warms it while a conversation listens).
    std::shared_ptr<LocalSpeechRuntime> speechRuntime() const noexcept { return m_runtime; }
    // Ignored while a download runs or the store cannot be made.
    void downloadModel(std::optional<LocalSpeechModel> model = std::nullopt);
    void cancelDownload();
    void repairSpeechModel(const LocalSpeechModel& model) { downloadModel(model); }
    QCoro::Task<> selectSpeechModel(LocalSpeechModel model);
    QCoro::Task<> removeSpeechModel(LocalSpeechModel model);

    // ---- History ----------------------------------------------------------------
    QCoro::Task<> refreshHistory();
    // Shows a stored recording; its transcript is read beside the window.
    QCoro::Task<> selectSession(VoiceSession session);
    QCoro::Task<> openSavedNote();

    // Forgets what the recording pages show for the previous account or
    // library, unless voice work runs.
    void clearWorkspacePresentation();

    // ---- For the views: the operations above, started without waiting -------------
    Q_INVOKABLE void startRecording() { (void)start(); }
    Q_INVOKABLE void stopRecording() { (void)stop(); }
    Q_INVOKABLE void checkSpeechModel() { (void)checkModel(); }
    Q_INVOKABLE void downloadSpeechModel() { downloadModel(); }
    Q_INVOKABLE void cancelSpeechModelDownload() { cancelDownload(); }
    Q_INVOKABLE void reloadHistory() { (void)refreshHistory(); }
    Q_INVOKABLE void openNote() { (void)openSavedNote(); }

Q_SIGNALS:
    // Sent just after any published reading changed.
    void changed();
    // Sent once for each note a recording run saved (not when a stored one
    // is shown).
    void recordingSaved();

private:
    using MainThreadWork = std::function<void(VoiceCaptureModel&)>;

    // Setters that announce the change.
    void setPhase(Phase phase);
    void setStatus(const QString& status);
    void setSeconds(double seconds);
    void setSelected(std::optional<VoiceSession> session);
    void setTranscript(const QString& text);
    void setPreview(const QString& text);
    void setAwaitingSpeechModel(bool value);
    void setModel(SpeechModelState state, bool ready, const QString& status);
    void setModelStatus(const QString& status);
    void announce() { Q_EMIT changed(); }

    QList<double> levelList() const { return m_levels.toList(); }
    double modelProgressValue() const noexcept { return m_modelProgress.value_or(0.0); }
    QString legacyModelRemovalText() const { return m_legacyModelRemoval.value_or(QString()); }
    QString bundleKey(const char* suffix) const;
    void storeDefault(const char* suffix, const QString& value) const;
    QString modelFolder() const;
    // Runs `work` on the main thread later, unless the model is gone by then.
    // Callable from any thread.
    std::function<void(MainThreadWork)> mainThreadPoster();

    // Recording (start, level reports, preview, stop and failures)
    QCoro::Task<> runStart(QUuid generation, std::chrono::steady_clock::time_point began);
    void receive(NativeVoiceCapture::Meter meter, QUuid generation);
    QCoro::Task<> markCapturing(VoiceSession session, QUuid generation);
    void startPreview(QUuid generation);
    QCoro::Task<> runPreview(QString folder, QUuid session, std::shared_ptr<LocalSpeechRuntime> runtime, QString language,
                             QUuid generation, std::stop_token stop);
    void stopAfterFailure(const QString& message, QUuid generation);
    QCoro::Task<> preserveAfterFailure(std::shared_ptr<NativeVoiceCapture> capture, std::optional<TaskHandle> preview,
                                       QString message, QUuid generation);
    QCoro::Task<> interrupted(QString message, bool markCapture);
    void noAudioWithinBound(QUuid generation);
    void noAudioSinceLastReport();
    void setMicrophoneSilent(bool silent);
    // False only when the recording's journal is known to hold no audio:
    // no folder, or a checkpoint of 0 bytes.
    QCoro::Task<bool> journalHoldsAudio(VoiceSession session);
    // Ends a recording that caught no audio in `phase` with `status`; its
    // session is stored as cancelled, so nothing is left to recover.
    QCoro::Task<> endWithoutAudio(Phase phase, QString status);
    void cancelPreview();

    // Finalising and waiting recordings
    QCoro::Task<> finalize(VoiceSession session);
    // recover() with its failure handed back (after it was shown).
    struct RecoveryOutcome {
        std::exception_ptr failure;
    };
    QCoro::Task<RecoveryOutcome> recoverReporting(VoiceSession session);
    void showSaved(const VoiceSession& session, const QString& transcript);
    // Read on the library writes' queue, after the changes asked for there.
    QCoro::Task<QString> storedTranscript(QString sessionID);
    QCoro::Task<> awaitModel(VoiceSession session);
    QStringList pendingSessionIDs() const;
    void writePendingSessionIDs(const QStringList& ids);
    void addPendingSession(const QString& id);
    void removePendingSession(const QString& id);
    void resumePendingTranscriptions();
    QCoro::Task<> runPendingPass();
    bool passMayContinue();

    // Speech model
    void prepareModels();
    QCoro::Task<> coalescedCheck();
    QCoro::Task<> performModelCheck(std::shared_ptr<LocalSpeechModels> models);
    void warmSpeechRuntime();
    QCoro::Task<> refreshModelStates();
    QCoro::Task<> removeLegacyModel();
    QCoro::Task<> runDownload(std::shared_ptr<LocalSpeechModels> models, LocalSpeechModel target, QUuid generation,
                              std::stop_token stop);
    void reportProgress(LocalSpeechDownloadProgress progress, QUuid generation);
    void finishDownload(const QUuid& generation);
    QCoro::Task<> useModel(LocalSpeechModel model);
    QString modelSentence(const LocalSpeechModelAvailability& availability) const;

    // Fixed at construction
    VoiceContext& m_context;
    VoiceWork& m_work;
    SpeechSetup m_setup;
    PendingTranscriptions m_pending;
    const DiagnosticLog m_log{DiagnosticCategory::capture};

    // Published
    Phase m_phase = Phase::ready;
    VoiceSessionMode m_mode = VoiceSessionMode::record;
    QString m_language = QStringLiteral("en");
    QString m_status = QStringLiteral("Ready to record");
    double m_seconds = 0;
    LevelHistory m_levels;
    QString m_transcript;
    QString m_preview;
    std::vector<VoiceSession> m_sessions;
    std::optional<VoiceSession> m_selected;
    bool m_modelReady = false;
    QString m_modelStatus = QStringLiteral("Checking local speech model…");
    SpeechModelState m_modelState;
    std::optional<double> m_modelProgress;
    bool m_checkingModel = false;
    LocalSpeechModel m_speechModel;
    QHash<QString, LocalSpeechModelAvailability> m_speechModelStates;
    std::optional<LocalSpeechModel> m_downloadingModel;
    qint64 m_downloadedBytes = 0;
    int m_pendingTranscriptions = 0;
    bool m_awaitingSpeechModel = false;
    std::optional<QString> m_legacyModelRemoval;
    std::optional<QString> m_downloadFailure;

    // Private
    std::shared_ptr<LocalSpeechModels> m_models;
    std::shared_ptr<LocalSpeechRuntime> m_runtime;
    std::shared_ptr<NativeVoiceCapture> m_capture;
    std::optional<TaskHandle> m_previewTask;
    std::optional<TaskHandle> m_warmTask;
    std::optional<TaskHandle> m_downloadTask;
    std::optional<TaskHandle> m_pendingTask;
    bool m_recheckModel = false;
    bool m_microphoneRefused = false;
    bool m_microphoneSilent = false;
    // Recordings whose transcription found no speech, until one is saved.
    QSet<QString> m_noSpeech;
    // Restarted by each level report of a running recording.
    QTimer* m_audioGap = nullptr;
    QUuid m_downloadGeneration = QUuid::createUuid();
    double m_previewBoundary = 0;
    bool m_stopRequested = false;
    // A model whose download ended during a recording; chosen once it ends.
    std::optional<LocalSpeechModel> m_deferredModel;
    QUuid m_operation = QUuid::createUuid();
    QUuid m_historyGeneration = QUuid::createUuid();
    int m_pendingRevision = 0;
    // The recording whose first level report is being stored as capturing.
    std::optional<QUuid> m_markingCapture;
    // The stored session's changes that are not awaited where they are
    // asked for (the capture's start, a failure's mark) run here in order;
    // a finish waits for them before it reads the session.
    SerialQueue m_writes{QStringLiteral("Record library writes")};
    // Cleared by the destructor, so that tasks still running end quietly.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "%02d:%02d" of whole minutes and remaining seconds.
QString elapsedTimerText(qint64 seconds);

} // namespace vellora
