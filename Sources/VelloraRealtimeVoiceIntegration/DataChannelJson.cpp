/*
 * Turns raw data-channel bytes into a checked object with its type, reads optional fields out of
 * that object, and writes outgoing commands. The event parsers call read first, which throws on an
 * unusable message, and then pass the resulting map to the field readers. Those answer a missing
 * or wrongly typed field with nullopt instead of throwing, so the caller decides whether a field
 * is required.
 */
#include "VelloraRealtimeVoiceIntegration/DataChannelJson.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace vellora::datachannel {

using namespace Qt::StringLiterals;

Message read(const QByteArray& bytes) {
    // Tested before parsing, so an oversized message costs no parse. Exactly 1,048,576 bytes still
    // pass; one more throws.
    if (bytes.size() > maximumBytes) throw DataChannelEventError(DataChannelEventError::Reason::tooLarge);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON is not enough: a top-level array parses without an error but has no keys to read.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DataChannelEventError(DataChannelEventError::Reason::malformed);
    Message message{QCborMap::fromJsonObject(document.object()), {}};
    std::optional<QString> type = text(message.object, QLatin1StringView("type"));
    if (!type) throw DataChannelEventError(DataChannelEventError::Reason::malformed);
    message.type = std::move(*type);
    return message;
}

std::optional<QString> text(const QCborMap& object, QLatin1StringView key) {
    // Read through the iterator: no copy of the value is made to test it.
    const auto found = object.constFind(key);
    // A null or a number counts as missing, while an empty string is returned as a value.
    if (found == object.constEnd() || !found->isString()) return std::nullopt;
    return found->toString();
}

std::optional<double> usageSeconds(const QCborMap& object) {
    const auto usage = object.constFind(QLatin1StringView("usage"));
    if (usage == object.constEnd() || !usage->isMap()) return std::nullopt;
    const QCborMap inner = usage->toMap();
    // A JSON number is an integer or a double once read as CBOR.
    const auto seconds = inner.constFind(QLatin1StringView("seconds"));
    if (seconds == inner.constEnd() || (!seconds->isInteger() && !seconds->isDouble())) return std::nullopt;
    const double value = seconds->toDouble();
    // Zero is a valid usage; -0.5 gives nullopt, just like a missing field.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

ErrorFields errorFields(const QCborMap& object) {
    const auto error = object.constFind(QLatin1StringView("error"));
    if (error == object.constEnd() || !error->isMap()) return {};
    const QCborMap inner = error->toMap();
    ErrorFields fields;
    fields.code = text(inner, QLatin1StringView("code"));
    // With a null "code" and "type" set to "rate_limit", the code becomes "rate_limit"; a text
    // code wins over the type.
    if (!fields.code) fields.code = text(inner, QLatin1StringView("type"));
    fields.message = text(inner, QLatin1StringView("message"));
    fields.clientEventID = text(inner, QLatin1StringView("client_event_id"));
    return fields;
}

QByteArray encode(const QString& type, const QString& eventID, const QString& identifierField, const QJsonObject& extra) {
    // Must run before the inserts below, which replace an existing key: an identifier field named
    // like a key of the payload would silently overwrite that payload.
    if (identifierField == u"type" || extra.contains(identifierField)) throw VoiceCloudFailure::invalidRequest();
    QJsonObject object = extra;
    object.insert(u"type"_s, type);
    object.insert(identifierField, eventID);
    return json::canonical(object);
}

} // namespace vellora::datachannel
