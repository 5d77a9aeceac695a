#include "NotesLib/detail/JsonCoding.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <cmath>
#include <string>

namespace notes::detail {

namespace {

const char kHex[] = "0123456789abcdef";

void appendNumber(QByteArray& out, double value) {
    if (!std::isfinite(value)) throw JSONError("A number that is not finite cannot be written as JSON.");
    // The shortest text that reads back as the same double; a whole value
    // keeps a fraction so that it reads back as a number, not an integer.
    const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    out += text;
    bool whole = true;
    for (const char c : text) {
        if (c == '.' || c == 'e' || c == 'E') whole = false;
    }
    if (whole) out += ".0";
}

} // namespace

void appendString(QByteArray& out, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendObject(QByteArray& out, const JSONValue::Object& object) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : object) {
        if (!first) out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendValue(out, member);
    }
    out += '}';
}

void appendValue(QByteArray& out, const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::boolean: out += *value.boolean() ? "true" : "false"; return;
    case JSONValue::Kind::integer: out += QByteArray::number(*value.integer()); return;
    case JSONValue::Kind::number: appendNumber(out, *value.number()); return;
    case JSONValue::Kind::string: appendString(out, *value.string()); return;
    case JSONValue::Kind::array: {
        out += '[';
        bool first = true;
        for (const JSONValue& element : *value.asArray()) {
            if (!first) out += ',';
            first = false;
            appendValue(out, element);
        }
        out += ']';
        return;
    }
    case JSONValue::Kind::object: appendObject(out, *value.asObject()); return;
    case JSONValue::Kind::null: out += "null"; return;
    }
}

void ObjectWriter::key(QLatin1String key) {
    if (!m_first) m_out += ',';
    m_first = false;
    m_out += '"';
    m_out += QByteArrayView(key.data(), key.size());
    m_out += "\":";
}

ObjectWriter& ObjectWriter::text(QLatin1String name, const QString& value) {
    key(name);
    appendString(m_out, value);
    return *this;
}

ObjectWriter& ObjectWriter::boolean(QLatin1String name, bool value) {
    key(name);
    m_out += value ? "true" : "false";
    return *this;
}

ObjectWriter& ObjectWriter::integer(QLatin1String name, qint64 value) {
    key(name);
    m_out += QByteArray::number(value);
    return *this;
}

ObjectWriter& ObjectWriter::value(QLatin1String name, const JSONValue& value) {
    key(name);
    appendValue(m_out, value);
    return *this;
}

ObjectWriter& ObjectWriter::texts(QLatin1String name, const QStringList& values) {
    key(name);
    m_out += '[';
    bool first = true;
    for (const QString& value : values) {
        if (!first) m_out += ',';
        first = false;
        appendString(m_out, value);
    }
    m_out += ']';
    return *this;
}

ObjectWriter& ObjectWriter::object(QLatin1String name, const JSONValue::Object& value) {
    key(name);
    appendObject(m_out, value);
    return *this;
}

ObjectWriter& ObjectWriter::raw(QLatin1String name, const QByteArray& json) {
    key(name);
    m_out += json;
    return *this;
}

bool isIntegerToken(const QJsonValue& value) {
    return value.isDouble() && QCborValue::fromJsonValue(value).isInteger();
}

QJsonObject parseObject(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) throw JSONError("The text is not a JSON object.");
    return document.object();
}

QJsonObject toQJsonObject(const JSONValue& value) {
    if (value.kind() != JSONValue::Kind::object) throw JSONError("The value is not a JSON object.");
    return value.toQJsonValue().toObject();
}

QJsonValue ObjectReader::required(QLatin1String key) const {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined()) fail(key, "present");
    if (value.isNull()) fail(key, "not null");
    return value;
}

void ObjectReader::fail(QLatin1String key, const char* expected) {
    throw JSONError("The member \"" + std::string(key.data(), std::size_t(key.size())) + "\" must be " + expected + ".");
}

QString ObjectReader::text(QLatin1String key) const {
    const QJsonValue value = required(key);
    if (!value.isString()) fail(key, "a string");
    return value.toString();
}

std::optional<QString> ObjectReader::optionalText(QLatin1String key) const {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) fail(key, "a string or null");
    return value.toString();
}

bool ObjectReader::boolean(QLatin1String key) const {
    const QJsonValue value = required(key);
    if (!value.isBool()) fail(key, "a boolean");
    return value.toBool();
}

qint64 ObjectReader::integer(QLatin1String key) const {
    const QJsonValue value = required(key);
    if (!isIntegerToken(value)) fail(key, "a 64-bit integer");
    return value.toInteger();
}

QStringList ObjectReader::texts(QLatin1String key) const {
    const QJsonValue value = required(key);
    if (!value.isArray()) fail(key, "an array of strings");
    const QJsonArray array = value.toArray();
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue element : array) {
        if (!element.isString()) fail(key, "an array of strings");
        out.append(element.toString());
    }
    return out;
}

JSONValue::Object ObjectReader::object(QLatin1String key) const {
    const QJsonValue value = required(key);
    if (!value.isObject()) fail(key, "an object");
    const QJsonObject object = value.toObject();
    JSONValue::Object out;
    for (auto it = object.begin(); it != object.end(); ++it) out.insert_or_assign(it.key(), JSONValue::fromQJsonValue(it.value()));
    return out;
}

} // namespace notes::detail
