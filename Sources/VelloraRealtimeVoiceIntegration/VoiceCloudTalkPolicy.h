#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace vellora {

namespace json {
class OrderedObject;
}

// The time rules of a Talk conversation: what the client asks for, what the
// service granted, and how the service describes the feature. Decoding
// checks shapes only (DecodingError); contents are judged by isValid and
// isSupported. Plain values; any thread.

// The policy a Talk opening asks for.
struct VoiceCloudSessionPolicy {
    qint64 version = 1;
    qint64 autoStopSeconds = 1800;

    static const std::vector<qint64>& choices(); // 1800, 3600, 7200, 0 (no auto-stop)

    // Version 1; throws VoiceCloudFailure invalidRequest for seconds outside choices().
    explicit VoiceCloudSessionPolicy(qint64 autoStopSeconds);
    VoiceCloudSessionPolicy(qint64 version, qint64 autoStopSeconds, std::nullptr_t)
        : version(version), autoStopSeconds(autoStopSeconds) {}

    bool isValid() const;

    static VoiceCloudSessionPolicy fromJson(const QJsonValue& value);
    // {"version", "autoStopSeconds"} in this order.
    json::OrderedObject toJson() const;

    friend bool operator==(const VoiceCloudSessionPolicy&, const VoiceCloudSessionPolicy&) = default;
};

// The policy the service granted one conversation.
struct VoiceCloudTalkPolicy {
    qint64 version = 0;
    QString logicalOperationId;
    QString startedAt;
    qint64 autoStopSeconds = 0;
    std::optional<QString> stopsAt;
    std::optional<QString> continuationOf;
    qint64 transportSafetySeconds = 0;
    qint64 renewalWindowSeconds = 0;

    std::optional<QDateTime> start() const;
    std::optional<QDateTime> stop() const;
    bool isValid() const;

    static VoiceCloudTalkPolicy fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudTalkPolicy&, const VoiceCloudTalkPolicy&) = default;
};

// The service's description of the Talk feature (availability answer).
struct VoiceCloudTalkCapability {
    qint64 version = 0;
    bool enabled = false;
    std::optional<qint64> noteContext;
    qint64 defaultAutoStopSeconds = 0;
    std::vector<qint64> autoStopChoices;
    qint64 renewalWindowSeconds = 0;
    qint64 transportSafetySeconds = 0;
    bool dailyLimitApplies = false;

    bool isSupported() const;

    static VoiceCloudTalkCapability fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudTalkCapability&, const VoiceCloudTalkCapability&) = default;
};

} // namespace vellora
