#pragma once

// The credential guard and the JSON request pipeline of both voice clients.
// The steps are the same for the record-mode and the realtime client; what
// differs (the address rules, the answer cap, which failure each fault
// becomes) is the client's rules type, kept beside the client. Private to
// the voice clients.

#include "VelloraCloudIntegration/BearerToken.h"
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudIntegration/CloudVoiceTransport.h"
#include "VelloraSupport/DecodingError.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/RecordJson.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace vellora {

// The account a voice client sends for: its checked identity, the reader of
// the account's current token, the token read when the client was built
// (the one every call must still find) and the transport.
struct VoiceRequestAccount {
    CloudVoiceIdentity identity;
    std::function<QString()> credential;
    QString expectedCredential;
    std::shared_ptr<const CloudVoiceTransport> transport;
};

// One request under the base's "voice/" path. Built through its
// constructor: GCC 12 destroys a brace-initialised aggregate temporary twice
// when it is an argument inside a coroutine.
struct VoiceRequestCall {
    static constexpr double defaultTimeout = 30.0;

    VoiceRequestCall(QByteArray method, QString path, std::optional<QByteArray> body = std::nullopt,
                     double timeout = defaultTimeout, std::vector<std::pair<QByteArray, QByteArray>> headers = {},
                     QString query = {})
        : method(std::move(method)), path(std::move(path)), body(std::move(body)), timeout(timeout), headers(std::move(headers)),
          query(std::move(query)) {}

    QByteArray method;
    QString path;
    // None sends no body and no content type.
    std::optional<QByteArray> body;
    double timeout = defaultTimeout;
    // Set after the standard fields, each replacing one of the same name.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // A query the client's address rules add to the address; empty for none.
    QString query;
};

// What a voice client decides in the pipeline. Each function returns (or
// throws) the client's own failure:
// - answerLimit: the transport's cap on the answer;
// - address(identity, call): the checked address text, or throws;
// - signedOut(): the credential guard refused the token;
// - accountChanged(): the token after the answer is not the one sent;
// - transportFailed(): called inside the handler of a transport failure
//   other than a stop; rethrows it or throws the client's own;
// - refusal(response): a status outside 200…299;
// - checkAnswer(response): a 2xx answer, which it may still refuse;
// - unreadable(response): a 2xx body that does not decode as the record.
template <typename Rules>
concept VoiceRequestRules = requires(const CloudVoiceIdentity& identity, const VoiceRequestCall& call,
                                     const CloudVoiceHTTPResponse& response) {
    { Rules::answerLimit } -> std::convertible_to<qint64>;
    { Rules::address(identity, call) } -> std::same_as<QString>;
    { Rules::signedOut() } -> std::derived_from<Error>;
    { Rules::accountChanged() } -> std::derived_from<Error>;
    Rules::transportFailed();
    { Rules::refusal(response) } -> std::derived_from<Error>;
    Rules::checkAnswer(response);
    { Rules::unreadable(response) } -> std::derived_from<Error>;
};

template <VoiceRequestRules Rules>
struct VoiceRequestPipeline {
    // The credential guard: a stop throws CancelledError; the credential's
    // own failure passes; a token other than the expected one, empty, over
    // 8,192 bytes or holding a byte outside 0x21 to 0x7E fails signed out.
    static QString token(const VoiceRequestAccount& account, const std::stop_token& stop) {
        if (stop.stop_requested()) throw CancelledError();
        const QString current = account.credential();
        if (current != account.expectedCredential || !isSendableBearerToken(current)) throw Rules::signedOut();
        return current;
    }

    // One request; returns the accepted 2xx answer (status and body). The
    // token is read before sending and again once the answer has arrived,
    // before its status is looked at.
    static QCoro::Task<CloudVoiceHTTPResponse> send(std::shared_ptr<const VoiceRequestAccount> account, VoiceRequestCall call,
                                                    std::stop_token stop) {
        const QString sent = token(*account, stop);
        CloudVoiceRequest request;
        request.method = std::move(call.method);
        request.url = Rules::address(account->identity, call);
        request.headers.emplace_back("Authorization", QByteArray("Bearer ") + sent.toLatin1());
        request.headers.emplace_back("Accept", "application/json");
        if (call.body) request.headers.emplace_back("Content-Type", "application/json");
        for (auto& [name, value] : call.headers) {
            std::erase_if(request.headers, [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
            request.headers.emplace_back(name, value);
        }
        request.body = std::move(call.body);

        CloudVoiceHTTPResponse response;
        try {
            response = co_await account->transport->send(std::move(request), Rules::answerLimit, call.timeout, stop);
        } catch (const CancelledError&) {
            throw;
        } catch (const std::exception&) {
            Rules::transportFailed();
        }
        // An answer that arrives after a sign-out or an account switch is
        // discarded, whatever it says.
        if (token(*account, stop) != sent) throw Rules::accountChanged();
        if (response.status < 200 || response.status > 299) throw Rules::refusal(response);
        Rules::checkAnswer(response);
        co_return response;
    }

    // One request whose 2xx body decodes as `Record` (a static
    // fromJson(const QJsonValue&)).
    template <typename Record>
    static QCoro::Task<Record> request(std::shared_ptr<const VoiceRequestAccount> account, VoiceRequestCall call,
                                       std::stop_token stop) {
        const CloudVoiceHTTPResponse answer = co_await send(std::move(account), std::move(call), stop);
        try {
            co_return Record::fromJson(record::parse(answer.data));
        } catch (const DecodingError&) {
            throw Rules::unreadable(answer);
        }
    }
};

} // namespace vellora
