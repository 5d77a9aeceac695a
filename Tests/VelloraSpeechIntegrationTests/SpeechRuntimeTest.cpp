#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/UnifiedLog.h"
#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"
#include "VelloraSpeechIntegration/LocalWhisperProcess.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellora;
using namespace vellora::test;
using Kind = LocalSpeechError::Kind;

namespace {

constexpr const char* noSandbox = "bubblewrap cannot create namespaces here";

// Keeps the speech lines of every level and drops other categories. A mutex guards the list, since
// lines can be written while a test reads them.
class RecordingSink : public UnifiedLogSink {
public:
    bool isEnabled(DiagnosticLevel) const override { return true; }
    void write(DiagnosticCategory category, DiagnosticLevel, const QString& text) override {
        if (category != DiagnosticCategory::speech) return;
        std::lock_guard lock(mutex);
        lines.append(text);
    }
    // Returns a copy, so callers can search it without holding the lock. has relies on this and
    // must not lock the mutex itself, as it is not recursive.
    QStringList snapshot() const {
        std::lock_guard lock(mutex);
        return lines;
    }
    bool has(const QString& prefix) const {
        for (const QString& line : snapshot()) {
            if (line.startsWith(prefix)) return true;
        }
        return false;
    }

private:
    mutable std::mutex mutex;
    QStringList lines;
};

// A model store with one installed fabricated model whose directive steers
// the stand-in helper, and a runtime that runs the stand-in.
class SpeechRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<RecordingSink>();
        DiagnosticLog::setUnifiedLogSink(sink);
    }
    void TearDown() override { DiagnosticLog::setUnifiedLogSink(nullptr); }

    // Each call replaces model, store and runtime, so one test can go through several helper
    // behaviours; the log lines recorded so far stay. With installFile false the catalog lists the
    // model but its file is absent.
    void install(const std::string& directive, bool installFile = true) {
        const std::string bytes = modelBytes(8192, directive);
        model = modelFor(bytes);
        // No transport is given, because these tests write the model file themselves and do not
        // download.
        models = std::make_shared<LocalSpeechModels>(folder.file(QStringLiteral("Models/Speech")), nullptr,
                                                     QList<LocalSpeechModel>{model});
        if (installFile) {
            writeBytes(models->fileURL(model), bytes);
            ::chmod(QFile::encodeName(models->fileURL(model)).constData(), 0600);
        }
        runtime = std::make_unique<LocalSpeechRuntime>(models,
                                                       LocalWhisperHelper(binaryPath(QStringLiteral("tools/fake-whisper-cli"))));
    }

    // By default one second of a tone: 48000 frames at 48 kHz in one channel. Every call rewrites
    // the same file.
    QString recording(std::function<double(std::int64_t, int)> sample = [](std::int64_t f, int) { return tone(f, 48000); }) {
        const QString path = folder.file(QStringLiteral("recording.wav"));
        writeWav(path, 48000, 1, 48000, sample);
        return path;
    }

    QString jobs() const { return models->directory() + QStringLiteral("/.jobs"); }
    // A jobs folder that does not exist also gives an empty list, so an empty result means no job
    // is left, whether or not one was created.
    QStringList jobFolders() const { return QDir(jobs()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    TempFolder folder;
    std::shared_ptr<RecordingSink> sink;
    LocalSpeechModel model;
    std::shared_ptr<LocalSpeechModels> models;
    std::unique_ptr<LocalSpeechRuntime> runtime;
};

} // namespace

TEST_F(SpeechRuntime, TranscribesInTheSandboxAndRemovesTheJob) {
    if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING(noSandbox);
    install("");
    EXPECT_FALSE(runtime->isLoaded());
    const QString text = runTask(runtime->transcribe(recording(), QStringLiteral("en_GB")));
    // The helper receives the bare language "en" from "en_GB", while the log line checked below
    // keeps the full form. The peak value is left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Heard 1.0 seconds in en peak "))) << text.toStdString();
    EXPECT_TRUE(runtime->isLoaded());
    EXPECT_FALSE(runtime->isBusy());
    EXPECT_TRUE(runtime->cleanedJobs());
    EXPECT_TRUE(jobFolders().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return sink->has(QStringLiteral("Transcription finished: ms=")); }));
    EXPECT_TRUE(sink->has(QStringLiteral("Transcription input: seconds=1.000 convertMs=")));
    const QStringList lines = sink->snapshot();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        // The text is plain ASCII here, so its UTF-16 length equals the number of characters; the
        // second half of the test covers text where they differ.
        return l.contains(QStringLiteral(" characters=%1 language=en_GB").arg(text.size()));
    }));

    // Characters are counted as a reader sees them: e + combining acute, t, é, and a
    // microphone outside the basic plane are four, not six UTF-16 units.
    install("say=e\xcc\x81t\xc3\xa9\xf0\x9f\x8e\x99");
    // The combining accent comes back as its own code point: the text is passed on without being
    // normalised.
    EXPECT_EQ(runTask(runtime->transcribe(recording(), QStringLiteral("fr"))), QStringLiteral("e\u0301t\u00e9\U0001F399"));
    // The first job's line is already there: wait for the second job's own.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList lines = sink->snapshot();
        return std::any_of(lines.begin(), lines.end(),
                           [](const QString& l) { return l.contains(QStringLiteral(" characters=4 language=fr")); });
    }));
}

