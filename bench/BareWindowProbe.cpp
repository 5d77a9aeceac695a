// The baselines of the startup benchmark, each in a program of its own that
// links Qt Quick alone, so that it pays only what any Qt Quick program pays
// before its first frame: a plain Qt Quick window of the main window's size,
// or with "controls" the same window holding a button and a text field of
// Qt Quick Controls (what any window of controls and text pays besides:
// the style's modules and the fonts). Like FirstFrameProbe it says "frame"
// at that frame and leaves.
#include "LeaveAtFirstFrame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstring>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (argc >= 2 && std::strcmp(argv[1], "controls") == 0)
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "Window { width: 1000; height: 640; visible: true; color: \"#f4f4f6\"\n"
                        "    Column { Button { text: \"Notes\" } TextField { placeholderText: \"Search\" } } }\n");
    else
        engine.loadData("import QtQuick\nWindow { width: 1000; height: 640; visible: true; color: \"#f4f4f6\" }\n");
    if (engine.rootObjects().isEmpty()) return 2;
    bench::leaveAtFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}
