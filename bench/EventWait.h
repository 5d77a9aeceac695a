#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace bench {

// Work that runs beside the window is awaited in the event loop, not spun
// for: sleeps until `signal` of `sender` finds `done()` true, at most 10 s.
// Returns done().
template <typename Sender, typename Signal, typename Done>
bool waitUntil(const Sender* sender, Signal signal, Done&& done) {
    if (done()) return true;
    QEventLoop waiting;
    QObject::connect(sender, signal, &waiting, [&] {
        if (done()) waiting.quit();
    });
    // A timer of the wait's own, gone with it: a single shot would stay
    // pending for its 10 s after the wait, and thousands of waits would
    // leave thousands of timers for the next benchmarks' event loop.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &waiting, &QEventLoop::quit);
    deadline.start(10'000);
    waiting.exec();
    return done();
}

} // namespace bench
