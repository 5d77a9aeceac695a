// The baseline of the startup benchmark: a plain Qt Quick window of the
// main window's size, in a program of its own that links Qt Quick alone,
// so that it pays only what any Qt Quick program pays before its first
// frame. Like FirstFrameProbe it says "frame" at that frame and leaves.
#include "LeaveAtFirstFrame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1000; height: 640; visible: true; color: \"#f4f4f6\" }\n");
    if (engine.rootObjects().isEmpty()) return 2;
    bench::leaveAtFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}
