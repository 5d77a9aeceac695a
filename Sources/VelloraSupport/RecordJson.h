#pragma once

#include "VelloraSupport/DecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <vector>

// Reading and writing of the voice, talk and organization records. Records
// are JSON objects whose keys are their field names; absent optional fields
// are left out, and may be missing or null when read; unknown keys are
// ignored unless a reader says otherwise.
namespace vellora {

namespace record {

// Parses JSON text whose top level is an object or an array; a parse failure
// is a DecodingError (dataCorrupted) with the parser's message.
QJsonValue parse(const QByteArray& text);

// The value as an object, or typeMismatch naming `what`.
QJsonObject object(const QJsonValue& value, const QString& what = {});

QString string(const QJsonObject& object, const QString& key);
qint64 integer(const QJsonObject& object, const QString& key);
bool boolean(const QJsonObject& object, const QString& key);
QJsonObject object(const QJsonObject& object, const QString& key);
QJsonArray array(const QJsonObject& object, const QString& key);
QStringList strings(const QJsonObject& object, const QString& key);

// Optional fields: missing or null gives no value.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key);
std::optional<QJsonObject> optionalObject(const QJsonObject& object, const QString& key);

// Conversions of single values, `key` naming the place for the message.
QString toString(const QJsonValue& value, const QString& key);
qint64 toInteger(const QJsonValue& value, const QString& key);

QJsonArray toArray(const QStringList& texts);

// The case of a journal entry: the one key of `object` that names one of
// `cases` (other keys are ignored) and the object under it. None or several
// case keys fail with "Invalid number of keys found, expected one.".
struct EntryCase {
    qsizetype index;
    QJsonObject values;
};
EntryCase entryCase(const QJsonValue& value, std::initializer_list<const char*> cases);

// An entry: {"<name>": values}.
QJsonObject entry(const char* name, QJsonObject values);

template <typename T, typename Read>
std::vector<T> list(const QJsonObject& object, const QString& key, Read read) {
    std::vector<T> out;
    const QJsonArray items = array(object, key);
    out.reserve(static_cast<std::size_t>(items.size()));
    for (const QJsonValue& item : items) out.push_back(read(item));
    return out;
}

template <typename T>
QJsonArray toArray(const std::vector<T>& records) {
    QJsonArray out;
    for (const T& item : records) out.append(item.toJson());
    return out;
}

// Visiting the cases of an entry with one lambda per case.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Seconds since 2001-01-01 00:00:00 UTC, the form of points in time in the
// records, converted at millisecond precision.
double secondsSinceReferenceDate(const QDateTime& time);
QDateTime dateFromReferenceSeconds(double seconds);

} // namespace record
} // namespace vellora
