/*
 * Reads incoming data channel messages and writes outgoing commands as JSON. read() is the gate:
 * it throws unless the bytes form an object with a text "type", and the field readers then work on
 * that object, giving none for a missing or mistyped field instead of throwing. encode() is the
 * opposite direction and shares no state with them.
 */
#include "VelloraCloudIntegration/DataChannelJson.h"

#include "VelloraCloudIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace vellora::datachannel {

using namespace Qt::StringLiterals;

Message read(const QByteArray& bytes) {
    // Checked before parsing, so an oversized message costs no parse; exactly 1,048,576 bytes
    // still passes.
    if (bytes.size() > maximumBytes) throw DataChannelEventError(DataChannelEventError::Reason::tooLarge);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DataChannelEventError(DataChannelEventError::Reason::malformed);
    Message message{document.object(), {}};
    const QJsonValue type = message.object.value(u"type"_s);
    if (!type.isString()) throw DataChannelEventError(DataChannelEventError::Reason::malformed);
    message.type = type.toString();
    return message;
}

std::optional<QString> text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<double> usageSeconds(const QJsonObject& object) {
    const QJsonValue usage = object.value(u"usage"_s);
    if (!usage.isObject()) return std::nullopt;
    const QJsonValue seconds = usage.toObject().value(u"seconds"_s);
    if (!seconds.isDouble()) return std::nullopt;
    const double value = seconds.toDouble();
    // Zero is a valid reading and differs from none, which stands for a missing or unusable
    // number.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

ErrorFields errorFields(const QJsonObject& object) {
    const QJsonValue error = object.value(u"error"_s);
    if (!error.isObject()) return {};
    const QJsonObject inner = error.toObject();
    ErrorFields fields;
    fields.code = text(inner, u"code"_s);
    // Falls back to "type" when "code" is absent, null or not text; an empty text counts as a code
    // and is kept.
    if (!fields.code) fields.code = text(inner, u"type"_s);
    fields.message = text(inner, u"message"_s);
    fields.clientEventID = text(inner, u"client_event_id"_s);
    return fields;
}

QByteArray encode(const QString& type, const QString& eventID, const QString& identifierField, const QJsonObject& extra) {
    // Inserting replaces an existing key, so a clash would silently lose the type or a command
    // field. A "type" inside extra is not refused: the type argument replaces it.
    if (identifierField == u"type" || extra.contains(identifierField)) throw VoiceCloudFailure::invalidRequest();
    QJsonObject object = extra;
    object.insert(u"type"_s, type);
    object.insert(identifierField, eventID);
    return json::canonical(object);
}

} // namespace vellora::datachannel
