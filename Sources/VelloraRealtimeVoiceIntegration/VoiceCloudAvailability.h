#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkPolicy.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// The availability answer: whether each kind of realtime session may open
// now, prices, balance, reasons and limits. Read from JSON (DecodingError
// for a missing or mistyped field); a plain value; any thread.
struct VoiceCloudAvailability {
    enum class Kind { transcription, live };

    template <typename T>
    struct PerKind {
        std::optional<T> transcription;
        std::optional<T> live;
        const std::optional<T>& operator[](Kind kind) const { return kind == Kind::live ? live : transcription; }
        friend bool operator==(const PerKind&, const PerKind&) = default;
    };

    struct Limits {
        std::optional<qint64> openSessions;
        std::optional<qint64> maxOpenSessions;
        std::optional<qint64> dailySecondsRemaining;
        friend bool operator==(const Limits&, const Limits&) = default;
    };

    bool transcription = false;
    bool live = false;
    std::optional<PerKind<qint64>> creditsPerMinute;
    std::optional<qint64> balance;
    std::optional<qint64> heldCredits;
    std::optional<PerKind<QString>> reasons;
    std::optional<Limits> limits;
    std::optional<VoiceCloudTalkCapability> talkPolicy;

    // Nothing when `kind` may open now; otherwise the failure that says why.
    std::optional<VoiceCloudFailure> refusal(Kind kind) const;

    static VoiceCloudAvailability fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudAvailability&, const VoiceCloudAvailability&) = default;
};

} // namespace vellora
