// Starts one window and leaves at its first frame: "bare" is a plain Qt
// Quick window of the main window's size, "vellora" the application's
// whole launch. The startup benchmark times each as a fresh process.
#include "VelloraApp/AppDelegate.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstring>
#include <unistd.h>

namespace {

void leaveAtFirstFrame(QQuickWindow* window) {
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { ::_exit(0); }, Qt::DirectConnection);
}

int bare(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1000; height: 640; visible: true; color: \"#f4f4f6\" }\n");
    if (engine.rootObjects().isEmpty()) return 2;
    leaveAtFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
    return QGuiApplication::exec();
}

int application(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellora"));
    vellora::AppDelegate delegate(vellora::AppPlatform::desktop());
    QTimer::singleShot(0, &delegate, [&delegate] {
        delegate.applicationDidFinishLaunching();
        if (!delegate.window()) ::_exit(3);
        leaveAtFirstFrame(delegate.window());
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bare") == 0) return bare(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "vellora") == 0) return application(argc, argv);
    return 1;
}
