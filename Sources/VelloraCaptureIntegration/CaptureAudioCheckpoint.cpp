/*
 * Converts a recording checkpoint to compact JSON and back. Encoding writes six fields and
 * decoding requires the same six, throwing CheckpointDecodingError at the first that is missing or
 * malformed, so a caller never gets a partly filled checkpoint. Decoding checks types and form;
 * whether the numbers make sense is left to the reader.
 */
#include "VelloraCaptureIntegration/CaptureAudioCheckpoint.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Without braces the text has the 36 characters that decode() insists on.
QString upperUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

[[noreturn]] void typeMismatch(const char* key) {
    throw CheckpointDecodingError(QStringLiteral("The recording checkpoint has no valid \"") + QLatin1String(key)
                                  + QStringLiteral("\" value."));
}

// A missing key yields an undefined value, which is no number either, so absence and a wrong type
// end in the same error.
qint64 integerValue(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) typeMismatch(key);
    // The bound of 9.0e15 lies just below 2^53, up to which a double holds every whole number
    // exactly. So 12.0 passes, while 12.5 and 1e16 are refused.
    const double number = value.toDouble();
    // Integral numbers only; the range check of the reader does the rest.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15) typeMismatch(key);
    return static_cast<qint64>(number);
}

QString stringValue(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) typeMismatch(key);
    return value.toString();
}

} // namespace

QByteArray CaptureAudioCheckpoint::encode() const {
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("sessionID"), upperUuid(sessionID));
    object.insert(QStringLiteral("language"), language);
    object.insert(QStringLiteral("bytes"), bytes);
    object.insert(QStringLiteral("sha256"), sha256);
    object.insert(QStringLiteral("inputClosed"), inputClosed);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

CaptureAudioCheckpoint CaptureAudioCheckpoint::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw CheckpointDecodingError(QStringLiteral("The recording checkpoint is not valid JSON: ") + error.errorString());
    if (!document.isObject()) throw CheckpointDecodingError(QStringLiteral("The recording checkpoint is not a JSON object."));
    const QJsonObject object = document.object();

    CaptureAudioCheckpoint checkpoint;
    // Clamping before the cast keeps an oversized number from wrapping into a plausible version:
    // 5000000000 becomes 1000000, and -7 becomes -1.
    checkpoint.version = static_cast<int>(std::clamp<qint64>(integerValue(object, "version"), -1, 1'000'000));
    const QString session = stringValue(object, "sessionID");
    checkpoint.language = stringValue(object, "language");
    checkpoint.bytes = integerValue(object, "bytes");
    checkpoint.sha256 = stringValue(object, "sha256");
    const QJsonValue closed = object.value(QStringLiteral("inputClosed"));
    if (!closed.isBool()) typeMismatch("inputClosed");
    checkpoint.inputClosed = closed.toBool();
    // The identifier is a UUID in its 8-4-4-4-12 text form (either case); any
    // other text is no checkpoint at all, like a value of the wrong type.
    const QUuid parsed = QUuid::fromString(session);
    // fromString returns the null UUID both for unreadable text and for the all-zero UUID;
    // comparing the text tells the two apart, so the latter is accepted.
    const bool nilText = session == QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The length test refuses other spellings that fromString reads, such as the 38-character form
    // in braces.
    if (session.size() != 36 || (parsed.isNull() && !nilText)) typeMismatch("sessionID");
    checkpoint.sessionID = parsed;
    return checkpoint;
}

} // namespace vellora
