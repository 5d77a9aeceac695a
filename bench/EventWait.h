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
    QTimer::singleShot(10'000, &waiting, &QEventLoop::quit);
    waiting.exec();
    return done();
}

} // namespace bench
