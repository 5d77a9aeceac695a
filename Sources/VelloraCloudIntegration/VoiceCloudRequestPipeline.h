#pragma once

// The credential guard and the JSON request pipeline of the realtime voice
// client. Private to the client.

#include "VelloraCloudIntegration/VoiceCloudClient.h"
#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/RecordJson.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace vellora {

struct VoiceCloudClient::State {
    CloudVoiceIdentity identity;
    Credential credential;
    QString expectedCredential;
    std::shared_ptr<const CloudVoiceTransport> transport;
};

namespace voicecloud {

using ClientState = std::shared_ptr<const VoiceCloudClient::State>;

constexpr double availabilityTimeout = 15.0;
constexpr double requestTimeout = 30.0;
constexpr qint64 maximumAnswerBytes = 1'048'576;

// Built through its constructor: GCC 12 destroys a brace-initialised
// aggregate temporary twice when it is an argument inside a coroutine.
struct Call {
    Call(QByteArray method, QString path, std::optional<QByteArray> body = std::nullopt,
         std::vector<std::pair<QByteArray, QByteArray>> headers = {}, double timeout = requestTimeout, bool talkPolicyQuery = false)
        : method(std::move(method)), path(std::move(path)), body(std::move(body)), headers(std::move(headers)), timeout(timeout),
          talkPolicyQuery(talkPolicyQuery) {}
    QByteArray method;
    QString path;
    std::optional<QByteArray> body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    double timeout = requestTimeout;
    bool talkPolicyQuery = false;
};

// The credential guard: a stop throws CancelledError; the credential's own
// failure passes; a token other than the expected one, empty, over 8,192
// bytes or holding a byte outside 0x21 to 0x7E is the signed-out failure.
QString token(const VoiceCloudClient::State& state, const std::stop_token& stop);

// One request; returns the 2xx answer (status and body).
QCoro::Task<CloudVoiceHTTPResponse> send(ClientState state, Call call, std::stop_token stop);

template <typename Record>
QCoro::Task<Record> request(ClientState state, Call call, std::stop_token stop) {
    const CloudVoiceHTTPResponse answer = co_await send(std::move(state), std::move(call), stop);
    try {
        co_return Record::fromJson(record::parse(answer.data));
    } catch (const DecodingError&) {
        throw VoiceCloudFailure::invalidResponse(answer.status);
    }
}

} // namespace voicecloud
} // namespace vellora
