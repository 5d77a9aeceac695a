#pragma once

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <map>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace vellora {

// One prepared HTTP request of a voice client, sent exactly as built.
struct CloudVoiceRequest {
    QByteArray method;
    // The address as text; the clients check it through UrlParts before
    // they hand it over.
    QString url;
    // Header fields in the order they are set.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // None sends no body (and no content length).
    std::optional<QByteArray> body;
};

// The answer of one exchange, whatever its status (a 3xx, 4xx or 5xx is an
// answer too): the status, the whole body (at most the caller's cap) and
// the header fields, names lower-cased, values of at most 1,024 UTF-8 bytes,
// at most 64 of them (a later field replaces an earlier one of the same name).
struct CloudVoiceHTTPResponse {
    int status = 0;
    QByteArray data;
    std::map<QString, QString> headers;
};

// Sends one voice request and returns its answer. Limits: the cap lies in
// 1 to 25,165,824 bytes and the time-out in 1 to 180 seconds, else
// CloudVoiceError "Invalid voice request limits." and nothing is sent.
// Every failure is a CloudVoiceError (status 0) with its sentence; a stop
// (before or during the exchange) throws CancelledError. Runs on the calling
// thread, which must run an event loop; calls share nothing.
class CloudVoiceTransport {
public:
    static constexpr qint64 maximumResponseLimit = 25'165'824;
    static constexpr double minimumTimeout = 1.0;
    static constexpr double maximumTimeout = 180.0;

    virtual ~CloudVoiceTransport() = default;

    virtual QCoro::Task<CloudVoiceHTTPResponse> send(CloudVoiceRequest request, qint64 maximumResponseBytes,
                                                     double timeoutSeconds, std::stop_token stop = {}) const = 0;

    // Throws "Invalid voice request limits." unless both lie in their ranges
    // (a time-out that is not a number is outside).
    static void checkLimits(qint64 maximumResponseBytes, double timeoutSeconds);
};

} // namespace vellora