TEST_F(SpeechRuntime, DigitalSilenceSkipsTheHelper) {
    install("mode=exit:3"); // would fail if it ran
    // Every sample is zero, so the result is empty text and not an error. As the helper is not
    // started, this test needs no sandbox and the runtime stays unloaded.
    EXPECT_EQ(runTask(runtime->transcribe(recording([](std::int64_t, int) { return 0.0; }), QStringLiteral("auto"))), QString());
    EXPECT_TRUE(jobFolders().isEmpty());
    EXPECT_FALSE(runtime->isLoaded());
    ASSERT_TRUE(waitUntil([&] { return sink->has(QStringLiteral("Transcription finished: ms=")); }));
    EXPECT_TRUE(sink->has(QStringLiteral("Transcription skipped: 1.000 s of digital silence; the input delivered no signal")));
    const QStringList lines = sink->snapshot();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QStringLiteral("characters=0")); }));
}

TEST_F(SpeechRuntime, OneJobAtATime) {
    if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING(noSandbox);
    install("mode=hang");
    std::stop_source stop;
    bool cancelled = false;
    const QString audio = recording();
    const QString language = QStringLiteral("en");
    const std::stop_token token = stop.get_token();
    auto first = [&]() -> QCoro::Task<> {
        try {
            co_await runtime->transcribe(audio, language, token);
        } catch (const CancelledError&) {
            cancelled = true;
        }
    }();
    // A QCoro task runs at once up to its first suspension, so the runtime must already be busy
    // here, before the event loop has turned.
    ASSERT_TRUE(runtime->isBusy());
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(recording(), QStringLiteral("en"))); }).kind(), Kind::busy);
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->unload()); }).kind(), Kind::busy);
    // The refused calls must not clear the busy state that belongs to the running job.
    EXPECT_TRUE(runtime->isBusy());
    // Waiting for this makes the stop hit a running helper and not the conversion before it.
    ASSERT_TRUE(waitUntil([&] { return runtime->isLoaded(); })); // the helper has started
    EXPECT_EQ(jobFolders().size(), 1);
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_FALSE(runtime->isBusy());
    // By the time the caller sees the cancellation, the job's folder is gone and the runtime
    // accepts work again.
    EXPECT_TRUE(jobFolders().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return sink->has(QStringLiteral("Transcription cancelled after ")); }));
    EXPECT_TRUE(sink->has(QStringLiteral("Transcription refused: the speech runtime is busy")));
    runTask(runtime->unload());
    EXPECT_FALSE(runtime->isLoaded());
}

TEST_F(SpeechRuntime, AStopDuringConversionEndsTheJob) {
    install("");
    // Twenty minutes at 48 kHz: long enough to be stopped while it converts.
    const QString path = folder.file(QStringLiteral("long.wav"));
    // 48000 times 1200 is 57,600,000 frames. Since they are silent, a conversion that ran to its
    // end would return empty text without a helper, and cancelled would stay false.
    writeSilentWav(path, 48000, 48000u * 1200u);
    std::stop_source stop;
    bool cancelled = false;
    const QString language = QStringLiteral("en");
    const std::stop_token token = stop.get_token();
    auto job = [&]() -> QCoro::Task<> {
        try {
            co_await runtime->transcribe(path, language, token);
        } catch (const CancelledError&) {
            cancelled = true;
        }
    }();
    // The job's folder is the sign that work has begun, so the stop does not come before the job.
    ASSERT_TRUE(waitUntil([&] { return jobFolders().size() == 1; }));
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_TRUE(jobFolders().isEmpty());
    EXPECT_FALSE(runtime->isBusy());
    EXPECT_FALSE(runtime->isLoaded());
    EXPECT_TRUE(waitUntil([&] { return sink->has(QStringLiteral("Transcription cancelled after ")); }));
}

TEST_F(SpeechRuntime, ReportsHelperAndModelFailuresAndCleansUp) {
    if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING(noSandbox);
    install("mode=exit:3");
    // The helper's exit code is carried in the error, so the 3 from the directive has to come
    // back.
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(recording(), QStringLiteral("en"))); }),
              LocalSpeechError::helperFailed(3));
    EXPECT_TRUE(jobFolders().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return sink->has(QStringLiteral("Transcription failed after ")); }));

    install("mode=empty");
    // A helper that succeeds without any text is not a failure.
    EXPECT_EQ(runTask(runtime->transcribe(recording(), QStringLiteral("en"))), QString());

    install("", false);
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(recording(), QStringLiteral("en"))); }).kind(),
              Kind::modelNotInstalled);
    EXPECT_TRUE(jobFolders().isEmpty());

    install("mode=hang");
    // Set after install, because install creates a new runtime and the setting would be lost with
    // the old one. The helper hangs, so the 300 ms limit is what ends the job.
    runtime->setTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(recording(), QStringLiteral("en"))); }).kind(), Kind::timeout);
    EXPECT_TRUE(jobFolders().isEmpty());
}

