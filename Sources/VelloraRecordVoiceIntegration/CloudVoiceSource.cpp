/*
 * Decodes the service's record of an uploaded part and compares it with the local manifest.
 * Decoding takes the field values as they come, so a decoded record proves nothing about which
 * part it describes. matches() makes that link, and a caller runs it before relying on the record.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceSource.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

CloudVoiceSource CloudVoiceSource::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("source"));
    CloudVoiceSource source;
    source.id = record::string(o, QStringLiteral("id"));
    source.sessionId = record::string(o, QStringLiteral("sessionId"));
    source.ordinal = record::integer(o, QStringLiteral("ordinal"));
    source.byteLength = record::integer(o, QStringLiteral("byteLength"));
    source.sha256 = record::string(o, QStringLiteral("sha256"));
    source.contentType = record::string(o, QStringLiteral("contentType"));
    source.state = record::string(o, QStringLiteral("state"));
    source.sampleCount = record::optionalInteger(o, QStringLiteral("sampleCount"));
    source.verifiedAt = record::optionalString(o, QStringLiteral("verifiedAt"));
    return source;
}

bool CloudVoiceSource::matches(const CloudVoiceSourceManifest& manifest, const QString& sessionID) const {
    if (id != manifest.sourceId || sessionId != sessionID) return false;
    if (ordinal != manifest.ordinal || byteLength != manifest.byteLength) return false;
    if (sha256 != manifest.sha256 || contentType != QStringLiteral("audio/wav")) return false;
    // A pending part matches whatever sampleCount holds; the count is compared only for the
    // verified state.
    if (state == QStringLiteral("pending")) return true;
    // Each mono 16-bit sample takes two bytes: a part of 48,044 bytes must report (48,044 - 44) /
    // 2 = 24,000 samples. An absent sampleCount compares unequal to any number, so a verified
    // record without one does not match.
    const qint64 samples = (byteLength - CloudVoiceSourceManifest::headerBytes) / 2;
    return isVerified() && sampleCount == samples;
}

CloudVoiceSourceEnvelope CloudVoiceSourceEnvelope::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("envelope"));
    return CloudVoiceSourceEnvelope{CloudVoiceSource::fromJson(record::object(o, QStringLiteral("source")))};
}

} // namespace vellora
