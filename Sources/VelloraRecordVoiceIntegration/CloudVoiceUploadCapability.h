#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <map>
#include <optional>

namespace vellora {

// A service time: an internet date-time with fractional seconds, else
// without; none when it reads neither way.
std::optional<QDateTime> cloudVoiceDate(const QString& text);

// The presigned authorization to upload one part (shape-checked only; the
// upload checks every field before it is used).
struct CloudVoiceUploadCapability {
    QString method;
    QString url;
    std::map<QString, QString> headers; // names as received
    QString expiresAt;

    static CloudVoiceUploadCapability fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceUploadCapability&, const CloudVoiceUploadCapability&) = default;
};

// {"upload": …}: the answer of an upload authorization request.
struct CloudVoiceUploadEnvelope {
    CloudVoiceUploadCapability upload;
    static CloudVoiceUploadEnvelope fromJson(const QJsonValue& value);
};

} // namespace vellora
