/*
 * Turns an audio file into text by running a helper program in a job folder of its own.
 * transcribe() claims the runtime, measures and logs; transcribeExclusive() does the work in
 * order: check the language and the input, convert the audio, prove the model, run the helper,
 * read its transcript. Short file work runs on the runtime's queue and the conversion on Qt's
 * thread pool, so the caller's thread is not held up. The mutex guards the warm, busy and sweep
 * flags and the timeout, and is not held across a suspension.
 */
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"
#include "VelloraSpeechIntegration/LocalWhisperAudio.h"
#include "VelloraSpeechIntegration/LocalWhisperProcess.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/Utf8.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

using Kind = LocalSpeechError::Kind;

QString jobsFolder(const LocalSpeechModels& models) { return models.directory() + QStringLiteral("/.jobs"); }

// QDir treats an empty path as the current folder, so without this test a job that failed before
// its folder was made would delete the working directory.
void removeJob(const QString& job) {
    if (!job.isEmpty()) QDir(job).removeRecursively();
}

// Names inside a job folder. Kept out of the coroutines: GCC 12 mishandles
// string-literal temporaries in coroutine frames.
QString inputOf(const QString& job) { return job + QStringLiteral("/input.wav"); }
// transcriptOf() is this base plus ".txt". The helper is given the base and the result is read
// from the full name, so the two must stay in step.
QString outputBaseOf(const QString& job) { return job + QStringLiteral("/transcript"); }
QString transcriptOf(const QString& job) { return job + QStringLiteral("/transcript.txt"); }
QString warmupOutputOf(const QString& job) { return job + QStringLiteral("/none.txt"); }
QStringList warmupArguments() { return {QStringLiteral("--help")}; }

// Removes the job folder when the job ends, however it ends.
struct JobFolder {
    QString path;
    ~JobFolder() { removeJob(path); }
};

} // namespace

LocalSpeechRuntime::LocalSpeechRuntime(std::shared_ptr<LocalSpeechModels> models, std::optional<LocalWhisperHelper> helper)
    : m_models(std::move(models)), m_helperOverride(std::move(helper)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("speech-runtime"))) {}

LocalSpeechRuntime::~LocalSpeechRuntime() = default;

// Reports a flag, not a model held in memory: it is set by a finished prewarm() or once a
// transcription is about to start the helper.
bool LocalSpeechRuntime::isLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_warm;
}

bool LocalSpeechRuntime::isBusy() const {
    std::lock_guard lock(m_mutex);
    return m_busy;
}

bool LocalSpeechRuntime::cleanedJobs() const {
    std::lock_guard lock(m_mutex);
    return m_cleanedJobs;
}

// A running transcription has already copied its limit once it starts the helper, so a change then
// applies to the next one. The warm-up uses its own 30 seconds.
void LocalSpeechRuntime::setTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

const QSet<QString>& LocalSpeechRuntime::supportedLanguageCodes() {
    static const QSet<QString> set(LocalSpeechLanguages::codes().begin(), LocalSpeechLanguages::codes().end());
    return set;
}

// Reduces a language tag to its first part: " pt_BR " becomes "pt_br", then "pt-br", then "pt".
// "auto" is returned before the lookup, which does not know it. Empty text or only separators
// leave an empty base and are refused as invalidLanguage.
QString LocalSpeechRuntime::normalizedLanguage(const QString& language) {
    QString text = language.toLower();
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == QLatin1Char(' ') || text[begin] == QLatin1Char('\t'))) ++begin;
    while (end > begin && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t'))) --end;
    text = text.mid(begin, end - begin);
    if (text == LocalSpeechLanguages::automatic()) return text;
    text.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString base = pieces.isEmpty() ? QString() : pieces.first();
    if (!LocalSpeechLanguages::isSupported(base)) throw LocalSpeechError(Kind::invalidLanguage);
    return base;
}

// Unlike unload(), this works during a transcription too, and does not refuse.
void LocalSpeechRuntime::invalidate() {
    std::lock_guard lock(m_mutex);
    m_warm = false;
}

bool LocalSpeechRuntime::hasHelper() const {
    try {
        const LocalWhisperHelper found = helper();
        // An override was checked when it was made; it may be gone since.
        ::close(LocalWhisperHelper::openChecked(found.executable()));
        return true;
    } catch (const LocalSpeechError&) {
        return false;
    }
}

