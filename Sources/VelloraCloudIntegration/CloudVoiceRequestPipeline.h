#pragma once

// The credential guard and the JSON request pipeline shared by the
// record-mode operations and the upload. Private to the client.

#include "VelloraCloudIntegration/CloudVoiceClient.h"
#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/RecordJson.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellora {

struct CloudVoiceClient::State {
    CloudVoiceIdentity identity;
    Credential credential;
    QString expectedCredential;
    std::shared_ptr<const CloudVoiceTransport> transport;
    Clock now;
};

namespace cloudvoice {

using ClientState = std::shared_ptr<const CloudVoiceClient::State>;

constexpr double jsonTimeout = 30.0;
constexpr double completionTimeout = 75.0;

CloudVoiceError accountChanged();

// The credential guard: a stop throws CancelledError; the credential's own
// failure passes; a token other than the expected one, empty, over 8,192
// bytes or holding a byte outside 0x21 to 0x7E fails with the 401
// sign-in sentence.
QString token(const CloudVoiceClient::State& state, const std::stop_token& stop);

// One request under "voice/" + `path`; returns the body of a 2xx answer of
// at most 24 MiB. The token is read before sending and again once the
// answer has arrived, before its status is looked at.
QCoro::Task<QByteArray> send(ClientState state, QByteArray method, QString path, std::optional<QByteArray> body,
                             double timeout, std::stop_token stop);

CloudVoiceError unreadableAnswer();

template <typename Record>
QCoro::Task<Record> request(ClientState state, QByteArray method, QString path, std::optional<QByteArray> body,
                            double timeout, std::stop_token stop) {
    const QByteArray answer = co_await send(state, std::move(method), std::move(path), std::move(body), timeout, stop);
    try {
        co_return Record::fromJson(record::parse(answer));
    } catch (const DecodingError&) {
        throw unreadableAnswer();
    }
}

} // namespace cloudvoice
} // namespace vellora

namespace vellora::cloudvoice {

// A decimal integer as written: an optional "+" or "-", then one or more
// ASCII digits, nothing else; none when it is not one or does not fit.
std::optional<qint64> readDecimal(QStringView text);

} // namespace vellora::cloudvoice
