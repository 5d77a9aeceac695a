/*
 * Writes JSON by appending to the caller's QByteArray, and checks members as records are read.
 * When writing, ObjectWriter puts out commas and names, and appendValue recurses through arrays
 * and objects down to appendString and appendNumber. When reading, ObjectReader looks members up
 * in a finished JSONValue and throws at once, while assign stores a value with a state in a Member
 * that the take functions judge later. Both reading routes report a bad member through failMember,
 * so their messages have one form.
 */
#include "NotesLib/detail/JsonCoding.h"

#include "NotesLib/detail/JsonParser.h"

#include <QCborValue>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <string>

namespace notes::detail {

namespace {

const char kHex[] = "0123456789abcdef";

void appendNumber(QByteArray& out, double value) {
    // JSON has no form for NaN or infinity. The throw comes before this value is appended, but
    // text already written to `out` stays there.
    if (!std::isfinite(value)) throw JSONError("A number that is not finite cannot be written as JSON.");
    // The shortest text that reads back as the same double; a whole value
    // keeps a fraction so that it reads back as a number, not an integer.
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0"; // Qt drops the sign of a negative zero
        return;
    }
    const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    out += text;
    bool whole = true;
    for (const char c : text) {
        if (c == '.' || c == 'e' || c == 'E') whole = false;
    }
    // 3 is written as "3.0", while "1e+21" already reads as a number and is left alone.
    if (whole) out += ".0";
}

// The bytes of a JSON string's content: the escapes, then the UTF-8 as it is.
void appendEscaped(QByteArray& out, const QByteArray& utf8) {
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte character are negative and would pass
        // the < 0x20 test below, so the comparison is made unsigned.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            // JSON allows a bare slash as well. stringBytes counts two bytes for it, so the two
            // functions must change together.
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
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
}

} // namespace

qsizetype stringBytes(QStringView text) noexcept {
    // Starts with the two quotes. For a/é the count is 2 + 1 + 2 + 2 = 7: the slash is escaped and
    // é takes two bytes in UTF-8.
    qsizetype bytes = 2;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            switch (unit) {
            case '"':
            case '\\':
            case '/':
            case '\b':
            case '\f':
            case '\n':
            case '\r':
            case '\t':
                bytes += 2;
                break;
            default:
                bytes += unit < 0x20 ? 6 : 1;
            }
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // The low half is already in the four bytes; without this step it would be counted
            // again as a lone surrogate.
            ++i;
        } else {
            bytes += QChar::isSurrogate(unit) ? 1 : 3; // toUtf8() writes a lone surrogate as "?"
        }
    }
    return bytes;
}

void appendString(QByteArray& out, QStringView text) {
    out += '"';
    // Converted in slices: toUtf8() of a whole 10 MB body would reserve
    // 30 MB beside the output. A slice never ends between the halves of a
    // surrogate pair, so the slices' bytes are those of the whole text.
    constexpr qsizetype slice = 16 * 1024;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + slice);
        // A slice cut here holds 16384 units, so giving one back still leaves progress. The high
        // half then starts the next slice.
        if (end < text.size() && text[end - 1].isHighSurrogate()) --end;
        appendEscaped(out, text.sliced(at, end - at).toUtf8());
        at = end;
    }
    out += '"';
}

// Members come out in the container's iteration order; a record that needs a fixed order goes
// through ObjectWriter instead.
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

// Each case dereferences the accessor that matches the kind just tested, so a new kind needs a
// case of its own, or nothing would be written for it.
void appendValue(QByteArray& out, const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::boolean:
        out += *value.boolean() ? "true" : "false";
        return;
    case JSONValue::Kind::integer:
        // Written without a fraction, so the kinds stay apart in the text: the integer 1 gives 1,
        // the number 1 gives 1.0.
        out += QByteArray::number(*value.integer());
        return;
    case JSONValue::Kind::number:
        appendNumber(out, *value.number());
        return;
    case JSONValue::Kind::string:
        appendString(out, *value.string());
        return;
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
    case JSONValue::Kind::object:
        appendObject(out, *value.asObject());
        return;
    case JSONValue::Kind::null:
        out += "null";
        return;
    }
}

