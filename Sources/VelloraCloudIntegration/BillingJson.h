/*
 * Reads optional fields out of a JSON object under one rule: an absent key and an explicit null
 * both give no value, while a Boolean or number of the wrong type throws DecodingError. The record
 * readers pass each value to the type's own static fromJson, and an error thrown there goes on to
 * the caller.
 */
#pragma once

#include "VelloraSupport/RecordJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <vector>

// Readers the billing records share beside the record helpers: optional
// Booleans and numbers, and optional nested records.
namespace vellora::billing_json {

inline std::optional<bool> optionalBoolean(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isBool()) throw DecodingError::typeMismatch(key, "Bool");
    return value.toBool();
}

inline std::optional<double> optionalNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    // QJsonValue counts whole numbers as doubles too, so both 3 and 2.5 pass.
    if (!value.isDouble()) throw DecodingError::typeMismatch(key, "Double");
    return value.toDouble();
}

template <typename T>
std::optional<T> optionalRecord(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return T::fromJson(value);
}

template <typename T>
std::vector<T> records(const QJsonObject& object, const QString& key) {
    return record::list<T>(object, key, [](const QJsonValue& item) { return T::fromJson(item); });
}

template <typename T>
std::optional<std::vector<T>> optionalRecords(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // A present value that is not a list does not count as absent; it goes on to records.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return records<T>(object, key);
}

} // namespace vellora::billing_json
