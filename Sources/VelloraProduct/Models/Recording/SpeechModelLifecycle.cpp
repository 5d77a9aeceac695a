// The recording model's speech-model store and runtime: the check of the
// chosen model, the runtime's warm-up, the retired model's removal, and the
// download, choice and removal of models.
#include "VelloraProduct/Models/Recording/ProductAuthored.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VLBytes.h"
#include "VelloraSpeechIntegration/LocalSpeechModels.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"

namespace vellora {

using namespace std::chrono;

namespace {

// Decides in runDownload whether an ended download is shown as paused or as failed.
bool isCancellation(const std::exception& error) { return dynamic_cast<const CancelledError*>(&error) != nullptr; }

} // namespace

// ---- Store and runtime -------------------------------------------------------------------

void VoiceCaptureModel::prepareModels() {
    // A failed construction leaves m_models null, so the next call tries again; once it has
    // succeeded, later calls return here.
    if (m_models) return;
    try {
        m_models = std::make_shared<LocalSpeechModels>(modelFolder(), m_setup.transport, m_setup.catalog);
    } catch (const std::exception& error) {
        const QString sentence = sentenceOf(error);
        setModel(SpeechModelState::problem(sentence), false, sentence);
        return;
    }
    m_runtime = std::make_shared<LocalSpeechRuntime>(m_models, m_setup.helper);
}

QCoro::Task<> VoiceCaptureModel::checkModel() { co_await coalescedCheck(); }

// Runs at most one check at a time. A call made during a check only sets m_recheckModel and
// returns without waiting for the result. Three such calls during one pass cause one further pass,
// not three.
QCoro::Task<> VoiceCaptureModel::coalescedCheck() {
    prepareModels();
    if (!m_models) co_return;
    if (m_checkingModel) {
        m_recheckModel = true;
        co_return;
    }
    // The flag is held by its own shared pointer, so it can still be read after an await during
    // which the model was destroyed. Once it reads false, no member may be touched.
    const auto alive = m_alive;
    m_checkingModel = true;
    announce();
    do {
        // Cleared before the pass, not after it, so that a request arriving while the pass is
        // suspended survives until the loop condition reads it.
        m_recheckModel = false;
        co_await performModelCheck(m_models);
        if (!*alive) co_return;
    } while (m_recheckModel);
    m_checkingModel = false;
    announce();
}

QString VoiceCaptureModel::modelSentence(const LocalSpeechModelAvailability& availability) const {
    const QString& name = m_speechModel.name;
    switch (availability.state) {
    case LocalSpeechModelAvailability::State::notInstalled:
        return downloadOffer();
    case LocalSpeechModelAvailability::State::partial: {
        // The floor of 1 keeps the division valid for a model whose size is given as zero.
        const double total = static_cast<double>(std::max<std::int64_t>(m_speechModel.bytes, 1));
        // The cast truncates: 299 of 600 bytes is 49.8 percent and reads as 49, so an unfinished
        // download does not round up to 100.
        const auto percent = static_cast<qint64>(static_cast<double>(availability.partialBytes) / total * 100.0);
        return QStringLiteral("The ") + name + QStringLiteral(" model download stopped at ") + QString::number(percent)
               + QStringLiteral("%. Download resumes where it stopped.");
    }
    case LocalSpeechModelAvailability::State::invalid:
        return QStringLiteral("The ") + name
               + QStringLiteral(" model is incomplete or damaged. Repair downloads a verified copy; your recordings are kept.");
    case LocalSpeechModelAvailability::State::ready:
        return name + QStringLiteral(" model ready · Transcribes on this computer, offline");
    }
    return {};
}

QString VoiceCaptureModel::helperMissingSentence() const {
    return QStringLiteral("The ") + m_speechModel.name
           + QStringLiteral(" model is installed, but the transcription helper is missing. Place whisper-cli at "
                            "libexec/vellora/whisper-cli beside Vellora's bin folder; recordings wait and become notes "
                            "once it is there.");
}

// Recognises the condition by rebuilding the sentence for the current model and comparing it with
// the status shown. performModelCheck must therefore set exactly the text of
// helperMissingSentence, and any other status text makes this false.
bool VoiceCaptureModel::helperMissing() const {
    return !m_modelReady && m_modelState.kind == SpeechModelState::Kind::problem && m_modelStatus == helperMissingSentence();
}

QString VoiceCaptureModel::downloadOffer() const {
    return QStringLiteral("Download the ") + m_speechModel.name + QStringLiteral(" model, ") + VLBytes::size(m_speechModel.bytes)
           + QStringLiteral(", to transcribe on this computer.");
}

// One pass of the check: reads the availability of each catalog model, derives the chosen model's
// state and sentence, then warms the runtime and either resumes or counts the waiting recordings.
// coalescedCheck is its caller and keeps passes from overlapping.
QCoro::Task<> VoiceCaptureModel::performModelCheck(std::shared_ptr<LocalSpeechModels> models) {
    const auto alive = m_alive;
    const auto began = steady_clock::now();
    QHash<QString, LocalSpeechModelAvailability> states;
    std::optional<QString> failure;
    try {
        models->select(m_speechModel);
        // A copy: the model may be gone when a reading comes back.
        const QList<LocalSpeechModel> catalog = m_setup.catalog;
        for (const LocalSpeechModel& model : catalog) {
            const LocalSpeechModelAvailability availability = co_await models->availability(model);
            if (!*alive) co_return;
            // Collected locally and published after the loop, so a check that fails halfway leaves
            // the earlier states in place.
            states.insert(model.id, availability);
        }
    } catch (const std::exception& error) {
        if (*alive) {
            m_log.error("Speech model check failed: ", ErrorValue(error, isProductAuthored(error)));
            failure = sentenceOf(error);
        }
    }
    if (!*alive) co_return;
    if (failure) {
        setModel(SpeechModelState::problem(*failure), false, *failure);
        co_return;
    }
    m_speechModelStates = states;
    announce();
    // While the chosen model is itself being downloaded, its downloading state stays; the partial
    // file would otherwise turn it back into "not installed". A download of another model does not
    // prevent the update.
    if (!(m_downloadTask && m_downloadingModel == m_speechModel)) {
        // A chosen model that the catalog does not list has no entry and is treated as not
        // installed.
        const LocalSpeechModelAvailability entry = states.value(m_speechModel.id, LocalSpeechModelAvailability::notInstalled());
        const QString sentence = modelSentence(entry);
        switch (entry.state) {
        case LocalSpeechModelAvailability::State::notInstalled:
        case LocalSpeechModelAvailability::State::partial:
            setModel(SpeechModelState::of(SpeechModelState::Kind::notInstalled), false, sentence);
            break;
        case LocalSpeechModelAvailability::State::invalid:
            setModel(SpeechModelState::problem(sentence), false, sentence);
            break;
        case LocalSpeechModelAvailability::State::ready:
            // An installed model transcribes nothing without the helper: the
            // recordings wait for it as they would for the model.
            if (m_runtime && !m_runtime->hasHelper()) {
                const QString missing = helperMissingSentence();
                m_log.error("Speech model check: the transcription helper is missing");
                setModel(SpeechModelState::problem(missing), false, missing);
                break;
            }
            setModel(SpeechModelState::of(SpeechModelState::Kind::ready), true, sentence);
            break;
        }
    }
    m_log.info("Speech model check: model=", Public(m_speechModel.id), " ready=", Public(m_modelReady),
               " ms=", Public(DiagnosticLog::milliseconds(began)));
    // Comes after the state is settled, because warmSpeechRuntime does nothing unless m_modelReady
    // is set.
    warmSpeechRuntime();
    if (m_modelReady) {
        // The previous model is removed only when the chosen one is ready, so a failed or
        // unfinished download does not cost the user the old files.
        co_await removeLegacyModel();
        if (!*alive) co_return;
        resumePendingTranscriptions();
    } else {
        // Nothing can be transcribed yet, so the waiting recordings are only counted.
        m_pendingTranscriptions = static_cast<int>(pendingSessionIDs().size());
        announce();
    }
}

// Starts one warm-up in the background; a set m_warmTask means one is already under way. A failure
// is only logged and leaves the model's state as it is.
void VoiceCaptureModel::warmSpeechRuntime() {
    if (!m_modelReady || m_warmTask || !m_runtime) return;
    // The task may outlive the model, so it owns copies of the runtime and the log and holds only
    // a weak reference to the alive flag.
    m_warmTask = TaskHandle::start(
        [runtime = m_runtime, log = m_log, alive = std::weak_ptr<bool>(m_alive), self = this](std::stop_token) -> QCoro::Task<> {
            const auto began = steady_clock::now();
            try {
                co_await runtime->prewarm();
                log.info("Speech model warm: ms=", Public(DiagnosticLog::milliseconds(began)));
            } catch (const std::exception& error) {
                log.error("Speech model warm-up failed: ", ErrorValue(error, isProductAuthored(error)));
            }
            // The raw self pointer is used only after the flag confirms that the model exists.
            // Clearing the handle lets a later check start another warm-up.
            if (const auto flag = alive.lock(); flag && *flag) self->m_warmTask.reset();
        });
}

QCoro::Task<bool> VoiceCaptureModel::speechRuntimeIsLoaded() { co_return m_runtime && m_runtime->isLoaded(); }

// Updates the per-model states one at a time as they arrive. Unlike performModelCheck it leaves
// the chosen model's state and sentence alone, so the message runDownload has just set about a
// pause or failure stays visible.
QCoro::Task<> VoiceCaptureModel::refreshModelStates() {
    if (!m_models) co_return;
    const auto alive = m_alive;
    const std::shared_ptr<LocalSpeechModels> models = m_models;
    for (const LocalSpeechModel& model : m_setup.catalog) {
        LocalSpeechModelAvailability value = LocalSpeechModelAvailability::notInstalled();
        try {
            // If this throws, value keeps its initial "not installed" and the loop goes on with
            // the next model.
            value = co_await models->availability(model);
        } catch (const std::exception&) {}
        if (!*alive) co_return;
        m_speechModelStates.insert(model.id, value);
        announce();
    }
}

QCoro::Task<> VoiceCaptureModel::removeLegacyModel() {
    if (!m_modelReady || !m_models) co_return;
    const auto alive = m_alive;
    const std::shared_ptr<LocalSpeechModels> models = m_models;
    std::int64_t removed = 0;
    try {
        // With no old files there is nothing to report, so the removal notice is not set.
        if (co_await models->legacyBytes() <= 0) co_return;
        removed = co_await models->removeLegacyModels();
    } catch (const std::exception& error) {
        m_log.error("Previous speech model removal failed: ", ErrorValue(error, isProductAuthored(error)));
        co_return;
    }
    if (!*alive) co_return;
    setLegacyModelRemoval(QStringLiteral("The previous speech model (Whisper Small, ") + VLBytes::size(removed)
                          + QStringLiteral(") was removed. The ") + m_speechModel.name + QStringLiteral(" model replaces it."));
    m_log.notice("Previous speech model removed: bytes=", Public(removed));
}

// ---- Download, choice and removal ------------------------------------------------------------

void VoiceCaptureModel::downloadModel(std::optional<LocalSpeechModel> model) {
    prepareModels();
    const LocalSpeechModel target = model.value_or(m_speechModel);
    // One download runs at a time: a request made during another is dropped, not queued. A store
    // that could not be created ends the request too.
    if (m_downloadTask || !m_models) return;
    m_downloadingModel = target;
    m_downloadFailure.reset();
    m_downloadedBytes = 0;
    m_modelProgress = 0.0;
    announce();
    // Downloading a model other than the chosen one leaves the chosen model's state alone, so a
    // ready model remains usable meanwhile.
    if (target == m_speechModel)
        setModel(SpeechModelState::of(SpeechModelState::Kind::downloading), false,
                 QStringLiteral("Downloading the ") + target.name + QStringLiteral(" model…"));
    // Identifies this download. Progress reports carry a copy, and reportProgress ignores those
    // whose copy no longer matches.
    m_downloadGeneration = QUuid::createUuid();
    const QUuid generation = m_downloadGeneration;
    m_log.notice("Speech model download requested: model=", Public(target.id), " bytes=", Public(target.bytes));
    m_downloadTask = TaskHandle::start([this, models = m_models, target, generation](std::stop_token stop) -> QCoro::Task<> {
        co_await runDownload(models, target, generation, stop);
    });
    announce();
}

QCoro::Task<> VoiceCaptureModel::runDownload(std::shared_ptr<LocalSpeechModels> models, LocalSpeechModel target, QUuid generation,
                                             std::stop_token stop) {
    const auto alive = m_alive;
    const auto began = steady_clock::now();
    auto post = mainThreadPoster();
    std::optional<QString> failure;
    bool cancelled = false;
    // A named callback, not a temporary of the co_await expression (see runStart).
    LocalSpeechProgressCallback progress = [post, generation](LocalSpeechDownloadProgress report) {
        // The report goes through the poster instead of touching the model here, so the callback
        // itself needs no reference to a model that may be gone.
        post([report, generation](VoiceCaptureModel& self) { self.reportProgress(report, generation); });
    };
    try {
        co_await models->download(target, progress, stop);
    } catch (const std::exception& error) {
        if (*alive) {
            m_log.error("Speech model download ended: model=", Public(target.id), " ",
                        ErrorValue(error, isProductAuthored(error)));
            // Settled inside the handler because the error's type is lost afterwards; only its
            // sentence is kept.
            cancelled = isCancellation(error);
            failure = sentenceOf(error);
        }
    }
    if (!*alive) co_return;
    if (!failure) {
        m_log.notice("Speech model installed: model=", Public(target.id), " ms=", Public(DiagnosticLog::milliseconds(began)));
        // Must come before useModel: with m_downloadTask still set for the newly chosen model,
        // performModelCheck would skip the state update and leave it at downloading.
        finishDownload(generation);
        // A model that arrives during a recording is chosen once it ends, so
        // that the recording's own transcription keeps the runtime it started with.
        if (isRecordingBusy()) {
            m_deferredModel = target;
            co_return;
        }
        co_await useModel(target);
        co_return;
    }
    finishDownload(generation);
    // A cancelled download is no failure, so m_downloadFailure stays empty for it.
    if (!cancelled) m_downloadFailure = *failure;
    if (cancelled) {
        if (target == m_speechModel)
            setModel(SpeechModelState::of(SpeechModelState::Kind::downloadCancelled), false,
                     QStringLiteral("Download paused. It resumes where it stopped; your recordings and notes were kept."));
    } else if (target == m_speechModel) {
        setModel(SpeechModelState::problem(*failure), false, *failure);
    } else {
        // The failed model is not the chosen one, so only the status text changes and the chosen
        // model's state is kept.
        setModelStatus(*failure);
    }
    // An ended download may have left a partial file, so the states are read again.
    co_await refreshModelStates();
}

void VoiceCaptureModel::reportProgress(LocalSpeechDownloadProgress progress, QUuid generation) {
    // Drops reports that were still queued when their download finished or was replaced.
    if (m_downloadGeneration != generation || !m_downloadTask) return;
    // Progress never moves backwards within a download: a report of 0.40 after one of 0.45 leaves
    // 0.45.
    m_modelProgress = std::max(m_modelProgress.value_or(0.0), progress.fraction());
    m_downloadedBytes = std::max<qint64>(m_downloadedBytes, progress.downloadedBytes);
    announce();
}

void VoiceCaptureModel::finishDownload(const QUuid& generation) {
    if (m_downloadGeneration != generation) return;
    // A new identifier that no download carries makes reports still on their way fail the
    // comparison in reportProgress.
    m_downloadGeneration = QUuid::createUuid();
    m_modelProgress.reset();
    // Called by the download task itself, which reads its stop token no more.
    m_downloadTask.reset();
    m_downloadingModel.reset();
    m_downloadedBytes = 0;
    announce();
}

void VoiceCaptureModel::cancelDownload() {
    // Only requests the stop. The handle and the progress values stay until the download returns
    // or throws and runDownload calls finishDownload, so no new download can start before then.
    if (m_downloadTask) m_downloadTask->cancel();
}

// Switches at once to a model already known to be ready; otherwise it starts the download, and
// runDownload makes the choice when that succeeds. During a recording the request is ignored.
QCoro::Task<> VoiceCaptureModel::selectSpeechModel(LocalSpeechModel model) {
    if (model == m_speechModel || isRecordingBusy()) co_return;
    if (availability(model).state == LocalSpeechModelAvailability::State::ready) {
        co_await useModel(model);
        co_return;
    }
    downloadModel(model);
}

// Makes a model the chosen one. The assignment precedes the check because performModelCheck
// selects m_speechModel, and the warm-up handle is dropped first because warmSpeechRuntime would
// otherwise refuse to warm the new model.
QCoro::Task<> VoiceCaptureModel::useModel(LocalSpeechModel model) {
    const auto alive = m_alive;
    m_speechModel = model;
    announce();
    storeDefault(".speechModel", model.id);
    if (m_runtime) m_runtime->invalidate();
    // Forgotten, not stopped: the warm-up ignores its token and ends by itself.
    m_warmTask.reset();
    // If a check is already running, this returns at once and that check makes another pass with
    // the new model.
    co_await coalescedCheck();
    (void)alive;
}

QCoro::Task<> VoiceCaptureModel::removeSpeechModel(LocalSpeechModel model) {
    // Refused during a recording, which may need the model, and during any download.
    if (isRecordingBusy() || m_downloadTask || !m_models) co_return;
    const auto alive = m_alive;
    const std::shared_ptr<LocalSpeechModels> models = m_models;
    std::optional<QString> failure;
    try {
        co_await models->remove(model);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!*alive) co_return;
    if (failure) {
        setModelStatus(*failure);
    } else {
        // Done after the files are gone, and for any removed model, not just the chosen one.
        if (m_runtime) m_runtime->invalidate();
        m_log.notice("Speech model removed: model=", Public(model.id));
        if (model == m_speechModel) {
            // Falls back to the first other model in catalog order that is ready. With A absent, B
            // removed and C ready, C is chosen; useModel runs its own check, hence the return.
            for (const LocalSpeechModel& other : m_setup.catalog) {
                if (other == model) continue;
                if (availability(other).state == LocalSpeechModelAvailability::State::ready) {
                    co_await useModel(other);
                    co_return;
                }
            }
        }
    }
    // Reached after a failed removal, after removing a model that was not chosen, or when no other
    // model is ready; the check then reads the states afresh.
    co_await coalescedCheck();
}

} // namespace vellora