// The name is copied byte for byte without escaping, so it must be plain ASCII with no quote,
// backslash or control character. m_first keeps the comma away from the first member.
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

// `json` has to be one complete JSON value. It is not checked, and an empty array would leave the
// name with nothing after its colon.
ObjectWriter& ObjectWriter::raw(QLatin1String name, const QByteArray& json) {
    key(name);
    m_out += json;
    return *this;
}

// isDouble cannot tell 1 from 1.5; CBOR has an integer type of its own, so the converted value
// can.
bool isIntegerToken(const QJsonValue& value) { return value.isDouble() && QCborValue::fromJsonValue(value).isInteger(); }

JSONValue parseObject(const QByteArray& json) {
    JSONValue value = parseJson(json);
    // Called for its throw alone; the reference it returns is not needed.
    requireObject(value);
    return value;
}

// The result refers to the object held by `value`. ObjectReader keeps that reference, so a reader
// must not outlive the JSONValue it was built from.
const JSONValue::Object& requireObject(const JSONValue& value) {
    const JSONValue::Object* object = value.asObject();
    if (!object) throw JSONError("The value is not a JSON object.");
    return *object;
}

// A null pointer means that the name is missing, which is not the same as a member holding JSON
// null: required reports the two with different messages, optionalText treats them alike.
const JSONValue* ObjectReader::find(QLatin1String key) const {
    const auto it = m_object.find(QString(key));
    return it == m_object.end() ? nullptr : &it->second;
}

// Missing is tested before null, and the callers test the kind last, so the kind message appears
// only for a member that is there and not null. requirePresent follows the same order.
const JSONValue& ObjectReader::required(QLatin1String key) const {
    const JSONValue* value = find(key);
    if (!value) fail(key, "present");
    if (value->isNull()) fail(key, "not null");
    return *value;
}

void ObjectReader::fail(QLatin1String key, const char* expected) { failMember(key, expected); }

QString ObjectReader::text(QLatin1String key) const {
    const std::optional<QString> value = required(key).string();
    if (!value) fail(key, "a string");
    return *value;
}

std::optional<QString> ObjectReader::optionalText(QLatin1String key) const {
    const JSONValue* value = find(key);
    if (!value || value->isNull()) return std::nullopt;
    std::optional<QString> text = value->string();
    if (!text) fail(key, "a string or null");
    return text;
}

bool ObjectReader::boolean(QLatin1String key) const {
    const std::optional<bool> value = required(key).boolean();
    if (!value) fail(key, "a boolean");
    return *value;
}

qint64 ObjectReader::integer(QLatin1String key) const {
    const std::optional<qint64> value = required(key).integer();
    if (!value) fail(key, "a 64-bit integer");
    return *value;
}

QStringList ObjectReader::texts(QLatin1String key) const {
    const JSONValue::Array* array = required(key).asArray();
    if (!array) fail(key, "an array of strings");
    QStringList out;
    out.reserve(qsizetype(array->size()));
    for (const JSONValue& element : *array) {
        std::optional<QString> text = element.string();
        // One element of another kind fails the whole member, with the same message as a value
        // that is no array.
        if (!text) fail(key, "an array of strings");
        out.append(std::move(*text));
    }
    return out;
}

JSONValue::Object ObjectReader::object(QLatin1String key) const {
    const JSONValue::Object* object = required(key).asObject();
    if (!object) fail(key, "an object");
    // Hands out a copy, since the reader does not own the tree; takeObject moves its value
    // instead.
    return *object;
}

// `expected` has to complete the sentence: "hasMore" with "a boolean" gives: The member "hasMore"
// must be a boolean.
void failMember(QLatin1String key, const char* expected) {
    throw JSONError("The member \"" + std::string(key.data(), std::size_t(key.size())) + "\" must be " + expected + ".");
}

