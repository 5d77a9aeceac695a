/*
 * Writes JSON values as compact bytes by recursion: appendValue picks a writer by type, and the
 * array and object writers call it again for what they hold. The writers share one output buffer,
 * which the public functions create and return. OrderedObject keeps its own member list and uses
 * the same key and value writers, but skips the sorting step, so only its own levels and nested
 * OrderedObjects keep insertion order.
 */
#include "VelloraSupport/CanonicalJson.h"

#include <QCborValue>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vellora::json {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(QByteArray& out, char16_t unit) {
    out.append("\\u");
    out.append(hexDigits[(unit >> 12) & 0xF]);
    out.append(hexDigits[(unit >> 8) & 0xF]);
    out.append(hexDigits[(unit >> 4) & 0xF]);
    out.append(hexDigits[unit & 0xF]);
}

void appendNumber(QByteArray& out, const QJsonValue& value) {
    if (isInteger(value)) {
        out.append(QByteArray::number(value.toInteger()));
        return;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number)) {
        out.append("null"); // JSON has no token for these
        return;
    }
    // Negative zero compares equal to 0 and would pass the integral test below, where the cast
    // drops its sign.
    if (number == 0 && std::signbit(number)) {
        out.append("-0");
        return;
    }
    // Integral doubles in the exactly representable range read as integers.
    if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0) {
        // The cast is exact because the magnitude is below 2^53; 2^53 itself and larger doubles go
        // on to the shortest form.
        out.append(QByteArray::number(static_cast<qint64>(number)));
        return;
    }
    out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
}

// Keys in Unicode scalar order, which is the byte order of their UTF-8 forms.
std::vector<std::pair<QByteArray, QString>> sortedKeys(const QJsonObject& object) {
    std::vector<std::pair<QByteArray, QString>> keys;
    keys.reserve(static_cast<size_t>(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) keys.emplace_back(it.key().toUtf8(), it.key());
    // Comparing the UTF-8 bytes matters for characters outside the basic plane: U+FF61 (EF BD A1)
    // sorts before U+1F600 (F0 9F 98 80), while UTF-16 units would put the surrogate D83D first.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return keys;
}

// Declared ahead because the object and array writers and appendValue call each other.
void appendValue(QByteArray& out, const QJsonValue& value, const CanonicalOptions& options);

void appendObject(QByteArray& out, const QJsonObject& object, const CanonicalOptions& options) {
    out.append('{');
    bool first = true;
    for (const auto& [utf8, key] : sortedKeys(object)) {
        // The comma goes before each member but the first, so an empty object is "{}" and no comma
        // trails.
        if (!first) out.append(',');
        first = false;
        appendString(out, key, options);
        out.append(':');
        appendValue(out, object.value(key), options);
    }
    out.append('}');
}

void appendArray(QByteArray& out, const QJsonArray& array, const CanonicalOptions& options) {
    out.append('[');
    bool first = true;
    for (const QJsonValue& element : array) {
        if (!first) out.append(',');
        first = false;
        appendValue(out, element, options);
    }
    out.append(']');
}

void appendValue(QByteArray& out, const QJsonValue& value, const CanonicalOptions& options) {
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no JSON form; writing null keeps the text valid where a value must follow a
    // key or comma.
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        appendNumber(out, value);
        break;
    case QJsonValue::String:
        appendString(out, value.toString(), options);
        break;
    case QJsonValue::Array:
        appendArray(out, value.toArray(), options);
        break;
    case QJsonValue::Object:
        appendObject(out, value.toObject(), options);
        break;
    }
}

} // namespace

bool isInteger(const QJsonValue& value) {
    // The type alone cannot tell integers from doubles, so the conversion to CBOR, which has
    // separate types for them, decides.
    return value.type() == QJsonValue::Double && QCborValue::fromJsonValue(value).isInteger();
}

void appendString(QByteArray& out, QStringView text, const CanonicalOptions& options) {
    out.append('"');
    // Start of the text not yet written. Unescaped stretches are converted to UTF-8 in one piece,
    // which keeps surrogate pairs whole, since only ASCII units end a run. For a"b, the quote at
    // index 1 flushes "a", writes \" and sets runStart to 2; the last flush writes "b".
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart) out.append(text.mid(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const char* shortForm = nullptr;
        bool escape = false;
        switch (unit) {
        case u'"':
            shortForm = "\\\"";
            break;
        case u'\\':
            shortForm = "\\\\";
            break;
        case u'\b':
            shortForm = "\\b";
            break;
        case u'\f':
            shortForm = "\\f";
            break;
        case u'\n':
            shortForm = "\\n";
            break;
        case u'\r':
            shortForm = "\\r";
            break;
        case u'\t':
            shortForm = "\\t";
            break;
        case u'/':
            // With the option off neither shortForm nor escape is set, so the slash stays in the
            // current run.
            if (options.escapeSlash) shortForm = "\\/";
            break;
        case u'<':
        case u'>':
            escape = options.escapeAngleBrackets;
            break;
        default:
            escape = unit < 0x20;
            break;
        }
        if (!shortForm && !escape) continue;
        flush(i);
        runStart = i + 1;
        if (shortForm)
            out.append(shortForm);
        else
            appendUnicodeEscape(out, unit);
    }
    // Writes the text after the last escape, or the whole text when nothing was escaped.
    flush(text.size());
    out.append('"');
}

QByteArray canonical(const QJsonValue& value, const CanonicalOptions& options) {
    QByteArray out;
    appendValue(out, value, options);
    return out;
}

QByteArray canonical(const QJsonObject& object, const CanonicalOptions& options) {
    QByteArray out;
    appendObject(out, object, options);
    return out;
}

QByteArray canonical(const QJsonArray& array, const CanonicalOptions& options) {
    QByteArray out;
    appendArray(out, array, options);
    return out;
}

OrderedObject& OrderedObject::insert(const QString& key, const QJsonValue& value) {
    // No search for an existing key: inserting the same key twice writes it twice.
    m_members.push_back(Member{key, value, {}, false});
    return *this;
}

OrderedObject& OrderedObject::insert(const QString& key, const OrderedObject& nested) {
    // The nested members are copied here, so later inserts into `nested` do not show in this
    // object.
    m_members.push_back(Member{key, {}, nested.m_members, true});
    return *this;
}

void OrderedObject::writeMembers(QByteArray& out, const std::vector<Member>& members, const CanonicalOptions& options) {
    out.append('{');
    bool first = true;
    for (const Member& member : members) {
        if (!first) out.append(',');
        first = false;
        appendString(out, member.key, options);
        out.append(':');
        // Nested members recurse here rather than through appendValue, which would need a
        // QJsonObject and would sort the keys.
        if (member.isNested)
            writeMembers(out, member.nested, options);
        else
            appendValue(out, member.value, options);
    }
    out.append('}');
}

QByteArray OrderedObject::toJson(const CanonicalOptions& options) const {
    QByteArray out;
    writeMembers(out, m_members, options);
    return out;
}

} // namespace vellora::json
