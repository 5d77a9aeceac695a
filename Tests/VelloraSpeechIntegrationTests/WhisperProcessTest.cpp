#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalWhisperHelper.h"
#include "VelloraSpeechIntegration/LocalWhisperProcess.h"
#include "VelloraPlatform/BuildInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace vellora;
using namespace vellora::test;
using Kind = LocalSpeechError::Kind;

namespace {

// Live processes whose command line mentions `text` (zombies have none).
int processesMentioning(const QString& text) {
    int count = 0;
    // Arguments in cmdline are separated by NUL bytes, so the text has to lie within one argument
    // to be found.
    const QByteArray needle = QFile::encodeName(text);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // A folder without a cmdline file, or a process that ended after the listing, fails to
        // open and is not counted.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle)) ++count;
    }
    return count;
}

QString fakeHelper() { return binaryPath(QStringLiteral("tools/fake-whisper-cli")); }

// Constructing the helper performs the checks, so no program is started. A refusal of any kind but
// helperUnavailable also fails the calling test.
bool helperAccepted(const QString& path) {
    try {
        LocalWhisperHelper helper(path);
        return true;
    } catch (const LocalSpeechError& error) {
        EXPECT_EQ(error.kind(), Kind::helperUnavailable);
        return false;
    }
}

// The content is mere filler, so an accepted case shows that size and mode suffice and no program
// format is asked for. The mode is set after writing, which keeps the umask out of it.
void makeExecutable(const QString& path, std::size_t size, mode_t mode) {
    writeBytes(path, std::string(size, '\x7f'));
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// A job folder with a model file whose directives steer the stand-in helper.
class SandboxedHelper : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING("bubblewrap cannot create namespaces here");
        job = folder.file(QStringLiteral("job"));
        ASSERT_TRUE(QDir().mkpath(job));
        input = job + QStringLiteral("/input.wav");
        // The transcript expected from a normal run, 1.0 seconds and peak 16384, follows from this
        // tone: 16000 frames at 16000 Hz with a level of 0.5.
        writeWav(input, 16000, 1, 16000, [](std::int64_t f, int) { return tone(f, 16000); });
    }

    // Each call overwrites the same model.bin, outside the job folder, and returns the same path.
    // A run must therefore be over before the next model is made.
    QString modelWith(const std::string& directive) {
        const QString model = folder.file(QStringLiteral("model.bin"));
        writeBytes(model, modelBytes(4096, directive));
        return model;
    }

    // The default stop token has no source behind it, so such a run can end only by itself or
    // through its timeout.
    void run(const QString& model, std::chrono::milliseconds timeout = std::chrono::seconds(10), std::stop_token stop = {}) {
        LocalWhisperProcess process;
        // The helper receives this name without an extension, and the transcript is expected at
        // the same name with .txt added. The tests that read or remove it spell out that full
        // path.
        const QString output = job + QStringLiteral("/transcript");
        runTask(process.run(LocalWhisperHelper(fakeHelper()),
                            LocalWhisperHelper::arguments(model, input, output, QStringLiteral("en"), 4), job, timeout,
                            output + QStringLiteral(".txt"), {model, input}, stop));
    }

    // Turns the expected exception into a value to compare. If the run succeeds, the test fails
    // and the returned inUse matches none of the kinds the callers expect.
    LocalSpeechError failure(const QString& model, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        try {
            run(model, timeout);
        } catch (const LocalSpeechError& error) {
            return error;
        }
        ADD_FAILURE() << "the run succeeded";
        return LocalSpeechError(Kind::inUse);
    }

    TempFolder folder;
    QString job;
    QString input;
};

} // namespace

