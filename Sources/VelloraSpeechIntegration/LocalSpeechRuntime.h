#pragma once

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSpeechIntegration/LocalSpeechModels.h"
#include "VelloraSpeechIntegration/LocalWhisperHelper.h"
#include "VelloraSupport/SerialQueue.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace vellora {

// Turns one recording into text on this machine: converts it to 16 kHz mono
// in a job folder under <models>/.jobs, skips digital silence, proves the
// selected model through the store, runs the sandboxed helper and reads its
// text; the job folder is removed on every way out. One transcription at a
// time: a second one is refused with `busy`, not queued. File work runs on
// the runtime's own queue, conversion and the helper wait on worker threads;
// results resume on the caller's thread. Failures are LocalSpeechError, a
// stop is CancelledError (the helper's process group is killed).
class LocalSpeechRuntime {
public:
    // `helper` absent: the helper of the running installation is resolved per job.
    explicit LocalSpeechRuntime(std::shared_ptr<LocalSpeechModels> models,
                                std::optional<LocalWhisperHelper> helper = std::nullopt);
    ~LocalSpeechRuntime();

    bool isLoaded() const;
    bool isBusy() const;
    // Whether the helper a transcription would run is there and passes its
    // checks now (a file check, no process).
    bool hasHelper() const;
    bool cleanedJobs() const;

    static const QSet<QString>& supportedLanguageCodes();
    // "auto", or the supported base code ("en_GB" → "en"); throws invalidLanguage.
    static QString normalizedLanguage(const QString& language);

    void invalidate();
    QCoro::Task<QString> transcribe(QString audioFile, QString language, std::stop_token stop = {});
    QCoro::Task<> prewarm(std::stop_token stop = {});
    QCoro::Task<> unload();

    // The limit of one helper run (900 s).
    void setTimeout(std::chrono::milliseconds timeout);

private:
    QCoro::Task<QString> transcribeExclusive(QString audioFile, QString language, std::chrono::steady_clock::time_point began,
                                             std::stop_token stop);
    LocalWhisperHelper helper() const;
    QString makeJob();

    std::shared_ptr<LocalSpeechModels> m_models;
    std::optional<LocalWhisperHelper> m_helperOverride;
    mutable std::mutex m_mutex; // guards the flags
    bool m_warm = false;
    bool m_busy = false;
    bool m_cleanedJobs = false;
    std::chrono::milliseconds m_timeout{900'000};
    const DiagnosticLog m_log{DiagnosticCategory::speech};
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace vellora
