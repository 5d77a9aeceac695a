#pragma once

#include "VelloraRecordVoiceIntegration/CloudVoiceSourceManifest.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// One uploaded WAV part as the service holds it (shape-checked only, see
// CloudVoiceSession.h).
struct CloudVoiceSource {
    QString id;
    QString sessionId;
    qint64 ordinal = 0;
    qint64 byteLength = 0;
    QString sha256;
    QString contentType;
    QString state;
    std::optional<qint64> sampleCount;
    std::optional<QString> verifiedAt;

    static CloudVoiceSource fromJson(const QJsonValue& value);

    // The part of `manifest` in session `sessionID`: same identifier,
    // session, ordinal, length and SHA-256, "audio/wav", and either
    // "pending", or "verified" with exactly (length − 44) / 2 samples.
    bool matches(const CloudVoiceSourceManifest& manifest, const QString& sessionID) const;
    bool isVerified() const { return state == QStringLiteral("verified"); }

    friend bool operator==(const CloudVoiceSource&, const CloudVoiceSource&) = default;
};

// {"source": …}: the answer of registration and completion.
struct CloudVoiceSourceEnvelope {
    CloudVoiceSource source;
    static CloudVoiceSourceEnvelope fromJson(const QJsonValue& value);
};

} // namespace vellora
