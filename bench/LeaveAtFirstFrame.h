#pragma once

// What the start-up probes do at their first frame.
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <unistd.h>

namespace bench {

// Says "frame" on standard output as the first frame is swapped, which is
// the moment the benchmark takes, then leaves: the end of a process that
// holds a large library takes time of its own, which is not the start's.
inline void leaveAtFirstFrame(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            static const char said[] = "frame\n";
            static_cast<void>(::write(STDOUT_FILENO, said, sizeof said - 1));
            ::_exit(0);
        },
        Qt::DirectConnection);
}

// The baselines' windows: a plain Qt Quick window of the main window's
// size, and the same window holding a button and a text field of Qt Quick
// Controls (what any window of controls and text pays besides: the style's
// modules and the fonts).
inline constexpr const char* bareWindow =
    "import QtQuick\nWindow { width: 1000; height: 640; visible: true; color: \"#f4f4f6\" }\n";
inline constexpr const char* controlsWindow =
    "import QtQuick\nimport QtQuick.Controls\n"
    "Window { width: 1000; height: 640; visible: true; color: \"#f4f4f6\"\n"
    "    Column { Button { text: \"Notes\" } TextField { placeholderText: \"Search\" } } }\n";

// Shows `document`'s window and leaves at its first frame; false when it
// did not load.
inline bool showAndLeaveAtFirstFrame(QQmlApplicationEngine& engine, const char* document) {
    engine.loadData(document);
    if (engine.rootObjects().isEmpty()) return false;
    leaveAtFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
    return true;
}

} // namespace bench
