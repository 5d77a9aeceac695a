// The baseline of the startup benchmark: a plain Qt Quick window of the
// main window's size, in a program of its own that links Qt Quick alone,
// so that it pays only what any Qt Quick program pays before its first
// frame. Like FirstFrameProbe it says "frame" at that frame and leaves.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <unistd.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1000; height: 640; visible: true; color: \"#f4f4f6\" }\n");
    if (engine.rootObjects().isEmpty()) return 2;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            static const char said[] = "frame\n";
            static_cast<void>(::write(STDOUT_FILENO, said, sizeof said - 1));
            ::_exit(0);
        },
        Qt::DirectConnection);
    return QGuiApplication::exec();
}
