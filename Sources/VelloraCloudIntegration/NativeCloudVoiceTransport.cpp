/*
 * Carries one voice request over http::exchange and turns the outcome into a response or an
 * exception. Limits and an early stop are checked before anything is sent. HTTP error statuses
 * such as 404 come back as ordinary responses; only failed exchanges and non-positive statuses
 * throw.
 */
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/HttpExchange.h"

#include <cmath>

namespace vellora {
namespace {

constexpr qsizetype maximumHeaderValueBytes = 1'024;
constexpr std::size_t maximumHeaderFields = 64;

// Oversized values and fields beyond the limit are skipped without failing the response. A
// repeated name keeps its last accepted value, but once 64 names are stored even a repeat is
// skipped.
std::map<QString, QString> headerMap(const QList<http::Header>& fields) {
    std::map<QString, QString> headers;
    for (const auto& [name, value] : fields) {
        if (value.size() > maximumHeaderValueBytes || headers.size() >= maximumHeaderFields) continue;
        headers[QString::fromLatin1(name)] = QString::fromUtf8(value);
    }
    return headers;
}

QCoro::Task<CloudVoiceHTTPResponse> exchange(CloudVoiceRequest request, qint64 maximumResponseBytes, double timeoutSeconds,
                                             std::stop_token stop) {
    CloudVoiceTransport::checkLimits(maximumResponseBytes, timeoutSeconds);
    if (stop.stop_requested()) throw CancelledError();

    http::Request wire;
    wire.method = std::move(request.method);
    wire.url = std::move(request.url);
    for (auto& header : request.headers) wire.headers.append(std::move(header));
    wire.body = std::move(request.body);
    // Rounds to whole milliseconds: 2.5 seconds becomes 2500.
    wire.timeout = std::chrono::milliseconds(std::llround(timeoutSeconds * 1000.0));

    std::optional<http::Response> answer;
    std::optional<http::ExchangeError::Kind> failure;
    try {
        answer = co_await http::exchange(std::move(wire), maximumResponseBytes, stop);
    } catch (const http::ExchangeError& error) {
        // Only the kind is kept, and it is sorted out after the try block; exceptions of other
        // types pass straight to the caller.
        failure = error.kind();
    }
    if (failure == http::ExchangeError::Kind::tooLarge)
        throw CloudVoiceError(QStringLiteral("The voice response exceeds its size limit. Your source was kept."));
    if (failure) {
        // A stop can surface as an ordinary exchange failure, so the token is asked again before
        // blaming the connection. An oversized response was already reported above, even if a stop
        // came too.
        if (stop.stop_requested()) throw CancelledError();
        throw CloudVoiceError(QStringLiteral("Could not connect to cloud voice. Your saved recording was kept."));
    }
    if (answer->head.status <= 0) throw CloudVoiceError(QStringLiteral("Invalid voice response."));
    co_return CloudVoiceHTTPResponse{answer->head.status, std::move(answer->body), headerMap(answer->head.headers)};
}

} // namespace

QCoro::Task<CloudVoiceHTTPResponse> NativeCloudVoiceTransport::send(CloudVoiceRequest request, qint64 maximumResponseBytes,
                                                                    double timeoutSeconds, std::stop_token stop) const {
    // A free coroutine: the call does not depend on this object staying alive.
    return exchange(std::move(request), maximumResponseBytes, timeoutSeconds, std::move(stop));
}

} // namespace vellora
