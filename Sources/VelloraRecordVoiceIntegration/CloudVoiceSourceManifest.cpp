/*
 * Builds, checks and serializes the description of one WAV part. The public constructor checks the
 * identifier, ordinal and bytes before it fills any field, and validate() reuses it to compare
 * saved audio with an earlier description. fromJson() takes the other way in, through the private
 * default constructor, and leaves the values unchecked until validate() runs.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceSourceManifest.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QtEndian>

namespace vellora {
namespace {

const QString audioWav = QStringLiteral("audio/wav");

CloudVoiceError notCanonicalWave() {
    return CloudVoiceError(QStringLiteral("This recording is not a complete 24 kHz mono PCM WAV. Its source was kept."));
}

// These readers do no bounds check: the caller keeps offset plus the field's width within the 44
// header bytes.
quint32 u32(QByteArrayView header, qsizetype offset) { return qFromLittleEndian<quint32>(header.data() + offset); }
quint16 u16(QByteArrayView header, qsizetype offset) { return qFromLittleEndian<quint16>(header.data() + offset); }

} // namespace

CloudVoiceSourceManifest::CloudVoiceSourceManifest(const QString& sourceID, qint64 ordinalNumber, QByteArrayView wave) {
    // Called for its check alone; nothing is taken from a result.
    cloudVoiceUUID(sourceID);
    // Taken as unsigned, so a negative ordinal is as far out as 64.
    if (static_cast<quint64>(ordinalNumber) >= static_cast<quint64>(maximumParts))
        throw CloudVoiceError(QStringLiteral("Too many recording parts."));
    // Runs before the hash, so bytes of the wrong size or format are refused without hashing up to
    // 25 MB.
    validateWave(wave);
    sourceId = sourceID;
    ordinal = ordinalNumber;
    byteLength = wave.size();
    sha256 = cloudVoiceSHA256(wave);
    contentType = audioWav;
}

void CloudVoiceSourceManifest::validateWave(QByteArrayView wave) {
    const qint64 size = wave.size();
    if (size < minimumBytes || size > maximumBytes)
        throw CloudVoiceError(QStringLiteral("Recording parts must be at most 25 MB."));
    // first() needs at least 44 bytes, which the size check above has already ensured.
    const QByteArrayView header = wave.first(headerBytes);
    if (header.sliced(0, 4) != "RIFF" || header.sliced(8, 4) != "WAVE" || header.sliced(12, 4) != "fmt "
        || header.sliced(36, 4) != "data")
        throw notCanonicalWave();
    // The RIFF size leaves out its own 8-byte chunk header: a file of 48,044 bytes must state
    // 48,036.
    if (u32(header, 4) != size - 8) throw notCanonicalWave();
    // In order: a 16-byte format chunk, format 1 (PCM), one channel, 24,000 samples a second,
    // 24,000 * 2 = 48,000 bytes a second, 2 bytes a frame and 16 bits a sample.
    if (u32(header, 16) != 16 || u16(header, 20) != 1 || u16(header, 22) != 1 || u32(header, 24) != 24'000
        || u32(header, 28) != 48'000 || u16(header, 32) != 2 || u16(header, 34) != 16)
        throw notCanonicalWave();
    if (u32(header, 40) != size - headerBytes) throw notCanonicalWave();
    // An odd data length would end in half a sample: 47 bytes in all leave 3 bytes of data and are
    // refused.
    if ((size - headerBytes) % 2 != 0) throw notCanonicalWave();
}

void CloudVoiceSourceManifest::validate(QByteArrayView wave) const {
    // Identifier and ordinal are passed through, so a mismatch lies in the length, hash or content
    // type. Bytes that are not a valid part throw the constructor's own error instead, as does a
    // decoded manifest with an ordinal of 64.
    if (CloudVoiceSourceManifest(sourceId, ordinal, wave) != *this)
        throw CloudVoiceError(QStringLiteral("The saved audio changed. Its source was kept; no upload was sent."));
}

QByteArray CloudVoiceSourceManifest::toJson() const {
    json::OrderedObject object;
    object.insert(QStringLiteral("sourceId"), sourceId)
        .insert(QStringLiteral("ordinal"), ordinal)
        .insert(QStringLiteral("byteLength"), byteLength)
        .insert(QStringLiteral("sha256"), sha256)
        .insert(QStringLiteral("contentType"), contentType);
    return object.toJson();
}

CloudVoiceSourceManifest CloudVoiceSourceManifest::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("CloudVoiceSourceManifest"));
    CloudVoiceSourceManifest manifest;
    manifest.sourceId = record::string(object, QStringLiteral("sourceId"));
    manifest.ordinal = record::integer(object, QStringLiteral("ordinal"));
    manifest.byteLength = record::integer(object, QStringLiteral("byteLength"));
    manifest.sha256 = record::string(object, QStringLiteral("sha256"));
    manifest.contentType = record::string(object, QStringLiteral("contentType"));
    return manifest;
}

} // namespace vellora
