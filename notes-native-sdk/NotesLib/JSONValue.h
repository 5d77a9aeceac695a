#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace notes {

// A JSON text that cannot be read as the value or record asked for, or a
// value that cannot be written (a number that is not finite). The message is
// for diagnostics only; the client turns it into a NotesAPIError.
class JSONError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One JSON value. An integer token stays an integer (exact over the whole
// signed 64-bit range) and is never equal to a number of the same value.
// Texts compare by Unicode canonical equivalence, so a composed and a
// decomposed accented letter are equal; object members compare without
// regard to order. Values are immutable and cheap to copy.
class JSONValue {
public:
    enum class Kind { boolean, integer, number, string, array, object, null };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    JSONValue() noexcept = default; // null
    explicit JSONValue(std::nullptr_t) noexcept {}
    explicit JSONValue(bool value) : m_value(value) {}
    explicit JSONValue(qint64 value) : m_value(value) {}
    explicit JSONValue(int value) : m_value(qint64(value)) {}
    explicit JSONValue(double value) : m_value(value) {}
    explicit JSONValue(QString value) : m_value(std::move(value)) {}
    explicit JSONValue(Array value);
    explicit JSONValue(Object value);
    JSONValue(const char*) = delete;

    Kind kind() const noexcept;
    bool isNull() const noexcept { return kind() == Kind::null; }

    std::optional<bool> boolean() const;
    std::optional<qint64> integer() const;
    std::optional<double> number() const;
    std::optional<QString> string() const;
    std::optional<Object> object() const;
    // Borrowed views of the payload; null when the value is of another kind.
    const Array* asArray() const noexcept;
    const Object* asObject() const noexcept;

    // Reads exactly one JSON value (any kind at the top level); throws
    // JSONError for malformed text or trailing content.
    static JSONValue fromJson(const QByteArray& json);
    // Compact JSON; object members in key order. Throws JSONError for a
    // number that is not finite.
    QByteArray toJson() const;

    // Bridges to Qt's JSON types. An integer becomes an integer-typed
    // QJsonValue, so it survives toInteger() exactly. Qt keeps a whole-valued
    // double (2.0, -0.0) as an integer, so such a number comes back from Qt
    // as an integer; fromJson keeps it a number. An undefined QJsonValue
    // throws JSONError.
    static JSONValue fromQJsonValue(const QJsonValue& value);
    QJsonValue toQJsonValue() const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    struct Null {};
    std::variant<Null, bool, qint64, double, QString, std::shared_ptr<const Array>, std::shared_ptr<const Object>> m_value;
};

// Canonical equivalence of two texts, the text comparison of every record.
bool equivalentText(const QString& a, const QString& b);
// Equality of two JSON objects as JSONValue defines it.
bool equivalentObjects(const JSONValue::Object& a, const JSONValue::Object& b);

} // namespace notes
