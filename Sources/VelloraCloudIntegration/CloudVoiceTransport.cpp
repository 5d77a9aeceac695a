#include "VelloraCloudIntegration/CloudVoiceTransport.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"

namespace vellora {

void CloudVoiceTransport::checkLimits(qint64 maximumResponseBytes, double timeoutSeconds) {
    // Written so that a time-out that is not a number fails too.
    const bool timeoutInRange = timeoutSeconds >= minimumTimeout && timeoutSeconds <= maximumTimeout;
    if (maximumResponseBytes < 1 || maximumResponseBytes > maximumResponseLimit || !timeoutInRange)
        throw CloudVoiceError(QStringLiteral("Invalid voice request limits."));
}

} // namespace vellora