TEST(WhisperHelper, ChecksTheExecutableItself) {
    TempFolder folder;
    EXPECT_TRUE(helperAccepted(fakeHelper()));
    const QString link = folder.file(QStringLiteral("link"));
    // The target is the helper accepted just above, so the refusal is due to the link itself.
    ASSERT_TRUE(QFile::link(fakeHelper(), link));
    EXPECT_FALSE(helperAccepted(link));
    struct Case {
        const char* label;
        std::size_t size;
        mode_t mode;
        bool accepted;
    };
    // The sizes sit on both sides of the two limits: 4096 and 67108864 (64 * 1024 * 1024) pass,
    // one byte less or more does not. In 0655 the group and others may execute but the owner may
    // not, and that is refused.
    for (const Case& c :
         {Case{"4,096 bytes", 4096, 0700, true}, Case{"4,095 bytes", 4095, 0700, false}, Case{"64 MiB", 67108864, 0755, true},
          Case{"64 MiB + 1", 67108865, 0755, false}, Case{"mode 0777", 8192, 0777, false},
          Case{"group-writable", 8192, 0770, false}, Case{"not owner-executable", 8192, 0655, false}}) {
        // The label doubles as the file name. Each file is removed after its case, since some take
        // 64 MiB.
        const QString path = folder.file(QString::fromLatin1(c.label));
        makeExecutable(path, c.size, c.mode);
        EXPECT_EQ(helperAccepted(path), c.accepted) << c.label;
        QFile::remove(path);
    }
    EXPECT_FALSE(helperAccepted(folder.path()));
    const QString fifo = folder.file(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a check that simply
    // opened the path would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0700), 0);
    EXPECT_FALSE(helperAccepted(fifo)); // refused at once, not waited on
    EXPECT_FALSE(helperAccepted(QStringLiteral("tools/fake-whisper-cli")));
}

TEST(WhisperHelper, ResolvesInstalledAndBuildTreeHelpers) {
    TempFolder folder;
    QProcessEnvironment environment;
    // The marker file is what turns this otherwise plain folder into a build tree.
    writeBytes(folder.file(QString::fromLatin1(build::buildTreeMarker)), "built here\n");
    const BundleLocation buildTree = BundleLocation::forExecutableFolder(folder.path());
    ASSERT_TRUE(buildTree.isBuildTree());
    // The three steps from here show that a build tree needs the variable: unset it fails, with a
    // relative path it fails, and with an absolute path it yields that helper.
    EXPECT_THROW(LocalWhisperHelper::bundled(buildTree, environment), LocalSpeechError);
    environment.insert(QStringLiteral("VELLORA_WHISPER_HELPER"), QStringLiteral("tools/fake-whisper-cli"));
    EXPECT_THROW(LocalWhisperHelper::bundled(buildTree, environment), LocalSpeechError);
    environment.insert(QStringLiteral("VELLORA_WHISPER_HELPER"), fakeHelper());
    EXPECT_EQ(LocalWhisperHelper::bundled(buildTree, environment).executable(), fakeHelper());

    // Installed: libexec/vellora/whisper-cli beside bin/, whatever the environment says.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("prefix/bin"))));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("prefix/libexec/vellora"))));
    const BundleLocation installed = BundleLocation::forExecutableFolder(folder.file(QStringLiteral("prefix/bin")));
    ASSERT_TRUE(installed.isInstalled());
    // The environment still names a working helper, so this exception shows that an installed copy
    // does not fall back on it.
    EXPECT_THROW(LocalWhisperHelper::bundled(installed, environment), LocalSpeechError);
    const QString bundledHelper = installed.helperFolder() + QStringLiteral("/whisper-cli");
    // QFile::copy carries the permissions over, so the copy keeps the owner's execute bit that the
    // helper check asks for.
    ASSERT_TRUE(QFile::copy(fakeHelper(), bundledHelper));
    EXPECT_EQ(LocalWhisperHelper::bundled(installed, environment).executable(), bundledHelper);

    // Neither installed nor its build tree (a copy in another layout): the
    // environment names no program for it.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("elsewhere"))));
    const BundleLocation elsewhere = BundleLocation::forExecutableFolder(folder.file(QStringLiteral("elsewhere")));
    ASSERT_FALSE(elsewhere.isInstalled() || elsewhere.isBuildTree());
    EXPECT_THROW(LocalWhisperHelper::bundled(elsewhere, environment), LocalSpeechError);

    // Joining the list lets one comparison cover the options, their values and their order.
    EXPECT_EQ(
        LocalWhisperHelper::arguments(QStringLiteral("/m"), QStringLiteral("/i"), QStringLiteral("/o"), QStringLiteral("de"), 4)
            .join(QLatin1Char(' ')),
        QStringLiteral("--model /m --file /i --language de --threads 4 --output-txt --output-file /o "
                       "--no-timestamps --no-prints --no-gpu"));
}

TEST(WhisperTranscript, NormalisesLinesAndRefusesUnusableFiles) {
    // Lines are trimmed, the marker is taken out, empty lines are dropped and the rest is joined
    // with single spaces.
    EXPECT_EQ(LocalWhisperProcess::normalizedTranscript(QStringLiteral("[BLANK_AUDIO]\n  Hello  \r\n\nworld [BLANK_AUDIO]")),
              QStringLiteral("Hello world"));
    // Vertical tab, form feed, carriage return, U+0085, U+2028 and U+2029 each end a line, hence
    // the spaces between the letters. The tab after g lies inside its line and stays, and the
    // marker in lower case is kept as ordinary text.
    EXPECT_EQ(LocalWhisperProcess::normalizedTranscript(QStringLiteral("a\vb\fc\rd\u0085e\u2028f\u2029g\t [blank_audio] \t")),
              QStringLiteral("a b c d e f g\t [blank_audio]"));
    EXPECT_EQ(LocalWhisperProcess::normalizedTranscript(QStringLiteral("[BLANK_AUDIO]\n[BLANK_AUDIO]")), QString());

    TempFolder folder;
    const QString file = folder.file(QStringLiteral("t.txt"));
    // An empty file is a valid, empty transcript, unlike a missing one, which is refused below.
    writeBytes(file, "");
    EXPECT_EQ(LocalWhisperProcess::readTranscript(file), QString());
    writeBytes(file, "caf\xc3\xa9\n");
    EXPECT_EQ(LocalWhisperProcess::readTranscript(file), QStringLiteral("caf\u00e9"));
    const auto unusable = [&](const QString& path, const char* label) {
        try {
            LocalWhisperProcess::readTranscript(path);
            ADD_FAILURE() << label;
        } catch (const LocalSpeechError& error) {
            EXPECT_EQ(error.kind(), Kind::invalidOutput) << label;
        }
    };
    writeBytes(file, "bad \xff\xfe utf-8");
    unusable(file, "invalid UTF-8");
    // 1048577 is 1024 * 1024 + 1, a single byte over the limit.
    writeBytes(file, std::string(1048577, 'x'));
    unusable(file, "over 1 MiB");
    unusable(folder.file(QStringLiteral("missing.txt")), "missing");
    unusable(folder.path(), "a folder");
    const QString link = folder.file(QStringLiteral("link.txt"));
    // The file gets good text again, so that the link to it is refused for being a link and not
    // for its content.
    writeBytes(file, "fine");
    ASSERT_TRUE(QFile::link(file, link));
    unusable(link, "a link");
    const QString fifo = folder.file(QStringLiteral("fifo.txt"));
    // As no writer holds the FIFO open, a plain blocking open would never return; the reader has
    // to refuse it without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    unusable(fifo, "a FIFO the helper left");
}

TEST_F(SandboxedHelper, RunsOfflineWithOnlyItsJobFolder) {
    // Port 0 lets the system choose a free port. The listener must outlive the run, as the helper
    // is told that port through the model's directive.
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    run(modelWith("probe-port=" + std::to_string(host.serverPort())));
    EXPECT_EQ(LocalWhisperProcess::readTranscript(job + QStringLiteral("/transcript.txt")),
              QStringLiteral("Heard 1.0 seconds in en peak 16384"));
    // The listener is on the host's loopback, so a helper cut off from the host's network leaves
    // no connection here.
    EXPECT_FALSE(host.hasPendingConnections());
}

TEST_F(SandboxedHelper, MapsExitStatusesAndSignals) {
    EXPECT_EQ(failure(modelWith("mode=exit:3")), LocalSpeechError::helperFailed(3));
    // A death by signal is reported as 128 plus its number: SIGSEGV is 11, which gives 139.
    EXPECT_EQ(failure(modelWith("mode=segv")), LocalSpeechError::helperFailed(139));
}

TEST_F(SandboxedHelper, KillsTheGroupOnTimeoutFloodAndStop) {
    QElapsedTimer clock;
    clock.start();
    // The path is kept because it appears among the helper's arguments and so identifies its
    // processes in /proc.
    const QString hanging = modelWith("mode=hang");
    EXPECT_EQ(failure(hanging, std::chrono::milliseconds(300)).kind(), Kind::timeout);
    // Far above the 300 ms timeout to allow for a slow machine, yet well below the 10 seconds a
    // run gets by default.
    EXPECT_LT(clock.elapsed(), 3000);
    // The helper's own child goes with it.
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(hanging) == 0; })) << processesMentioning(hanging);

    EXPECT_EQ(failure(modelWith("mode=flood")).kind(), Kind::invalidOutput);
    // The last check of this test needs transcript.txt to be absent, so anything the flood left
    // there must go first.
    QFile::remove(job + QStringLiteral("/transcript.txt"));

    std::stop_source stop;
    // The timer fires from this thread's event loop, so the stop arrives only if events are
    // processed while the run is awaited.
    QTimer::singleShot(200, [&] { stop.request_stop(); });
    clock.restart();
    EXPECT_THROW(run(modelWith("mode=hang"), std::chrono::seconds(10), stop.get_token()), CancelledError);
    EXPECT_LT(clock.elapsed(), 3000);

    // Stopped before the start: nothing is spawned.
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(run(modelWith(""), std::chrono::seconds(10), early.get_token()), CancelledError);
    EXPECT_FALSE(QFile::exists(job + QStringLiteral("/transcript.txt")));
}

