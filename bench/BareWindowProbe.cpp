// The baselines of the startup benchmark, each in a program of its own that
// links Qt Quick alone, so that it pays only what any Qt Quick program pays
// before its first frame: the bare window, or with "controls" the window of
// two controls (LeaveAtFirstFrame.h). Like FirstFrameProbe it says "frame"
// at that frame and leaves.
#include "LeaveAtFirstFrame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <cstring>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    const bool controls = argc >= 2 && std::strcmp(argv[1], "controls") == 0;
    if (!bench::showAndLeaveAtFirstFrame(engine, controls ? bench::controlsWindow : bench::bareWindow)) return 2;
    return QGuiApplication::exec();
}
