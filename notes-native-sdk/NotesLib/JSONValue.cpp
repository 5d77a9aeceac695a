/*
 * Holds one JSON value as a variant and converts it to and from text and Qt's JSON types. The
 * position in the variant is the kind, and the conversion to Qt and the comparison switch on
 * kind() before they take the payload out. Arrays and objects sit behind shared pointers to const
 * data, so copies share one payload. Nested values are handled by recursion, so stack depth
 * follows the nesting of the data.
 */
#include "NotesLib/JSONValue.h"

#include "NotesLib/detail/JsonCoding.h"
#include "NotesLib/detail/JsonParser.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace notes {

// The container is moved into a shared block once; copying the value later only raises a reference
// count and leaves the elements alone.
JSONValue::JSONValue(Array value) : m_value(std::make_shared<const Array>(std::move(value))) {}
JSONValue::JSONValue(Object value) : m_value(std::make_shared<const Object>(std::move(value))) {}

JSONValue::Kind JSONValue::kind() const noexcept {
    // The numbers are positions in the variant declared in the header, so a reordered or added
    // alternative must be matched here. Position 0 is Null, which falls to the default together
    // with the valueless state.
    switch (m_value.index()) {
    case 1:
        return Kind::boolean;
    case 2:
        return Kind::integer;
    case 3:
        return Kind::number;
    case 4:
        return Kind::string;
    case 5:
        return Kind::array;
    case 6:
        return Kind::object;
    default:
        return Kind::null;
    }
}

std::optional<bool> JSONValue::boolean() const {
    if (const bool* value = std::get_if<bool>(&m_value)) return *value;
    return std::nullopt;
}

std::optional<qint64> JSONValue::integer() const {
    if (const qint64* value = std::get_if<qint64>(&m_value)) return *value;
    return std::nullopt;
}

std::optional<double> JSONValue::number() const {
    if (const double* value = std::get_if<double>(&m_value)) return *value;
    return std::nullopt;
}

std::optional<QString> JSONValue::string() const {
    if (const QString* value = std::get_if<QString>(&m_value)) return *value;
    return std::nullopt;
}

// Returns a copy of the whole map. asObject() avoids that copy, but its pointer is valid only
// while some value still holds the payload.
std::optional<JSONValue::Object> JSONValue::object() const {
    if (const Object* value = asObject()) return *value;
    return std::nullopt;
}

const JSONValue::Array* JSONValue::asArray() const noexcept {
    if (const auto* value = std::get_if<std::shared_ptr<const Array>>(&m_value)) return value->get();
    return nullptr;
}

const JSONValue::Object* JSONValue::asObject() const noexcept {
    if (const auto* value = std::get_if<std::shared_ptr<const Object>>(&m_value)) return value->get();
    return nullptr;
}

JSONValue JSONValue::fromJson(const QByteArray& json) { return detail::parseJson(json); }

QByteArray JSONValue::toJson() const {
    QByteArray out;
    detail::appendValue(out, *this);
    return out;
}

JSONValue JSONValue::fromQJsonValue(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return JSONValue();
    case QJsonValue::Bool:
        return JSONValue(value.toBool());
    case QJsonValue::Double:
        // An integer goes through toInteger() because a double is exact for every integer only up
        // to 2^53: 9007199254740993 would come back as 9007199254740992.
        if (detail::isIntegerToken(value)) return JSONValue(value.toInteger());
        return JSONValue(value.toDouble());
    case QJsonValue::String:
        return JSONValue(value.toString());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        Array out;
        out.reserve(std::size_t(array.size()));
        for (const QJsonValue element : array) out.push_back(fromQJsonValue(element));
        return JSONValue(std::move(out));
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        Object out;
        for (auto it = object.begin(); it != object.end(); ++it) out.insert_or_assign(it.key(), fromQJsonValue(it.value()));
        return JSONValue(std::move(out));
    }
    case QJsonValue::Undefined:
        break;
    }
    // Undefined is the one type that leaves the switch; QJsonObject::value() returns it for a key
    // that is not there.
    throw JSONError("The value is none of the JSON kinds.");
}

QJsonValue JSONValue::toQJsonValue() const {
    switch (kind()) {
    case Kind::boolean:
        return QJsonValue(std::get<bool>(m_value));
    case Kind::integer:
        return QJsonValue(std::get<qint64>(m_value));
    case Kind::number:
        return QJsonValue(std::get<double>(m_value));
    case Kind::string:
        return QJsonValue(std::get<QString>(m_value));
    case Kind::array: {
        QJsonArray out;
        for (const JSONValue& element : *asArray()) out.append(element.toQJsonValue());
        return out;
    }
    case Kind::object: {
        QJsonObject out;
        for (const auto& [key, member] : *asObject()) out.insert(key, member.toQJsonValue());
        return out;
    }
    case Kind::null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

bool equivalentText(const QString& a, const QString& b) {
    // Identical texts skip the normalization. U+00E9 and the pair U+0065 U+0301 fail this test,
    // one code unit against two, but both decompose to that pair and so count as equal below.
    if (a == b) return true;
    // Canonical equivalence: equal once both are in the same normal form.
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool equivalentObjects(const JSONValue::Object& a, const JSONValue::Object& b) {
    // The loop walks only a, so without this test a member that only b has would go unnoticed.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        // The exact lookup is logarithmic; the linear scan of b runs only when it misses.
        auto match = b.find(key);
        if (match == b.end()) {
            // The same key may be held in another normal form.
            match = std::find_if(b.begin(), b.end(), [&](const auto& member) { return equivalentText(member.first, key); });
            if (match == b.end()) return false;
        }
        if (!(match->second == value)) return false;
    }
    return true;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    // Values of different kinds are unequal, so integer 2 and number 2.0 differ. The test also
    // ensures that b holds the alternative that the switch on a's kind takes out of both.
    if (a.m_value.index() != b.m_value.index()) return false;
    switch (a.kind()) {
    case JSONValue::Kind::boolean:
        return std::get<bool>(a.m_value) == std::get<bool>(b.m_value);
    case JSONValue::Kind::integer:
        return std::get<qint64>(a.m_value) == std::get<qint64>(b.m_value);
    case JSONValue::Kind::number:
        // Plain double comparison: 0.0 equals -0.0, and a NaN is unequal even to itself.
        return std::get<double>(a.m_value) == std::get<double>(b.m_value);
    case JSONValue::Kind::string:
        return equivalentText(std::get<QString>(a.m_value), std::get<QString>(b.m_value));
    case JSONValue::Kind::array: {
        const JSONValue::Array& left = *a.asArray();
        const JSONValue::Array& right = *b.asArray();
        if (left.size() != right.size()) return false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!(left[i] == right[i])) return false;
        }
        return true;
    }
    case JSONValue::Kind::object:
        return equivalentObjects(*a.asObject(), *b.asObject());
    case JSONValue::Kind::null:
        return true;
    }
    return false;
}

} // namespace notes
