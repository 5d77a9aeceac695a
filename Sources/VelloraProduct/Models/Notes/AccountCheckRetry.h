#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <vector>

namespace vellora {

// Waits the given number of seconds on the main thread. A pause that is cut
// short returns early; it never throws.
using NotesPause = std::function<QCoro::Task<>(double seconds)>;

// The standard pause: a monotonic timer of that many seconds.
QCoro::Task<> sleepSeconds(double seconds);

// The pauses of the saved-account retries and of the keychain writes of a
// renewed session.
struct AccountCheckRetry {
    std::vector<double> delays;         // before each retry of the account check
    std::vector<double> keychainDelays; // between attempts to store a renewed session
    NotesPause pause;

    AccountCheckRetry(std::vector<double> delays, std::vector<double> keychainDelays, NotesPause pause = sleepSeconds)
        : delays(std::move(delays)), keychainDelays(std::move(keychainDelays)), pause(std::move(pause)) {}

    // 3, 10, 30, 60 and 120 s; keychain 1, 2 and 4 s; the standard pause.
    static AccountCheckRetry standard();
};

} // namespace vellora