// Voluntary context switches of every thread but the main one (the test's
// own waiting loop runs there), by thread.
std::map<QString, long> workerSwitches() {
    std::map<QString, long> switches;
    // On Linux the main thread's id equals the process id.
    const QString main = QString::number(::getpid());
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == main) continue;
        QFile status(QStringLiteral("/proc/self/task/") + tid + QStringLiteral("/status"));
        // A thread may end between the listing and this open; it is then left out.
        if (!status.open(QIODevice::ReadOnly)) continue;
        // The prefix is 24 characters long, so mid(24) starts at the number. Matching at the start
        // of the line keeps out the nonvoluntary counter, whose name contains this one.
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) switches[tid] = line.mid(24).trimmed().toLong();
    }
    return switches;
}

// The supervisor sleeps on the sandbox's pidfd: a helper that runs for a
// second costs the worker threads a handful of wake-ups, not one every few
// milliseconds.
TEST_F(SandboxedHelper, SleepsWhileTheHelperRuns) {
    const QString hanging = modelWith("mode=hang");
    // Worker threads may carry counts from earlier tests, so only the growth during this run is
    // measured.
    const std::map<QString, long> before = workerSwitches();
    EXPECT_EQ(failure(hanging, std::chrono::milliseconds(1000)).kind(), Kind::timeout);
    long woken = 0;
    // A thread that is new since the first reading counts from zero, and one that has ended drops
    // out of the sum.
    for (const auto& [tid, count] : workerSwitches()) woken += count - (before.count(tid) ? before.at(tid) : 0);
    // Waking every 10 ms would add about 100 switches in the one-second run and exceed this limit.
    EXPECT_LT(woken, 60);
}
