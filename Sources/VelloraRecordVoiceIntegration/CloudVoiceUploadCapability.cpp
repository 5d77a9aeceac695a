/*
 * Decodes the service's answer to an upload authorization request and reads its timestamps. The
 * expiry stays text at this stage and is parsed with cloudVoiceDate() when the upload checks it,
 * so a malformed date does not fail the decoding.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceUploadCapability.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/InternetDateTime.h"

namespace vellora {

std::optional<QDateTime> cloudVoiceDate(const QString& text) { return InternetDateTime::parseServiceTimestamp(text); }

CloudVoiceUploadCapability CloudVoiceUploadCapability::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("upload"));
    CloudVoiceUploadCapability capability;
    capability.method = record::string(o, QStringLiteral("method"));
    capability.url = record::string(o, QStringLiteral("url"));
    const QJsonObject headers = record::object(o, QStringLiteral("headers"));
    // Names keep their case and unknown ones are kept too, because the upload compares both the
    // set of names and their spelling. The object's keys are unique, so emplace drops none.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        capability.headers.emplace(it.key(), record::toString(it.value(), it.key()));
    capability.expiresAt = record::string(o, QStringLiteral("expiresAt"));
    return capability;
}

CloudVoiceUploadEnvelope CloudVoiceUploadEnvelope::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("envelope"));
    return CloudVoiceUploadEnvelope{CloudVoiceUploadCapability::fromJson(record::object(o, QStringLiteral("upload")))};
}

} // namespace vellora
