#pragma once

// What the start-up probes do at their first frame.
#include <QObject>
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

} // namespace bench
