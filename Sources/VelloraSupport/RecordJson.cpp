/*
 * Decodes JSON values strictly, throwing a DecodingError where a required field is absent or null,
 * or a field has the wrong type. The readers that take an object and a key fetch the field through
 * required, which settles missing and null, and then check its type. The optional readers ask
 * present first and then take that same path, so a field that is there with the wrong type still
 * throws. entryCase and entry read and build objects that wrap their values under one key.
 */
#include "VelloraSupport/RecordJson.h"

#include "VelloraSupport/CanonicalJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace vellora {

namespace record {

namespace {
QJsonValue required(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) throw DecodingError::keyNotFound(key);
    // Null is refused here, before a caller tests the type, so it is reported as valueNotFound and
    // not as typeMismatch.
    if (it->isNull()) throw DecodingError::valueNotFound(key);
    return *it;
}

bool present(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    return it != object.constEnd() && !it->isNull();
}
} // namespace

QJsonValue parse(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        throw DecodingError::dataCorrupted(QStringLiteral("The given data was not valid JSON: ") + error.errorString()
                                           + QStringLiteral(" at offset ") + QString::number(error.offset) + QStringLiteral("."));
    }
    if (document.isArray()) return document.array();
    return document.object();
}

QJsonObject object(const QJsonValue& value, const QString& what) {
    if (!value.isObject()) throw DecodingError::typeMismatch(what, "an object");
    return value.toObject();
}

QString toString(const QJsonValue& value, const QString& key) {
    // Array elements come here without passing required, so null needs its own test.
    if (value.isNull()) throw DecodingError::valueNotFound(key);
    if (!value.isString()) throw DecodingError::typeMismatch(key, "a string");
    return value.toString();
}

qint64 toInteger(const QJsonValue& value, const QString& key) {
    if (value.isNull()) throw DecodingError::valueNotFound(key);
    if (!value.isDouble()) throw DecodingError::typeMismatch(key, "an integer");
    // isDouble holds for every JSON number, so this test must come before toInteger, which would
    // quietly return 0 for a number it cannot represent.
    if (!json::isInteger(value)) {
        throw DecodingError::dataCorrupted(QStringLiteral("The number for key \"") + key
                                           + QStringLiteral("\" does not fit in a 64-bit integer."));
    }
    return value.toInteger();
}

QString string(const QJsonObject& object, const QString& key) { return toString(required(object, key), key); }

qint64 integer(const QJsonObject& object, const QString& key) { return toInteger(required(object, key), key); }

bool boolean(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isBool()) throw DecodingError::typeMismatch(key, "a Boolean");
    return value.toBool();
}

// The parameter hides the function of the same name, hence the record:: qualifier.
QJsonObject object(const QJsonObject& object, const QString& key) { return record::object(required(object, key), key); }

QJsonArray array(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isArray()) throw DecodingError::typeMismatch(key, "an array");
    return value.toArray();
}

QStringList strings(const QJsonObject& object, const QString& key) {
    QStringList out;
    const QJsonArray items = array(object, key);
    out.reserve(items.size());
    // One null or non-string element fails the whole list, and the error names the list's key.
    for (const QJsonValue& item : items) out.append(toString(item, key));
    return out;
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    if (!present(object, key)) return std::nullopt;
    return string(object, key);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key) {
    if (!present(object, key)) return std::nullopt;
    return integer(object, key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject& object, const QString& key) {
    if (!present(object, key)) return std::nullopt;
    return record::object(object, key);
}

QJsonArray toArray(const QStringList& texts) {
    QJsonArray out;
    for (const QString& text : texts) out.append(text);
    return out;
}

EntryCase entryCase(const QJsonValue& value, std::initializer_list<const char*> cases) {
    const QJsonObject o = object(value, QStringLiteral("entry"));
    // With cases a and b, the object {"b": {}, "x": 1} ends with found 1 and count 1.
    qsizetype found = -1;
    qsizetype count = 0;
    qsizetype index = 0;
    for (const char* name : cases) {
        if (o.contains(QLatin1String(name))) {
            found = index;
            ++count;
        }
        ++index;
    }
    // This also rules out found being -1, so the pointer arithmetic below stays inside cases.
    if (count != 1) {
        throw DecodingError(DecodingError::Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
    }
    const QString key = QLatin1String(*(cases.begin() + found));
    return EntryCase{found, object(o.value(key), key)};
}

QJsonObject entry(const char* name, QJsonObject values) { return QJsonObject{{QLatin1String(name), std::move(values)}}; }

namespace {
// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMs = 978307200000;
} // namespace

double secondsSinceReferenceDate(const QDateTime& time) {
    // One and a half seconds past the reference date is 978307201500 ms, which gives 1500 / 1000.0
    // = 1.5.
    return static_cast<double>(time.toMSecsSinceEpoch() - referenceDateMs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds) {
    // Rounding, not truncation, keeps the millisecond: 1.005 * 1000.0 comes out just under 1005
    // and would otherwise lose one.
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceDateMs, Qt::UTC);
}

} // namespace record
} // namespace vellora