namespace {

template <typename T>
void setState(Member<T>& member, const JSONValue& value, bool present) {
    member.state = present ? Member<T>::State::present : value.isNull() ? Member<T>::State::null : Member<T>::State::otherKind;
}

} // namespace

// The state stays present after the move, so a second take would pass the check and return a
// moved-from text. Take each member once.
QString takeText(Member<QString>& member, QLatin1String key) {
    requirePresent(member, key, "a string");
    return std::move(member.value);
}

// Absent and null both give nullopt; only a value of another kind throws.
std::optional<QString> takeOptionalText(Member<QString>& member, QLatin1String key) {
    if (member.state == Member<QString>::State::otherKind) failMember(key, "a string or null");
    if (member.state != Member<QString>::State::present) return std::nullopt;
    return std::move(member.value);
}

QByteArray takeText(Member<QByteArray>& member, QLatin1String key) {
    requirePresent(member, key, "a string");
    return std::move(member.value);
}

std::optional<QByteArray> takeOptionalText(Member<QByteArray>& member, QLatin1String key) {
    if (member.state == Member<QByteArray>::State::otherKind) failMember(key, "a string or null");
    if (member.state != Member<QByteArray>::State::present) return std::nullopt;
    return std::move(member.value);
}

// Copies the value and leaves the member as it was, so unlike the moving takers it can be called
// again.
bool takeBoolean(const Member<bool>& member, QLatin1String key) {
    requirePresent(member, key, "a boolean");
    return member.value;
}

qint64 takeInteger(const Member<qint64>& member, QLatin1String key) {
    requirePresent(member, key, "a 64-bit integer");
    return member.value;
}

QStringList takeTexts(Member<QStringList>& member, QLatin1String key) {
    requirePresent(member, key, "an array of strings");
    return std::move(member.value);
}

JSONValue::Object takeObject(Member<JSONValue::Object>& member, QLatin1String key) {
    requirePresent(member, key, "an object");
    return std::move(member.value);
}

void assign(Member<QString>& member, const JSONValue& value) {
    std::optional<QString> text = value.string();
    // The value is overwritten even when the kind is wrong, so nothing from an earlier assign
    // remains.
    member.value = text ? std::move(*text) : QString();
    setState(member, value, text.has_value());
}

void assign(Member<QStringList>& member, const JSONValue& value) {
    member.value.clear();
    const JSONValue::Array* array = value.asArray();
    // Starts true for any array, so an empty one counts as present with an empty list.
    bool allTexts = array != nullptr;
    if (array) {
        member.value.reserve(qsizetype(array->size()));
        for (const JSONValue& element : *array) {
            std::optional<QString> text = element.string();
            if (!text) {
                allTexts = false;
                // Drops the texts gathered so far: ["a", 5] ends as otherKind with an empty list,
                // never with a partial one.
                member.value.clear();
                break;
            }
            member.value.append(std::move(*text));
        }
    }
    setState(member, value, allTexts);
}

void assign(Member<bool>& member, const JSONValue& value) {
    const std::optional<bool> boolean = value.boolean();
    // The false is only a filler. takeBoolean checks the state before it reads the value, so a
    // mistyped member cannot pass for a real false.
    member.value = boolean.value_or(false);
    setState(member, value, boolean.has_value());
}

void assign(Member<qint64>& member, const JSONValue& value) {
    const std::optional<qint64> integer = value.integer();
    // The 0 is a filler in the same way, kept from callers by the state check in takeInteger.
    member.value = integer.value_or(0);
    setState(member, value, integer.has_value());
}

void assign(Member<JSONValue::Object>& member, const JSONValue& value) {
    const JSONValue::Object* object = value.asObject();
    if (object)
        member.value = *object;
    else
        member.value.clear();
    setState(member, value, object != nullptr);
}

} // namespace notes::detail
