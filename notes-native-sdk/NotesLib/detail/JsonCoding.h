#pragma once

// Internal to NotesLib: the JSON reading and writing shared by the records.
// Records are written with their fields in declaration order, which Qt's
// QJsonObject cannot keep, so the writer here appends text directly.

#include "NotesLib/JSONValue.h"
#include "NotesLib/detail/JsonParser.h"

#include <QByteArray>
#include <QLatin1String>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace notes::detail {

void appendString(QByteArray& out, QStringView text);
// The bytes appendString() writes for `text`, quotes included, counted
// without writing them.
qsizetype stringBytes(QStringView text) noexcept;
void appendValue(QByteArray& out, const JSONValue& value);
void appendObject(QByteArray& out, const JSONValue::Object& object);

// Writes one JSON object member by member, in call order.
class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray& out) : m_out(out) { m_out += '{'; }
    void finish() { m_out += '}'; }

    ObjectWriter& text(QLatin1String key, const QString& value);
    ObjectWriter& boolean(QLatin1String key, bool value);
    ObjectWriter& integer(QLatin1String key, qint64 value);
    ObjectWriter& value(QLatin1String key, const JSONValue& value);
    ObjectWriter& texts(QLatin1String key, const QStringList& values);
    ObjectWriter& object(QLatin1String key, const JSONValue::Object& value);
    // A member whose value the caller writes as JSON text (a nested record).
    ObjectWriter& raw(QLatin1String key, const QByteArray& json);

private:
    void key(QLatin1String key);
    QByteArray& m_out;
    bool m_first = true;
};

template <typename Record>
QByteArray recordArray(const std::vector<Record>& records) {
    QByteArray out;
    out += '[';
    bool first = true;
    for (const Record& record : records) {
        if (!first) out += ',';
        first = false;
        out += record.toJson();
    }
    out += ']';
    return out;
}

// True when the number behind `value` was written as an integer that fits in
// 64 bits (Qt reports every number as Double).
bool isIntegerToken(const QJsonValue& value);

// Parses `json` (with the client's own reader) and requires an object.
JSONValue parseObject(const QByteArray& json);
// Requires `value` to be an object; throws JSONError otherwise.
const JSONValue::Object& requireObject(const JSONValue& value);

// Reads the members of one record. Every accessor throws JSONError when the
// member is missing (for required ones), null (for required ones) or of
// another kind.
class ObjectReader {
public:
    explicit ObjectReader(const JSONValue& value) : m_object(requireObject(value)) {}

    QString text(QLatin1String key) const;
    std::optional<QString> optionalText(QLatin1String key) const;
    bool boolean(QLatin1String key) const;
    qint64 integer(QLatin1String key) const;
    QStringList texts(QLatin1String key) const;
    JSONValue::Object object(QLatin1String key) const;

    template <typename Record>
    std::vector<Record> records(QLatin1String key) const {
        const JSONValue::Array* array = required(key).asArray();
        if (!array) fail(key, "an array");
        std::vector<Record> out;
        out.reserve(array->size());
        for (const JSONValue& element : *array) out.push_back(Record::fromJsonValue(element));
        return out;
    }

    template <typename Record>
    std::optional<Record> optionalRecord(QLatin1String key) const {
        const JSONValue* value = find(key);
        if (!value || value->isNull()) return std::nullopt;
        return Record::fromJsonValue(*value);
    }

private:
    const JSONValue* find(QLatin1String key) const;
    const JSONValue& required(QLatin1String key) const;
    [[noreturn]] static void fail(QLatin1String key, const char* expected);
    const JSONValue::Object& m_object;
};

// The checks of one member that a record read with RecordReader or took
// from a JSONValue, with ObjectReader's rules and messages. Each moves the
// value out of the member.
[[noreturn]] void failMember(QLatin1String key, const char* expected);
template <typename T>
void requirePresent(const Member<T>& member, QLatin1String key, const char* expected) {
    switch (member.state) {
    case Member<T>::State::absent:
        failMember(key, "present");
    case Member<T>::State::null:
        failMember(key, "not null");
    case Member<T>::State::otherKind:
        failMember(key, expected);
    case Member<T>::State::present:
        break;
    }
}
QString takeText(Member<QString>& member, QLatin1String key);
std::optional<QString> takeOptionalText(Member<QString>& member, QLatin1String key);
QByteArray takeText(Member<QByteArray>& member, QLatin1String key);
std::optional<QByteArray> takeOptionalText(Member<QByteArray>& member, QLatin1String key);
bool takeBoolean(const Member<bool>& member, QLatin1String key);
qint64 takeInteger(const Member<qint64>& member, QLatin1String key);
QStringList takeTexts(Member<QStringList>& member, QLatin1String key);
JSONValue::Object takeObject(Member<JSONValue::Object>& member, QLatin1String key);

// Fills a member from a value that was read already.
void assign(Member<QString>& member, const JSONValue& value);
void assign(Member<QStringList>& member, const JSONValue& value);
void assign(Member<bool>& member, const JSONValue& value);
void assign(Member<qint64>& member, const JSONValue& value);
void assign(Member<JSONValue::Object>& member, const JSONValue& value);

} // namespace notes::detail
