#pragma once

// The realtime client's state and its rules of the voice request pipeline.
// Private to the client.

#include "VelloraCloudIntegration/VoiceRequestPipeline.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

#include <QString>
#include <QStringView>
#include <memory>

namespace vellora {

struct VoiceCloudClient::State : VoiceRequestAccount {};

namespace voicecloud {

using ClientState = std::shared_ptr<const VoiceCloudClient::State>;

constexpr double availabilityTimeout = 15.0;
constexpr double requestTimeout = VoiceRequestCall::defaultTimeout;
constexpr qint64 maximumAnswerBytes = 1'048'576;

// Answers of at most 1 MiB; a path without "..", "#" or "?", the only query
// being "talkPolicy=1"; the token guard and a changed token fail signed
// out; a transport failure is offline; failing statuses are classified by
// VoiceCloudClient::failure; an answer that does not decode is an invalid
// response of its status.
struct RequestRules {
    static constexpr qint64 answerLimit = maximumAnswerBytes;
    static QString address(const CloudVoiceIdentity& identity, const VoiceRequestCall& call);
    static VoiceCloudFailure signedOut() { return VoiceCloudFailure::signedOut(); }
    static VoiceCloudFailure accountChanged() { return VoiceCloudFailure::signedOut(); }
    [[noreturn]] static void transportFailed() { throw VoiceCloudFailure::offline(); }
    static VoiceCloudFailure refusal(const CloudVoiceHTTPResponse& response) { return VoiceCloudClient::failure(response); }
    static void checkAnswer(const CloudVoiceHTTPResponse&) {}
    static VoiceCloudFailure unreadable(const CloudVoiceHTTPResponse& response) {
        return VoiceCloudFailure::invalidResponse(response.status);
    }
};

using Pipeline = VoiceRequestPipeline<RequestRules>;
using Call = VoiceRequestCall;

// The query of a request that asks for the talk policy too.
inline constexpr QStringView talkPolicyQuery = u"talkPolicy=1";

} // namespace voicecloud
} // namespace vellora
