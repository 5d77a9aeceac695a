/*
 * Repeats a close request until it yields a receipt, fails for good or runs out of waits. Each
 * failure is sorted as a close conflict, a transient failure or a final one, and the first two
 * spend separate lists of delays.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceCloseRetry.h"

#include <algorithm>
#include <optional>

namespace vellora::CloudVoiceCloseRetry {

namespace {

bool isCloseConflict(const VoiceCloudFailure& failure) {
    return failure.kind().kind == VoiceCloudFailure::Case::conflict
           && (!failure.code() || *failure.code() == u"voice_cloud_conflict");
}

bool carriesHint(VoiceCloudFailure::Case kind) {
    using C = VoiceCloudFailure::Case;
    return kind == C::dailyLimit || kind == C::conflict || kind == C::rateLimited || kind == C::unavailable;
}

} // namespace

QCoro::Task<VoiceCloudCloseReceipt> send(Options options, std::function<QCoro::Task<VoiceCloudCloseReceipt>()> request) {
    std::size_t conflicts = 0, transits = 0;
    for (;;) {
        std::optional<VoiceCloudFailure> failure;
        try {
            co_return co_await request();
        } catch (const VoiceCloudFailure& f) {
            failure = f;
        }
        // Asked before any delay is spent, so a refusal rethrows this failure at once.
        if (options.proceed && !options.proceed()) throw *failure;
        const std::optional<double> hint = failure->kind().retryAfter;
        double wait = 0;
        if (isCloseConflict(*failure)) {
            if (conflicts >= options.conflictDelays.size()) throw *failure;
            // A hint only lengthens this wait, and only up to 5: delay 1 with hint 30 waits 5,
            // delay 10 stays 10.
            wait = std::max(options.conflictDelays[conflicts], std::min(hint.value_or(0), 5.0));
            ++conflicts;
        } else if (failure->isTransient()) {
            if (transits >= options.transitDelays.size()) throw *failure;
            // Here a hint replaces the delay: 0 becomes 0.2 and 60 becomes 5.
            wait = carriesHint(failure->kind().kind) && hint ? std::clamp(*hint, 0.2, 5.0) : options.transitDelays[transits];
            ++transits;
        } else {
            throw *failure;
        }
        if (options.retried) options.retried(int(conflicts + transits), *failure);
        co_await options.sleep(wait, options.stop);
    }
}

} // namespace vellora::CloudVoiceCloseRetry