// An override wins; otherwise the helper is looked up again at each call, so a change on disk is
// noticed.
LocalWhisperHelper LocalSpeechRuntime::helper() const {
    if (m_helperOverride) return *m_helperOverride;
    return LocalWhisperHelper::bundled(BundleLocation::current(), QProcessEnvironment::systemEnvironment());
}

QString LocalSpeechRuntime::makeJob() {
    const QString jobs = jobsFolder(*m_models);
    SpeechFiles::directory(jobs, true);
    bool sweep = false;
    {
        // The flag is set before the sweep begins, so each runtime object sweeps once at most,
        // even if some entries cannot be removed.
        std::lock_guard lock(m_mutex);
        if (!m_cleanedJobs) {
            m_cleanedJobs = true;
            sweep = true;
        }
    }
    if (sweep) {
        // Folders left behind by a crash; an hour is far longer than any job.
        struct timespec clock {};
        ::clock_gettime(CLOCK_REALTIME, &clock);
        // Nanoseconds, to compare with file times at full precision: a clock of 10000 s gives a
        // cutoff of 6400 s, or 6400000000000 ns.
        const std::int64_t cutoff =
            (static_cast<std::int64_t>(clock.tv_sec) - 3600) * 1000000000LL + static_cast<std::int64_t>(clock.tv_nsec);
        const QStringList names = QDir(jobs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QString path = jobs + QLatin1Char('/') + name;
            struct stat st {};
            // Links are left alone, so the sweep cannot follow one out of the jobs folder. An
            // entry that vanished meanwhile is skipped.
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
            const std::int64_t modified =
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
            if (modified >= cutoff) continue; // only strictly older entries go
            if (S_ISDIR(st.st_mode))
                QDir(path).removeRecursively();
            else
                ::unlink(QFile::encodeName(path).constData());
        }
    }
    // A fresh UUID gives each job its own folder, so a warm-up and a transcription running
    // together do not touch each other's files.
    const QString job = jobs + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    SpeechFiles::directory(job, true);
    return job;
}

QCoro::Task<QString> LocalSpeechRuntime::transcribe(QString audioFile, QString language, std::stop_token stop) {
    {
        std::lock_guard lock(m_mutex);
        if (m_busy) {
            m_log.error("Transcription refused: the speech runtime is busy");
            throw LocalSpeechError(Kind::busy);
        }
        // Set under the same lock as the test above, so two callers cannot both get through.
        m_busy = true;
    }
    const auto began = std::chrono::steady_clock::now();
    // Declared only after the claim, so a refused caller never clears the flag of the running job.
    // The runtime must outlive the task, because the destructor uses it.
    struct Clear {
        LocalSpeechRuntime* runtime;
        ~Clear() {
            std::lock_guard lock(runtime->m_mutex);
            runtime->m_busy = false;
        }
    } clear{this};
    std::exception_ptr failure;
    try {
        QString text = co_await transcribeExclusive(audioFile, language, began, stop);
        // Characters as a reader counts them: grapheme clusters, not UTF-16 units.
        const qsizetype characters = utf8::graphemeCount(text);
        m_log.notice("Transcription finished: ms=", Public(DiagnosticLog::milliseconds(began)),
                     " characters=", Public(characters), " language=", Public(language));
        co_return text;
    } catch (const CancelledError&) {
        // A stop is the caller's wish, so it is logged as information and not as an error.
        m_log.info("Transcription cancelled after ", Public(DiagnosticLog::milliseconds(began)), " ms");
        throw CancelledError();
    } catch (const std::exception& error) {
        const bool describe = dynamic_cast<const LocalSpeechError*>(&error) != nullptr;
        m_log.error("Transcription failed after ", Public(DiagnosticLog::milliseconds(began)),
                    " ms: ", ErrorValue(error, describe));
        throw;
    }
}

