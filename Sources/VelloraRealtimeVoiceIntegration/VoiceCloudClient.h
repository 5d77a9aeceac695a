#pragma once

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudIntegration/CloudVoiceTransport.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudAvailability.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkHistory.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkPolicy.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vellora {

// The client of the service's realtime voice API for one account: billed
// Talk and live-transcription sessions, renewals, close reports, the
// assistant's tool calls. An immutable handle (copies share one state); it
// keeps nothing between calls, logs nothing and never retries.
//
// Every operation checks its arguments first (nothing is sent when they
// fail), reads the account's token before its request and again once the
// answer has arrived (before its status is looked at), sends one JSON
// request under the base's "voice/" path with a 1 MiB answer cap, and
// checks the decoded answer against what it asked. Failures are
// VoiceCloudFailure, except a malformed identifier argument or answer
// identifier, which fails with the identifier guard's CloudVoiceError; a
// stop throws CancelledError. Operations run on the calling thread (which
// must run an event loop) and may overlap.
class VoiceCloudClient {
public:
    using Credential = std::function<QString()>;

    // Validates the identity (its error passed on), then reads the
    // credential once: that token is the one every call must still find.
    VoiceCloudClient(CloudVoiceIdentity identity, Credential credential, std::shared_ptr<const CloudVoiceTransport> transport);

    const CloudVoiceIdentity& identity() const noexcept;

    // Nothing when the service answers 404 (no realtime voice for this client).
    QCoro::Task<std::optional<VoiceCloudAvailability>> availability(bool talkPolicy, std::stop_token stop = {}) const;

    struct LiveRequest {
        QString operationID;
        QString sdp;
        QString language;     // "auto", "en" or "ro"
        QString instructions; // at most 4,000 bytes
        std::optional<VoiceCloudSessionPolicy> sessionPolicy{};
        std::optional<QString> continuationOf{};
        qint64 toolContract = VoiceCloudTool::contract;
        bool talkHistory = false;
        std::optional<std::vector<VoiceCloudTalkHistory::ResumeTurn>> resumeHistory{};
        std::optional<QString> contextNoteID{};
    };
    QCoro::Task<VoiceCloudLiveOpening> openLive(LiveRequest request, std::stop_token stop = {}) const;
    // The checks openLive makes before it sends anything; throws what it
    // would throw (CloudVoiceError, VoiceCloudFailure invalidRequest).
    static void checkLive(const LiveRequest& request);

    struct TranscriptionRequest {
        QString operationID;
        QString sdp;
        QStringList languages;
        QStringList keywords;
        QString prompt;
        std::optional<QString> delay{};
        QString turnDetection = QStringLiteral("server_vad");
    };
    // An answer offering a client secret is closed at once (reason
    // "transport_unsupported") and fails unavailable, 201, code
    // VoiceCloudFailure::transportUnsupported.
    QCoro::Task<VoiceCloudTranscriptionOpening> openTranscription(TranscriptionRequest request, std::stop_token stop = {}) const;

    QCoro::Task<VoiceCloudRenewal> renew(QString sessionID, qint64 targetSeconds, std::stop_token stop = {}) const;
    // Reported seconds are sent rounded to a tenth and held to 0…86,400.
    QCoro::Task<VoiceCloudCloseReceipt> close(QString sessionID, double reportedSeconds, std::optional<double> providerSeconds,
                                              QString reason, std::stop_token stop = {}) const;
    QCoro::Task<VoiceCloudCloseReceipt> closeOperation(QString operationID, double reportedSeconds,
                                                       std::optional<double> providerSeconds, QString reason,
                                                       std::stop_token stop = {}) const;
    QCoro::Task<VoiceCloudToolReceipt> toolCall(QString sessionID, QString callID, QString name, QString arguments,
                                                std::stop_token stop = {}) const;
    QCoro::Task<VoiceCloudToolCallListing> toolCalls(QString sessionID, std::stop_token stop = {}) const;
    QCoro::Task<VoiceCloudSession> snapshot(QString sessionID, std::stop_token stop = {}) const;

    // The failure of an answer whose status lies outside 200…299. Pure.
    static VoiceCloudFailure failure(const CloudVoiceHTTPResponse& response);
    // The retry-after header's seconds: a C-locale floating-point text that
    // fills the whole value, within 0…86,400.
    static std::optional<double> retryAfter(const QString& value);

    struct State;

private:
    std::shared_ptr<const State> m_state;
};

} // namespace vellora
