#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"
#include "VelloraSupport/ContinuousSleep.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <vector>

namespace vellora {

// One tool call posted to the service, repeated under the same call id
// across passing failures on two separate budgets: transit failures wait
// the fixed delays, a call the service still works on (a transient
// conflict) waits the service's retry-after held to 0.2…5 s. Main thread.
// The retry budgets of a relayed call.
struct TalkRelayRetries {
    std::vector<double> transitDelays{0.5, 1.0, 2.0};
    int inProgressRetries = 10;
    // Waits run on the boot clock; a stop ends a wait early and the retry
    // follows at once.
    Sleeper sleep = continuousSleeper();
};

class TalkRelayCall {
public:
    using Options = TalkRelayRetries;

    // Built through its constructor: GCC 12 destroys a brace-initialised
    // aggregate temporary twice when it is an argument of a coroutine.
    struct Request {
        Request(QString sessionID, QString callID, QString name, QString arguments)
            : sessionID(std::move(sessionID)), callID(std::move(callID)), name(std::move(name)), arguments(std::move(arguments)) {
        }
        QString sessionID;
        QString callID;
        QString name;
        QString arguments;
    };

    // `client` builds the account's voice client afresh for every attempt
    // (its failure counts as the attempt's); `runIsCurrent` is asked after
    // every failed attempt and every wait: false throws that failure.
    TalkRelayCall(std::function<VoiceCloudClient()> client, std::function<bool()> runIsCurrent, Options options = {});

    // The receipt of the first attempt that succeeds. Throws the last
    // attempt's VoiceCloudFailure when the retries stop, and any other
    // error at once.
    QCoro::Task<VoiceCloudToolReceipt> send(Request request) const;

    // The wait before the next attempt after `failure`, given the counts
    // spent so far; none when it must be thrown.
    static std::optional<double> nextWait(const VoiceCloudFailure& failure, const Options& options, int transit, int inProgress);

private:
    std::function<VoiceCloudClient()> m_client;
    std::function<bool()> m_runIsCurrent;
    Options m_options;
};

} // namespace vellora