QCoro::Task<QString> LocalSpeechRuntime::transcribeExclusive(QString audioFile, QString language,
                                                             std::chrono::steady_clock::time_point began, std::stop_token stop) {
    wait::throwIfStopped(stop);
    // Checked before any file is touched, so a bad language costs no job folder and no conversion.
    const QString normalized = normalizedLanguage(language);
    // Shared with the queued work that fills in the path. The folder is removed when the last
    // holder lets go, which covers early returns and exceptions.
    auto job = std::make_shared<JobFolder>();
    // Checks of the input and the job folder, on the runtime's queue.
    auto work0 = [this, audioFile, job] {
        std::int64_t size = 0;
        {
            SpeechFileHandle handle = SpeechFiles::openRead(audioFile);
            size = handle.size();
        }
        // Both 45 and 200000000 bytes are accepted; anything outside is refused before a job
        // folder is made.
        if (size < 45 || size > 200000000) throw LocalSpeechError(Kind::invalidAudio);
        job->path = makeJob();
    };
    co_await m_queue->run(std::move(work0));

    const QString input = inputOf(job->path);
    // The exception travels as a value because Qt's futures wrap types not derived from
    // QException. Rethrowing it after the await keeps the original type, which transcribe() needs
    // to tell a stop from a failure.
    auto work1 = [audioFile, input, stop]() -> std::pair<LocalWhisperAudio::Result, std::exception_ptr> {
        try {
            return {LocalWhisperAudio::convert(audioFile, input, [stop] { wait::throwIfStopped(stop); }), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    auto converted = co_await QtConcurrent::run(std::move(work1));
    if (converted.second) std::rethrow_exception(converted.second);
    wait::throwIfStopped(stop);
    const std::uint64_t convertMs = DiagnosticLog::milliseconds(began);
    const double seconds = converted.first.seconds;
    // Silence is a success with empty text. Returning here saves proving the model and starting
    // the helper.
    if (!converted.first.signal) {
        m_log.error("Transcription skipped: ", Public(seconds), " s of digital silence; the input delivered no signal");
        co_return QString();
    }

    // The warm state before this job, noted before the store is asked: a warm-up may finish meanwhile.
    const bool wasWarm = isLoaded();
    const LocalSpeechModel model = m_models->selectedModel();
    // Waits on the store's queue, so it can take as long as a full hash when the file has changed
    // since its last proof.
    const QString modelFile = co_await m_models->verifiedFile(model, stop);
    const LocalWhisperHelper executable = helper();
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(m_mutex);
        // Marked before the helper runs, so a failed run still leaves the runtime warm. The
        // timeout is copied under the same lock.
        m_warm = true;
        timeout = m_timeout;
    }
    const QString modelName = SpeechFiles::lastComponent(modelFile);
    m_log.info("Transcription input: seconds=", Public(seconds), " convertMs=", Public(convertMs), " warm=", Public(wasWarm),
               " model=", Public(modelName));
    const QString transcript = transcriptOf(job->path);
    const QStringList readOnly{modelFile, input};
    LocalWhisperProcess process;
    const QStringList arguments = LocalWhisperHelper::arguments(modelFile, input, outputBaseOf(job->path), normalized, 4);
    const QString jobPath = job->path;
    co_await process.run(executable, arguments, jobPath, timeout, transcript, readOnly, stop);
    wait::throwIfStopped(stop);
    // The job is still held at this point, so its folder exists until the text has been read.
    auto work2 = [transcript] { return LocalWhisperProcess::readTranscript(transcript); };
    co_return co_await m_queue->run(std::move(work2));
}

// Proves the selected model even when already warm; only the helper's trial run is skipped then. A
// model that cannot be proven or a helper that cannot be found still ends in an exception, while a
// failed trial run does not.
QCoro::Task<> LocalSpeechRuntime::prewarm(std::stop_token stop) {
    const auto began = std::chrono::steady_clock::now();
    const std::optional<LocalSpeechModel> selected = m_models->selectedModel();
    co_await m_models->verifiedModelFile(selected, stop);
    const LocalWhisperHelper executable = helper();
    if (!isLoaded()) {
        auto job = std::make_shared<JobFolder>();
        auto work3 = [this] { return makeJob(); };
        job->path = co_await m_queue->run(std::move(work3));
        try {
            LocalWhisperProcess process;
            const QStringList arguments = warmupArguments();
            const QString jobPath = job->path;
            const QString output = warmupOutputOf(jobPath);
            const QStringList noFiles;
            co_await process.run(executable, arguments, jobPath, std::chrono::seconds(30), output, noFiles, stop);
        } catch (...) {
            // The warm-up only brings the helper and the sandbox into memory; its outcome does not matter.
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_warm = true;
    }
    m_log.notice("Speech model loaded in ", Public(DiagnosticLog::milliseconds(began)), " ms");
}

// Clears only the flag, so the next prewarm() does its trial run again. During a transcription it
// refuses with busy, which the caller receives on awaiting the task.
QCoro::Task<> LocalSpeechRuntime::unload() {
    std::lock_guard lock(m_mutex);
    if (m_busy) throw LocalSpeechError(Kind::busy);
    m_warm = false;
    co_return;
}

} // namespace vellora
