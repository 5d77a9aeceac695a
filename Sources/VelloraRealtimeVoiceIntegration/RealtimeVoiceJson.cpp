/*
 * Reads typed values out of JSON records by key. The optional readers treat a missing key and an
 * explicit null alike, as no value, and pass anything else to a strict reader.
 */
#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"

#include <QJsonArray>

namespace vellora::realtime {

namespace {
bool present(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    return it != object.constEnd() && !it->isNull();
}
} // namespace

double number(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    // Missing, null and wrongly typed values are told apart, so the error says which of the three
    // happened.
    if (it == object.constEnd()) throw DecodingError::keyNotFound(key);
    if (it->isNull()) throw DecodingError::valueNotFound(key);
    if (!it->isDouble()) throw DecodingError::typeMismatch(key, "a number");
    return it->toDouble();
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key) {
    // A null gives nullopt, but the string "5" still throws typeMismatch: optional does not mean
    // lenient.
    if (!present(object, key)) return std::nullopt;
    return number(object, key);
}

std::optional<bool> optionalBoolean(const QJsonObject& object, const QString& key) {
    if (!present(object, key)) return std::nullopt;
    return record::boolean(object, key);
}

std::optional<std::map<QString, QString>> optionalTextMap(const QJsonObject& object, const QString& key) {
    const auto nested = record::optionalObject(object, key);
    if (!nested) return std::nullopt;
    std::map<QString, QString> out;
    // Each value is read under its own key rather than the key of the surrounding map.
    for (auto it = nested->constBegin(); it != nested->constEnd(); ++it)
        out.emplace(it.key(), record::toString(it.value(), it.key()));
    return out;
}

std::vector<qint64> integers(const QJsonObject& object, const QString& key) {
    std::vector<qint64> out;
    // Items have no key of their own, so the list's key is passed along; an empty array gives an
    // empty vector.
    for (const QJsonValue& item : record::array(object, key)) out.push_back(record::toInteger(item, key));
    return out;
}

} // namespace vellora::realtime
