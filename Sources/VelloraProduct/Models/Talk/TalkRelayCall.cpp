/*
 * Posts one tool call and repeats it until it succeeds, fails for good, spends a retry budget or
 * loses its run. The loop in send owns both counters, and nextWait only turns them and the failure
 * into a wait or a refusal, so separate sends share no counts.
 */
#include "VelloraProduct/Models/Talk/TalkRelayCall.h"

#include "VelloraDiagnostics/DiagnosticLog.h"

#include <algorithm>

namespace vellora {

TalkRelayCall::TalkRelayCall(std::function<VoiceCloudClient()> client, std::function<bool()> runIsCurrent, Options options)
    : m_client(std::move(client)), m_runIsCurrent(std::move(runIsCurrent)), m_options(std::move(options)) {}

std::optional<double> TalkRelayCall::nextWait(const VoiceCloudFailure& failure, const Options& options, int transit,
                                              int inProgress) {
    if (!failure.isTransient()) return std::nullopt;
    if (failure.kind().kind == VoiceCloudFailure::Case::conflict) {
        if (inProgress >= options.inProgressRetries) return std::nullopt;
        // A missing retry-after counts as 1 s; 30 becomes 5 and 0 becomes 0.2.
        return std::clamp(failure.kind().retryAfter.value_or(1.0), 0.2, 5.0);
    }
    if (transit >= int(options.transitDelays.size())) return std::nullopt;
    // With the default delays the waits are 0.5, 1 and 2 s, so the fourth transit failure is
    // thrown.
    return options.transitDelays[std::size_t(transit)];
}

QCoro::Task<VoiceCloudToolReceipt> TalkRelayCall::send(Request request) const {
    // Copies: the caller may be gone once the first request suspends.
    const auto client = m_client;
    const auto runIsCurrent = m_runIsCurrent;
    const Options options = m_options;
    const DiagnosticLog log{DiagnosticCategory::cloudTalk};
    int transit = 0, inProgress = 0;
    for (;;) {
        std::optional<VoiceCloudFailure> failure;
        try {
            co_return co_await client().toolCall(request.sessionID, request.callID, request.name, request.arguments);
        } catch (const VoiceCloudFailure& error) {
            // Kept outside the handler because C++ forbids co_await inside a catch block, and the
            // wait below needs one.
            failure = error;
        }
        if (!runIsCurrent()) throw *failure;
        const std::optional<double> wait = nextWait(*failure, options, transit, inProgress);
        if (!wait) throw *failure;
        co_await options.sleep(*wait, {});
        // Counted only after nextWait has read the counters, so the first failure of each kind
        // sees 0.
        if (failure->kind().kind == VoiceCloudFailure::Case::conflict)
            ++inProgress;
        else
            ++transit;
        log.notice("Cloud Talk tool call retried: call=", Hashed(request.callID),
                   " code=", Public(failure->code().value_or(QString())), " transit=", Public(transit),
                   " inProgress=", Public(inProgress));
        // The run may have ended during the sleep; without this test the call would be posted
        // again for it.
        if (!runIsCurrent()) throw *failure;
    }
}

} // namespace vellora
