// Start to first window frame: the application's launch against a bare Qt
// Quick window, each a fresh process (FirstFrameProbe), offscreen. The goal
// is a ratio of at most 1.5; the counters hold both times and the ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString probe() { return QCoreApplication::applicationDirPath() + QStringLiteral("/first_frame_probe"); }

// Milliseconds from starting the probe until it left at its first frame.
double firstFrame(const QString& mode, const QProcessEnvironment& env, benchmark::State& state) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(probe(), {mode});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        state.SkipWithError(("the " + mode.toStdString() + " probe did not show a frame").c_str());
        return 0;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void startToFirstFrame(benchmark::State& state) {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));

    double bare = 0, vellora = 0;
    for (auto _ : state) {
        // Baseline and application in the same iteration, so that both see
        // the same machine.
        bare += firstFrame(QStringLiteral("bare"), env, state);
        const double launch = firstFrame(QStringLiteral("vellora"), env, state);
        vellora += launch;
        state.SetIterationTime(launch / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bare / n;
    state.counters["vellora_ms"] = vellora / n;
    state.counters["ratio"] = bare > 0 ? vellora / bare : 0;
    state.counters["goal_ratio"] = 1.5;
}

} // namespace

BENCHMARK(startToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
