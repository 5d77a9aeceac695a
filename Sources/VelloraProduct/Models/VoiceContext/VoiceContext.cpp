/*
 * Builds the record and the realtime voice client from the current session and the caller's
 * transport, and throws each client's own kind of error when no cloud account is signed in.
 */
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

namespace vellora {

CloudVoiceClient VoiceContext::recordClient(std::shared_ptr<const CloudVoiceTransport> transport) const {
    if (!signedIn())
        throw CloudVoiceError(QStringLiteral("Sign in to use cloud voice. Recording on this computer stays free."), 401);
    // signedIn() has just shown that the session holds a value. It does not require a confirmed
    // account.
    return service().voice(*session(), std::move(transport));
}

VoiceCloudClient VoiceContext::realtimeClient(std::shared_ptr<const CloudVoiceTransport> transport) const {
    if (!signedIn()) throw VoiceCloudFailure::signedOut();
    return service().voiceCloud(*session(), std::move(transport));
}

} // namespace vellora
