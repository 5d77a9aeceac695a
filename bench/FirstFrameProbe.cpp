// Starts one window, says "frame" at its first frame and leaves: "bare" is
// a plain Qt Quick window of the main window's size inside this program (so
// it pays for loading the application's libraries), "controls" the window
// of two controls (LeaveAtFirstFrame.h) inside it, "vellora" the
// application's whole launch. The startup benchmark times each as a fresh
// process.
// "idle" launches the application, lets it settle (its first seconds past,
// the library loaded and indexed) and prints its resident and proportional
// memory in KiB; "seed N [onboarded]" fills the local
// library the application opens with N notes and, with "onboarded", marks
// the first-run guide completed, so that the launch shows the window users
// see every day.
#include "LeaveAtFirstFrame.h"
#include "ProcStatus.h"
#include "SampleLibrary.h"
#include "VelloraApp/AppDelegate.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/OnboardingStore.h"
#include "VelloraProduct/qml/Design/VLAccessibility.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using bench::leaveAtFirstFrame;
using bench::procKiB;

int baselineWindow(int argc, char** argv, const char* document) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (!bench::showAndLeaveAtFirstFrame(engine, document)) return 2;
    return QGuiApplication::exec();
}

int application(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    // As main() starts the application: the window's items are made with
    // the mended accessibility.
    vellora::installItemAccessibility();
    vellora::AppDelegate delegate(vellora::AppPlatform::desktop());
    QTimer::singleShot(0, &delegate, [&delegate] {
        delegate.applicationDidFinishLaunching();
        if (!delegate.window()) ::_exit(3);
        leaveAtFirstFrame(delegate.window());
    });
    return QApplication::exec();
}

int idle(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    vellora::installItemAccessibility();
    vellora::AppDelegate delegate(vellora::AppPlatform::desktop());
    QElapsedTimer launched;
    launched.start();
    bool loadSeen = false;
    QTimer poll;
    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching();
        if (!delegate.window() || !delegate.model()) ::_exit(3);
        const vellora::NotesModel* model = delegate.model();
        loadSeen = model->loading();
        QObject::connect(model, &vellora::NotesModel::loadingChanged, &poll,
                         [&loadSeen, model] { loadSeen = loadSeen || model->loading(); });
        // Settled: the work after the first frame has had its time, the
        // library's load has ended and the worker that builds the search's
        // trigrams has handed them over (and given back what it freed),
        // however long that took on a busy machine.
        QObject::connect(&poll, &QTimer::timeout, &poll, [&launched, &loadSeen, &poll, model] {
            const bool loaded = loadSeen && !model->loading() && model->noteIndex().searchIndex();
            if (launched.elapsed() > 50'000) ::_exit(4);
            if (!loaded || launched.elapsed() < 4000) return;
            poll.stop();
            QTimer::singleShot(1000, [] {
                std::printf("%lld %lld\n", procKiB("/proc/self/status", "VmRSS:"), procKiB("/proc/self/smaps_rollup", "Pss:"));
                std::fflush(stdout);
                ::_exit(0);
            });
        });
        poll.start(100);
    });
    return QApplication::exec();
}

int seed(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc >= 3 ? std::atoi(argv[2]) : 0;
    const vellora::ServiceConfiguration configuration = vellora::AppPlatform::desktop().configuration();
    vellora::LocalNotesStore store(vellora::LocalNotesStore::directory(configuration.bundleID()), sampleLibraryClock());
    store.open();
    if (count > 0) fillSampleLibrary(store, count);
    if (argc >= 4 && std::strcmp(argv[3], "onboarded") == 0) {
        vellora::UserDefaults defaults(configuration.bundleID());
        vellora::OnboardingStore(configuration.bundleID(), defaults).markComplete();
        defaults.sync();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bare") == 0) return baselineWindow(argc, argv, bench::bareWindow);
    if (argc >= 2 && std::strcmp(argv[1], "controls") == 0) return baselineWindow(argc, argv, bench::controlsWindow);
    if (argc >= 2 && std::strcmp(argv[1], "vellora") == 0) return application(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "idle") == 0) return idle(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "seed") == 0) return seed(argc, argv);
    return 1;
}
