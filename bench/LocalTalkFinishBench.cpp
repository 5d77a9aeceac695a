// The longest pause of the main thread while a local conversation's finish
// verifies a full 86,400,000-byte capture journal, beside the longest pause
// of an idle event loop measured in the same run (goal: within 2×). A 1 ms
// timer ticks on the main thread throughout; a pause is the longest gap
// between two ticks. The re-hash and the epoch's transaction (whose commit
// waits for the disk) run off the main thread. The loop sleeps between
// ticks: a loop that spun would be pre-empted on a busy machine, pauses of
// the measure and not of the finish.
#include "BenchmarkMain.h"
#include "LocalTalkRig.h"

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

namespace {

using namespace vellora;

// The longest gap between ticks of a 1 ms timer while `running` holds.
double longestPauseMs(const std::function<bool()>& running) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    // The tick wakes the loop at least every millisecond.
    while (running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return static_cast<double>(longest) / 1e6;
}

void BM_FinishVerifyingAFullJournal(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString library = folder.filePath(QStringLiteral("Data/Local"));
        QDir().mkpath(library);
        ::chmod(QFile::encodeName(folder.filePath(QStringLiteral("Data"))).constData(), 0700);
        ::chmod(QFile::encodeName(library).constData(), 0700);
        const std::unique_ptr<NotesModel> model = test::localNotesModel(library);
        NotesModel& notes = *model;
        LocalTalkCoordinator& talk = notes.talk();
        const auto rig = std::make_shared<test::TalkRig>();
        talk.configure(test::TalkRig::options(rig, notes.voice()));
        LocalNotesStore& store = notes.localStore();
        const VoiceSession session =
            store.createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, store.currentVoiceInstructions().id);
        test::runTask(talk.select(session));
        test::runTask(talk.start(false));
        std::shared_ptr<CaptureAudioJournal> journal = rig->journal;
        const QByteArray second = test::talkToneFrames(24'000);
        for (qint64 written = 0; written < CaptureAudioJournal::maximumBytes; written += second.size()) journal->append(second);
        journal->forceCheckpoint();

        const double idle = longestPauseMs([deadline = QDeadlineTimer(1'000)] { return !deadline.hasExpired(); });

        state.ResumeTiming();
        bool stopped = false;
        [](LocalTalkCoordinator& talk, bool& stopped) -> QCoro::Task<> {
            co_await talk.stop(false);
            stopped = true;
        }(talk, stopped);
        const double finish = longestPauseMs([&] { return !stopped; });
        state.PauseTiming();

        state.counters["idle_max_pause_ms"] = idle;
        state.counters["finish_max_pause_ms"] = finish;
        state.counters["ratio"] = finish / std::max(idle, 0.001);
        state.counters["goal"] = 2;
        state.counters["verified_bytes"] = static_cast<double>(journal->committedBytes());
        state.counters["clean"] = talk.phase() == LocalTalkCoordinator::Phase::paused ? 1 : 0;
        journal.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinishVerifyingAFullJournal)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runBenchmarks<QApplication>(argc, argv);
}
