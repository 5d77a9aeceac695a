#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <string>

namespace notes {
class NoteTextPool;
}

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

// The texts of one record, gathered while it is read and then given one
// allocation for all of them, each text a QString sharing it as copies of
// one text share theirs: a listing of many notes then keeps one allocation
// per note for its identifiers, time stamps and body instead of one per
// text. A text that drops its siblings owns the whole allocation, so writing
// to it never reaches a text still in use. A plain ASCII text equal to
// another or ending it is read from that one's characters. A long text
// keeps an allocation of its own: a copy of a short sibling (an identifier
// kept after its note went) then never holds it.
class TextBlock {
public:
    // `target` receives `latin1` at fill(), in place of what was gathered
    // for it before. `latin1` must stay valid until then.
    void gather(QString& target, QByteArrayView latin1);
    // As gather, for a text decoded already (escapes, text outside ASCII):
    // its characters move into the shared allocation at fill().
    void gather(QString& target, QString decoded);
    // Drops what was gathered for `target`.
    void forget(const QString& target) noexcept;
    // Sets every gathered target.
    void fill();

private:
    static constexpr qsizetype longText = 4096; // characters
    struct Entry {
        QString* target = nullptr;
        QByteArrayView text; // plain ASCII; empty for a decoded text
        QString decoded;
    };
    std::array<Entry, 12> m_entries{};
    std::size_t m_count = 0;
};

// Where a text read by RecordReader may come from instead of a fresh copy:
// the pool, an equal text read already, or a block shared with the record's
// other short texts.
struct TextSource {
    NoteTextPool* pool = nullptr;
    const QString* same = nullptr;
    TextBlock* block = nullptr;
};

// Reads one JSON text whose top level is an object, member by member, so
// that a record can decode its members straight into its fields. The text is
// checked exactly as parseJson checks it, with the same errors. Usage:
//   RecordReader in(json);
//   if (!in.startsWithObject()) ...;  // parseJson gives the exact error
//   RecordReader::Level level = in.topLevel();
//   while (in.nextMember(level)) { if (in.key() is "x") in.read(x, level.depth); else in.skip(level.depth); }
//   in.finish();
// A nested object or array is entered with enter() at its '{' or '[' and
// then walked with nextMember or nextElement.
class RecordReader {
public:
    // An object or array being read and the nesting depth of its values.
    struct Level {
        int depth;
        bool started = false;
    };

    explicit RecordReader(const QByteArray& json) : m_at(json.constData()), m_end(json.constData() + json.size()) {}

    // True when the text starts (after white space) with an object.
    bool startsWithObject();
    Level topLevel() const noexcept { return Level{1}; }
    // The next byte, or 0 at the end.
    char peek() const noexcept { return m_at == m_end ? '\0' : *m_at; }
    // Enters the object or array at '{' or '[', inside a level of `depth`.
    Level enter(int depth);
    // Moves to the value of the next member; false after the closing brace.
    bool nextMember(Level& object);
    // Moves to the next element; false after the closing bracket.
    bool nextElement(Level& array);
    // The current member name when it is plain ASCII (after unescaping);
    // empty for any other name, which no record member has.
    QByteArrayView key() const noexcept { return m_key; }

    // Each reads the value at hand as a member of a level of `depth`.
    void read(Member<QString>& member, int depth, TextSource source = {});
    // As a text, kept as its UTF-8 bytes (escapes resolved) without a
    // conversion to UTF-16. A string without escapes shares the bytes of the
    // text read (QByteArray::fromRawData): valid while that text is. One
    // decoded has room for `spare` more bytes.
    void read(Member<QByteArray>& member, int depth, qsizetype spare = 0);
    void read(Member<QStringList>& member, int depth, NoteTextPool* pool = nullptr);
    void read(Member<bool>& member, int depth);
    void read(Member<qint64>& member, int depth);
    void read(Member<JSONValue::Object>& member, int depth);
    // Reads and checks a value that no field takes.
    void skip(int depth);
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
    QString parseString(TextSource source = {});
    // The scalar of the UTF-8 sequence at m_at that `lead` begins, and its
    // length in bytes; fails on an invalid sequence.
    char32_t readUtf8Sequence(unsigned char lead, int& length) const;
    // The scalar of the escape after a backslash at m_at, a surrogate pair
    // joined; fails on an invalid or unpaired one.
    char32_t readEscape();
    QString parseEscapedString(const char* start);
    QByteArray parseUtf8String(qsizetype spare);
    void readKey();

    const char* m_at;
    const char* m_end;
    QByteArrayView m_key;
    std::string m_keyBuffer;
};

} // namespace notes::detail
