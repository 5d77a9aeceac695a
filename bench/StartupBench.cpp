// Start to first window frame, each launch a fresh process
// (FirstFrameProbe), offscreen: the onboarded application's window over an
// empty library, and the first-run guide of a home that never completed it,
// each against a window of two Qt Quick Controls inside the application's
// own program ("ratio"; goal: the onboarded window within 1.5×, the guide
// within 1.2×): what any window that shows controls and text pays there
// before its first frame. Timed beside them: a bare Qt Quick window in a
// program that links Qt Quick alone (BareWindowProbe, "bare_ratio"), the
// same bare window inside the application's program (the difference is what
// the application's libraries cost before main() runs), and the two
// controls in the bare program ("controls_window_ratio"). The onboarded
// window over a library of 100,000 notes against the empty one (goal 1.2);
// and the settled memory with 100,000 notes against the empty library, per
// note beyond the note's own text as the library holds it (goal: at most
// 400 bytes). The counters hold the median figures and their ratio.
#include "SampleNotes.h"
#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int largeLibrary = 100'000;

QString probe() { return QCoreApplication::applicationDirPath() + QStringLiteral("/first_frame_probe"); }
QString bareProbe() { return QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window_probe"); }

// A private home for the probes: offscreen, its own data, settings and
// runtime folders, so that every launch sees the same library.
struct Home {
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Home() {
        QDir(folder.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("HOME"), folder.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("run")));
    }

    // A home whose local library holds `notes` notes, onboarded or still
    // before the first-run guide, made once per run.
    static Home& withLibrary(int notes, bool onboarded = true) {
        static std::map<std::pair<int, bool>, std::unique_ptr<Home>> homes;
        auto& home = homes[{notes, onboarded}];
        if (!home) {
            home = std::make_unique<Home>();
            QStringList arguments{QStringLiteral("seed"), QString::number(notes)};
            if (onboarded) arguments << QStringLiteral("onboarded");
            QProcess seeding;
            seeding.setProcessEnvironment(home->env);
            seeding.start(probe(), arguments);
            seeding.waitForFinished(600'000);
        }
        return *home;
    }
};

// Milliseconds from starting a probe until it said that its first frame was
// swapped (not until it ended: a process that holds a large library takes
// longer to end).
double firstFrame(const QString& program, const QStringList& arguments, const Home& home, benchmark::State& state) {
    QProcess process;
    process.setProcessEnvironment(home.env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    const bool framed = process.waitForReadyRead(60'000) && process.readAllStandardOutput().startsWith("frame");
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(60'000) || !framed || process.exitCode() != 0) {
        state.SkipWithError(("the " + arguments.join(u' ').toStdString() + " probe did not show a frame").c_str());
        return 0;
    }
    return elapsed;
}

double firstFrame(const QString& mode, const Home& home, benchmark::State& state) {
    return firstFrame(probe(), {mode}, home, state);
}

// The middle of the launches: on a shared machine one launch that waited for
// a core moves a mean, not a median.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The settled application's resident and proportional memory in KiB.
std::pair<double, double> idleMemory(const Home& home, benchmark::State& state) {
    QProcess process;
    process.setProcessEnvironment(home.env);
    process.start(probe(), {QStringLiteral("idle")});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        state.SkipWithError("the idle probe did not settle");
        return {0, 0};
    }
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) return {0, 0};
    return {figures[0].toDouble(), figures[1].toDouble()};
}

// A launch over an empty library against a bare Qt Quick window: the
// onboarded window (state.range(0) 1) or the first-run guide (0).
void startToFirstFrame(benchmark::State& state) {
    const Home& home = Home::withLibrary(0, state.range(0) != 0);
    std::vector<double> bare, controls, bareInApplication, controlsInApplication, vellora;
    for (auto _ : state) {
        // Baselines and application in the same iteration, so that all see
        // the same machine.
        bare.push_back(firstFrame(bareProbe(), {}, home, state));
        controls.push_back(firstFrame(bareProbe(), {QStringLiteral("controls")}, home, state));
        bareInApplication.push_back(firstFrame(QStringLiteral("bare"), home, state));
        controlsInApplication.push_back(firstFrame(QStringLiteral("controls"), home, state));
        vellora.push_back(firstFrame(QStringLiteral("vellora"), home, state));
        state.SetIterationTime(vellora.back() / 1000.0);
    }
    const double bareMs = median(bare), velloraMs = median(vellora);
    state.counters["bare_ms"] = bareMs;
    state.counters["bare_in_app_program_ms"] = median(bareInApplication);
    state.counters["controls_window_ms"] = median(controls);
    state.counters["controls_window_ratio"] = bareMs > 0 ? median(controls) / bareMs : 0;
    state.counters["controls_in_app_program_ms"] = median(controlsInApplication);
    state.counters["controls_in_app_program_ratio"] = bareMs > 0 ? median(controlsInApplication) / bareMs : 0;
    state.counters["vellora_ms"] = velloraMs;
    state.counters["bare_ratio"] = bareMs > 0 ? velloraMs / bareMs : 0;
    const double controlsMs = median(controlsInApplication);
    state.counters["ratio"] = controlsMs > 0 ? velloraMs / controlsMs : 0;
    state.counters["goal_ratio"] = state.range(0) != 0 ? 1.5 : 1.2;
}

// A library of 100,000 notes against the empty library: the first frame
// must not wait for the notes.
void startToFirstFrameLargeLibrary(benchmark::State& state) {
    const Home& empty = Home::withLibrary(0);
    const Home& large = Home::withLibrary(largeLibrary);
    std::vector<double> emptyTimes, largeTimes;
    for (auto _ : state) {
        emptyTimes.push_back(firstFrame(QStringLiteral("vellora"), empty, state));
        largeTimes.push_back(firstFrame(QStringLiteral("vellora"), large, state));
        state.SetIterationTime(largeTimes.back() / 1000.0);
    }
    const double emptyMs = median(emptyTimes), largeMs = median(largeTimes);
    state.counters["empty_ms"] = emptyMs;
    state.counters["notes100000_ms"] = largeMs;
    state.counters["ratio"] = emptyMs > 0 ? largeMs / emptyMs : 0;
    state.counters["goal_ratio"] = 1.2;
}

// Settled memory with 100,000 notes against the empty library.
void idleMemoryLargeLibrary(benchmark::State& state) {
    const Home& empty = Home::withLibrary(0);
    const Home& large = Home::withLibrary(largeLibrary);
    double emptyRss = 0, emptyPss = 0, largeRss = 0, largePss = 0;
    for (auto _ : state) {
        const auto [rss0, pss0] = idleMemory(empty, state);
        const auto [rss1, pss1] = idleMemory(large, state);
        emptyRss += rss0, emptyPss += pss0, largeRss += rss1, largePss += pss1;
        state.SetIterationTime(1);
    }
    const double n = double(state.iterations());
    state.counters["empty_rss_MiB"] = emptyRss / n / 1024;
    state.counters["empty_pss_MiB"] = emptyPss / n / 1024;
    state.counters["notes100000_rss_MiB"] = largeRss / n / 1024;
    state.counters["notes100000_pss_MiB"] = largePss / n / 1024;
    state.counters["ratio"] = emptyRss > 0 ? largeRss / emptyRss : 0;
    // Each note's title and body as the library holds them (UTF-16), then
    // what the note costs beyond them.
    double text = 0;
    for (int i = 0; i < largeLibrary; ++i) text += 2.0 * double(sampleNoteTitle(i).size() + sampleNoteBody(i).size());
    text /= largeLibrary;
    state.counters["text_B_per_note"] = text;
    state.counters["beyond_text_B_per_note"] = (largeRss - emptyRss) / n * 1024 / largeLibrary - text;
    state.counters["goal_beyond_text_B_per_note"] = 400;
}

} // namespace

BENCHMARK(startToFirstFrame)
    ->ArgName("onboarded")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(startToFirstFrameLargeLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(idleMemoryLargeLibrary)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
