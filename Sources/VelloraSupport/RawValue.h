#pragma once

#include "VelloraSupport/RecordJson.h"

#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

// Enumerations of the records are written in JSON as their raw value, which
// is exactly the case name. Each enumeration specialises RawValues with its
// cases in declaration order.
namespace vellora {

template <typename E>
struct RawValues;

template <typename E>
QString rawValue(E value) {
    for (const auto& [item, name] : RawValues<E>::cases)
        if (item == value) return QLatin1String(name);
    return {};
}

// The case whose raw value is exactly `text` (case-sensitive), or none.
template <typename E>
std::optional<E> fromRawValue(QStringView text) {
    for (const auto& [item, name] : RawValues<E>::cases)
        if (text == QLatin1String(name)) return item;
    return std::nullopt;
}

namespace record {
// Reads an enumeration from its raw value; other texts fail decoding.
template <typename E>
E enumeration(const QJsonValue& value, const QString& key) {
    const QString text = toString(value, key);
    if (const auto item = fromRawValue<E>(text)) return *item;
    throw DecodingError::dataCorrupted(QStringLiteral("Cannot initialize a value of \"") + key
                                       + QStringLiteral("\" from invalid raw value \"") + text + QStringLiteral("\"."));
}

template <typename E>
E enumeration(const QJsonObject& object, const QString& key) {
    if (!object.contains(key)) throw DecodingError::keyNotFound(key);
    return enumeration<E>(object.value(key), key);
}
} // namespace record

} // namespace vellora
