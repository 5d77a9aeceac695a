#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

namespace vellora {

// The description of one WAV part of a cloud recording: identifier,
// position, size, SHA-256 and content type. Only canonical parts are
// described: a 44-byte header of 24 kHz mono 16-bit PCM, then at least one
// sample, 46 to 25,000,000 bytes in all. Failures are CloudVoiceError with
// status 0. An immutable value; pure computations, any thread.
struct CloudVoiceSourceManifest {
    static constexpr qint64 minimumBytes = 46;
    static constexpr qint64 maximumBytes = 25'000'000;
    static constexpr qint64 headerBytes = 44;
    static constexpr qint64 maximumParts = 64;

    QString sourceId;
    qint64 ordinal = 0;
    qint64 byteLength = 0;
    QString sha256;
    QString contentType;

    // Checks the identifier, the ordinal (0 to 63) and the bytes, and hashes
    // them once.
    CloudVoiceSourceManifest(const QString& sourceID, qint64 ordinal, QByteArrayView wave);

    // Whether `wave` is still the part described: the checks again and one
    // hash; throws "The saved audio changed. …" when valid bytes differ.
    void validate(QByteArrayView wave) const;

    // {"sourceId", "ordinal", "byteLength", "sha256", "contentType"} in this
    // order. Reading checks presence and types only (DecodingError).
    QByteArray toJson() const;
    static CloudVoiceSourceManifest fromJson(const QJsonValue& value);

    friend bool operator==(const CloudVoiceSourceManifest&, const CloudVoiceSourceManifest&) = default;

private:
    CloudVoiceSourceManifest() = default;
    static void validateWave(QByteArrayView wave);
};

} // namespace vellora
