#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudAvailability.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace vellora {

class VoiceContext;
class VoiceWork;

// What a cloud recording needs of the cloud talk engine, which owns both for
// the whole application: the one sweep of cloud voice sessions an earlier run
// left open, and the account's cloud voice availability. Main thread only.
class CloudRecordTalkEngine {
public:
    virtual ~CloudRecordTalkEngine() = default;

    // Closes and reports what earlier runs left open; never fails.
    virtual QCoro::Task<> finishOpenSessions() = 0;
    // Asks the service again (also when an answer is recent with `force`);
    // never fails: the outcome is in the three readings below.
    virtual QCoro::Task<> refreshAvailability(bool force) = 0;
    // Whether cloud voice is switched on for the account; none while unknown.
    virtual std::optional<bool> cloudVoiceEnabled() const = 0;
    // The last availability answer; none when there is none.
    virtual std::optional<VoiceCloudAvailability> serviceAvailability() const = 0;
    // Why the last check failed, as a user sentence.
    virtual std::optional<QString> availabilityProblem() const = 0;
    // The service said cloud voice is not available: enabled false, no answer.
    virtual void markNotAvailable() = 0;

    // The notes model's cloud talk engine: its sweep and its availability.
    static std::shared_ptr<CloudRecordTalkEngine> of(VoiceContext& context, VoiceWork& voice);
};

} // namespace vellora
