#pragma once

// The record-mode client's state, its rules of the voice request pipeline
// and what its operation files share. Private to the client.

#include "VelloraCloudIntegration/VoiceRequestPipeline.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace vellora {

struct CloudVoiceClient::State : VoiceRequestAccount {
    Clock now;
};

namespace cloudvoice {

using ClientState = std::shared_ptr<const CloudVoiceClient::State>;

constexpr double jsonTimeout = 30.0;
constexpr double completionTimeout = 75.0;

CloudVoiceError accountChanged();

// Answers of at most 24 MiB; a path that is a relative reference (its own
// query allowed); the token guard fails with the 401 sign-in sentence;
// transport failures pass unchanged; failing statuses take the sentence
// table; an answer that does not decode is "could not be read".
struct RequestRules {
    static constexpr qint64 answerLimit = CloudVoiceTransport::maximumResponseLimit;
    static QString address(const CloudVoiceIdentity& identity, const VoiceRequestCall& call);
    static CloudVoiceError signedOut();
    static CloudVoiceError accountChanged() { return cloudvoice::accountChanged(); }
    [[noreturn]] static void transportFailed() { throw; }
    static CloudVoiceError refusal(const CloudVoiceHTTPResponse& response) {
        return CloudVoiceClient::statusError(response.status);
    }
    static void checkAnswer(const CloudVoiceHTTPResponse& response);
    static CloudVoiceError unreadable(const CloudVoiceHTTPResponse& response);
};

using Pipeline = VoiceRequestPipeline<RequestRules>;
using Call = VoiceRequestCall;

// A decimal integer as written: an optional "+" or "-", then one or more
// ASCII digits, nothing else; none when it is not one or does not fit.
std::optional<qint64> readDecimal(QStringView text);

} // namespace cloudvoice
} // namespace vellora
