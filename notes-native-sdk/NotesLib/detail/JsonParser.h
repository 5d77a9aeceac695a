#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <string>

namespace notes::detail {

// Reads exactly one JSON value (RFC 8259) from UTF-8 text, keeping the kind
// of every number token: a token without fraction or exponent that fits in
// 64 bits is an integer, every other number a double (so -0.0 and 2.0 stay
// numbers). Throws JSONError for malformed text, invalid UTF-8, trailing
// content or nesting deeper than 512 levels. A repeated object key keeps its
// last value.
JSONValue parseJson(const QByteArray& json);

// One member of a record as it was read, before the record checks it: the
// checks run only once the whole text is known to be JSON, in the record's
// own order, so a record read member by member fails exactly as one read
// from a finished JSONValue.
template <typename T>
struct Member {
    enum class State { absent, null, otherKind, present };
    State state = State::absent;
    T value{};
};

// Reads one JSON text whose top level is an object, member by member, so
// that a record can decode its members straight into its fields. The text is
// checked exactly as parseJson checks it, with the same errors. Usage:
//   RecordReader in(json);
//   while (in.nextMember()) { if (in.key() == "x") in.read(x); else in.skip(); }
//   in.finish();
class RecordReader {
public:
    explicit RecordReader(const QByteArray& json)
        : m_at(json.constData()), m_end(json.constData() + json.size()) {}

    // True when the text starts (after white space) with an object; when it
    // does not, the caller reads it with parseJson for the exact error.
    bool startsWithObject();
    // Moves to the value of the next member; false after the closing brace.
    bool nextMember();
    // The current member name when it is plain ASCII (after unescaping);
    // empty for any other name, which no record member has.
    QByteArrayView key() const noexcept { return m_key; }

    void read(Member<QString>& member);
    void read(Member<QStringList>& member);
    void read(Member<bool>& member);
    void read(Member<qint64>& member);
    void read(Member<JSONValue::Object>& member);
    // Reads and checks a value that no field takes.
    void skip();
    // Refuses trailing content.
    void finish();

    // The shared reader, also behind parseJson.
    JSONValue parseValue(int depth);
    JSONValue::Object parseObjectMembers(int depth);

private:
    [[noreturn]] static void fail(const char* what);
    void skipSpace() noexcept {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
    }
    bool consume(const char* literal) noexcept;
    JSONValue parseArray(int depth);
    JSONValue parseNumber();
    static long long decimalMagnitude(const char* begin, const char* end);
    char16_t parseHex4();
    QString parseString();
    QString parseEscapedString(const char* start);
    void readKey();

    const char* m_at;
    const char* m_end;
    bool m_inObject = false;
    QByteArrayView m_key;
    std::string m_keyBuffer;
};

} // namespace notes::detail
