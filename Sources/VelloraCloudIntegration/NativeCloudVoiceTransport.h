#pragma once

#include "VelloraCloudIntegration/CloudVoiceTransport.h"

namespace vellora {

// The voice transport over one isolated HTTP exchange per call
// (http::exchange: a network manager of its own, no cookies, cache or
// credentials, a 3xx returned and never followed, the cap enforced from
// Content-Length and at every piece of data). Proxy and TLS are Qt's
// defaults; no client certificate is ever offered. Failures, all status 0:
// "Invalid voice request limits." (nothing sent), "The voice response
// exceeds its size limit. Your source was kept." (partial body dropped),
// "Could not connect to cloud voice. Your saved recording was kept." (no
// connection, time-out, TLS, a refused certificate demand), "Invalid voice
// response."; a stop throws CancelledError. Has no state; calls share
// nothing.
class NativeCloudVoiceTransport final : public CloudVoiceTransport {
public:
    QCoro::Task<CloudVoiceHTTPResponse> send(CloudVoiceRequest request, qint64 maximumResponseBytes, double timeoutSeconds,
                                             std::stop_token stop = {}) const override;
};

} // namespace vellora
