#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraSupport/ContinuousSleep.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <stop_token>
#include <vector>

namespace vellora {

// The retry loop of a close report: a close that collides with work still
// running on the service (a conflict) and other passing failures are
// retried on separate counters with their own waits, the service's
// retry-after honoured within fixed bounds. Main thread.
namespace CloudVoiceCloseRetry {

// The waits after close conflicts, in seconds.
inline const std::vector<double> conflictDelays{1, 2, 4, 8, 10, 10, 10, 10};

struct Options {
    std::vector<double> transitDelays;
    std::vector<double> conflictDelays = CloudVoiceCloseRetry::conflictDelays;
    // Asked after every VoiceCloudFailure; false ends the loop. Empty: always true.
    std::function<bool()> proceed{};
    // Called before every wait with the attempt number (1 before the first retry).
    std::function<void(int attempt, const VoiceCloudFailure&)> retried{};
    // The waits run on the continuous clock; a stop cuts a wait short and
    // the next request follows at once.
    Sleeper sleep = continuousSleeper();
    std::stop_token stop{};
};

// The receipt of the first request that succeeds; otherwise the last
// request's error, unchanged. Errors that are not VoiceCloudFailure end the
// loop at once.
QCoro::Task<VoiceCloudCloseReceipt> send(Options options, std::function<QCoro::Task<VoiceCloudCloseReceipt>()> request);

} // namespace CloudVoiceCloseRetry

} // namespace vellora
