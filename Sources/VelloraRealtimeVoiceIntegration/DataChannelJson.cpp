#include "VelloraRealtimeVoiceIntegration/DataChannelJson.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace vellora::datachannel {

using namespace Qt::StringLiterals;

Message read(const QByteArray& bytes) {
    if (bytes.size() > maximumBytes) throw DataChannelEventError(DataChannelEventError::Reason::tooLarge);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DataChannelEventError(DataChannelEventError::Reason::malformed);
    Message message{QCborMap::fromJsonObject(document.object()), {}};
    const QCborValue type = message.object.value(QLatin1StringView("type"));
    if (!type.isString()) throw DataChannelEventError(DataChannelEventError::Reason::malformed);
    message.type = type.toString();
    return message;
}

std::optional<QString> text(const QCborMap& object, QLatin1StringView key) {
    const QCborValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<double> usageSeconds(const QCborMap& object) {
    const QCborValue usage = object.value(QLatin1StringView("usage"));
    if (!usage.isMap()) return std::nullopt;
    // A JSON number is an integer or a double once read as CBOR.
    const QCborValue seconds = usage.toMap().value(QLatin1StringView("seconds"));
    if (!seconds.isInteger() && !seconds.isDouble()) return std::nullopt;
    const double value = seconds.toDouble();
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

ErrorFields errorFields(const QCborMap& object) {
    const QCborValue error = object.value(QLatin1StringView("error"));
    if (!error.isMap()) return {};
    const QCborMap inner = error.toMap();
    ErrorFields fields;
    fields.code = text(inner, QLatin1StringView("code"));
    if (!fields.code) fields.code = text(inner, QLatin1StringView("type"));
    fields.message = text(inner, QLatin1StringView("message"));
    fields.clientEventID = text(inner, QLatin1StringView("client_event_id"));
    return fields;
}

QByteArray encode(const QString& type, const QString& eventID, const QString& identifierField, const QJsonObject& extra) {
    if (identifierField == u"type" || extra.contains(identifierField)) throw VoiceCloudFailure::invalidRequest();
    QJsonObject object = extra;
    object.insert(u"type"_s, type);
    object.insert(identifierField, eventID);
    return json::canonical(object);
}

} // namespace vellora::datachannel
