/*
 * Decodes a service error body into optional fields, all or nothing. The two field helpers tell an
 * absent value from one of the wrong type, and decode turns the latter's exception into an empty
 * result.
 */
#include "VelloraCloudIntegration/ServiceRefusal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace vellora {
namespace {

// Internal signal from the field helpers; decode catches it, so it does not leave this code.
struct WrongType {};

// Absent for a missing key or null; the object or string for the right
// type; WrongType thrown for anything else.
std::optional<QJsonObject> objectField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isObject()) throw WrongType{};
    return value.toObject();
}

std::optional<QString> stringField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) throw WrongType{};
    return value.toString();
}

} // namespace

std::optional<ServiceRefusal> ServiceRefusal::decode(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A top-level array is valid JSON but is turned away here as well.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    try {
        ServiceRefusal refusal;
        // "{}" gives a refusal without an error, which differs from no refusal, so callers test
        // both levels.
        if (const auto error = objectField(document.object(), "error")) {
            Body parsed;
            parsed.code = stringField(*error, "code");
            parsed.message = stringField(*error, "message");
            if (const auto details = objectField(*error, "details"))
                parsed.details = Body::Details{stringField(*details, "reason")};
            refusal.error = std::move(parsed);
        }
        return refusal;
    } catch (const WrongType&) {
        // One bad field discards the rest: {"error": {"code": "x", "message": 5}} loses its code
        // too.
        return std::nullopt;
    }
}

bool ServiceRefusal::isAcceptedReason(const QString& reason) {
    // The comparison is exact and case-sensitive.
    return reason == QLatin1String("unavailable_in_country") || reason == QLatin1String("voice_unavailable")
           || reason == QLatin1String("update_required");
}

} // namespace vellora