TEST_F(SpeechRuntime, RefusesUnsafeOrImplausibleInput) {
    install("");
    const QString header = folder.file(QStringLiteral("header.wav"));
    writeBytes(header, std::string(44, 'x'));
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(header, QStringLiteral("en"))); }).kind(), Kind::invalidAudio);
    // The recording is checked before anything is created, so a refusal leaves no jobs folder
    // behind.
    EXPECT_FALSE(QFile::exists(jobs()));
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(recording(), QStringLiteral("xx"))); }).kind(),
              Kind::invalidLanguage);

    const QString real = recording();
    // The recording itself is a regular file; the link is in the folder part of the path, and the
    // error names that part.
    ASSERT_TRUE(QFile::link(folder.path(), folder.file(QStringLiteral("via"))));
    EXPECT_EQ(speechErrorOf(
                  [&] { runTask(runtime->transcribe(folder.file(QStringLiteral("via/recording.wav")), QStringLiteral("en"))); }),
              LocalSpeechError::unsafeFile(QStringLiteral("via")));
    const QString second = folder.file(QStringLiteral("second.wav"));
    // The second name raises the link count to 2, which is refused although the audio is valid.
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(second).constData()), 0);
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->transcribe(second, QStringLiteral("en"))); }),
              LocalSpeechError::unsafeFile(QStringLiteral("second.wav")));
    EXPECT_FALSE(runtime->isBusy());
}

TEST_F(SpeechRuntime, SweepsStaleJobFoldersOnce) {
    install("");
    ASSERT_TRUE(QDir().mkpath(jobs() + QStringLiteral("/OLD")));
    ASSERT_TRUE(QDir().mkpath(jobs() + QStringLiteral("/NEW")));
    const QString keep = folder.file(QStringLiteral("keep"));
    ASSERT_TRUE(QDir().mkpath(keep));
    ASSERT_TRUE(QFile::link(keep, jobs() + QStringLiteral("/LINK")));
    // Moves both times back by 7200 seconds, two hours. AT_SYMLINK_NOFOLLOW ages the link itself
    // and not the folder it points to, which is why keep is aged separately.
    const auto age = [](const QString& path) {
        struct timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    age(jobs() + QStringLiteral("/OLD"));
    age(jobs() + QStringLiteral("/LINK"));
    age(keep);
    // A silent recording is enough to trigger the sweep and needs no helper.
    EXPECT_EQ(runTask(runtime->transcribe(recording([](std::int64_t, int) { return 0.0; }), QStringLiteral("en"))), QString());
    // OLD is removed for its age and NEW is too recent. LINK is as old as OLD but stays because it
    // is a link, and its target must survive as well. The job's own folder is gone too.
    EXPECT_EQ(jobFolders(), (QStringList{QStringLiteral("LINK"), QStringLiteral("NEW")}));
    EXPECT_TRUE(QFile::exists(keep));
    EXPECT_TRUE(runtime->cleanedJobs());
}

TEST_F(SpeechRuntime, WarmUpRunsTheHelperOnceAndIgnoresItsOutcome) {
    if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING(noSandbox);
    install("");
    runTask(runtime->prewarm());
    EXPECT_TRUE(runtime->isLoaded());
    EXPECT_TRUE(jobFolders().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return sink->has(QStringLiteral("Speech model loaded in ")); }));
    // Forgets the warm state without waiting for a task, so the next check can follow directly.
    runtime->invalidate();
    EXPECT_FALSE(runtime->isLoaded());

    // A helper whose "--help" fails still leaves the runtime warm.
    const QString failing = folder.file(QStringLiteral("failing-helper"));
    // The script exits with 7 on its second line; the padding after it is a shell comment that is
    // not reached.
    writeBytes(failing, "#!/bin/sh\nexit 7\n" + std::string(4096, '#') + "\n");
    ::chmod(QFile::encodeName(failing).constData(), 0700);
    // A separate runtime over the same store, so its loaded state can only come from its own
    // warm-up.
    LocalSpeechRuntime other(models, LocalWhisperHelper(failing));
    runTask(other.prewarm());
    EXPECT_TRUE(other.isLoaded());

    // Without a model the warm-up fails and changes nothing.
    install("mode=never-installed", false);
    EXPECT_EQ(speechErrorOf([&] { runTask(runtime->prewarm()); }).kind(), Kind::modelNotInstalled);
    EXPECT_FALSE(runtime->isLoaded());
}
