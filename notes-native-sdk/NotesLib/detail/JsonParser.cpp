/*
 * Turns JSON text into values in a single forward pass over a byte range, throwing at the first
 * error. One cursor is shared by two routes: parseValue recurses and builds whole values, while
 * nextMember and nextElement let a caller walk one container and decode its values straight into
 * typed fields. The second route falls back on the first for nested or unexpected values, so both
 * report the same errors. Strings are first scanned for bytes that need work, and the slower
 * decoding runs for those that have some. Short texts can be held back in a block and are written
 * to their targets together by fill(), which must run while the source bytes and the targets are
 * still in place.
 */
#include "NotesLib/detail/JsonParser.h"

#include "NotesLib/NoteTextPool.h"

#include <algorithm>
#include <bit>
#include <new>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>

namespace notes::detail {

namespace {

// Bounds the recursion between parseValue and the two container readers, so deeply nested input
// ends in an error and not in an exhausted stack. The outermost container has depth 1: the 512th
// level is accepted, the 513th refused.
constexpr int kMaximumDepth = 512;

// A byte that stands for itself inside a string: printable ASCII other than
// the quote and the backslash.
inline bool isPlain(char c) noexcept {
    // Where char is signed, a byte such as 0xC3 would be negative and compare below 0x20; the cast
    // keeps the two range checks independent of that.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// The first byte from `p` on that is not plain, or `end`. Eight bytes at a
// time: a byte is flagged when its top bit is set, when it is below 0x20, or
// when it equals the quote or the backslash. No step carries into the next
// byte, since the top bits are masked off first.
const char* skipPlain(const char* p, const char* end) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t low = word & ~tops;
        // Adding 0x60 to the low seven bits sets the top bit exactly for values from 0x20 up: 0x1F
        // gives 0x7F and is flagged, 0x20 gives 0x80 and is not. The largest sum, 0x7F + 0x60 =
        // 0xDF, still fits in its byte.
        const std::uint64_t control = ~(low + ones * (0x80 - 0x20)) & tops;
        // The exclusive or turns a matching byte into 0, and 0 + 0x7F leaves the top bit clear; a
        // difference of 1 or more reaches 0x80. The inversion then marks the matches.
        const std::uint64_t quote = ~((low ^ (ones * '"')) + ones * 0x7F) & tops;
        const std::uint64_t backslash = ~((low ^ (ones * '\\')) + ones * 0x7F) & tops;
        const std::uint64_t special = (word & tops) | control | quote | backslash;
        if (special) {
            // The first byte in memory is the lowest one of a little-endian word and the highest
            // one of a big-endian word. A flag sits in the top bit of its byte, so with byte 2
            // flagged the count is 23 trailing zeros or 16 leading zeros, and both divide to 2.
            if constexpr (std::endian::native == std::endian::little)
                return p + std::countr_zero(special) / 8;
            else
                return p + std::countl_zero(special) / 8;
        }
        p += 8;
    }
    while (p != end && isPlain(*p)) ++p;
    return p;
}

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// The address of the target is stored, not a copy, so the target must neither move nor be
// destroyed before fill(). A long text, or one that finds the block full, is converted on the spot
// and needs no fill().
void TextBlock::gather(QString& target, QByteArrayView latin1) {
    forget(target);
    if (m_count == m_entries.size() || latin1.size() > longText) {
        target = QString::fromLatin1(latin1);
        return;
    }
    m_entries[m_count++] = {&target, latin1, QString()};
}

// An empty text is assigned directly because fill() tells decoded entries from plain ones by
// whether `decoded` is null; a null text stored here would pass for a plain one.
void TextBlock::gather(QString& target, QString decoded) {
    forget(target);
    if (m_count == m_entries.size() || decoded.isEmpty() || decoded.size() > longText) {
        target = std::move(decoded);
        return;
    }
    m_entries[m_count++] = {&target, QByteArrayView(), std::move(decoded)};
}

// Every gather forgets its target first, so a target has at most one entry and the search can stop
// at the first match. Later entries move down one slot, which keeps the used ones contiguous, and
// the vacated slot lets go of its characters.
void TextBlock::forget(const QString& target) noexcept {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].target == &target) {
            std::move(m_entries.begin() + std::ptrdiff_t(i) + 1, m_entries.begin() + std::ptrdiff_t(m_count),
                      m_entries.begin() + std::ptrdiff_t(i));
            m_entries[--m_count].decoded = QString();
            return;
        }
    }
}

void TextBlock::fill() {
    if (m_count == 0) return;
    // Each text with its terminating null, as every QString's data has. A
    // text that ends another one (a key ending its identifier, an equal
    // text) is read from the longest such text's characters, which end where
    // it ends.
    qsizetype units = 0;
    // An owner always owns itself: if the longest text ending in this one were itself the end of a
    // longer text, that longer text would have been picked. Among equal texts the lowest index
    // wins, so two equal entries cannot point at each other. The second pass relies on this when
    // it looks up `placed`.
    std::array<std::size_t, 12> owner{}; // the entry whose characters hold the text
    for (std::size_t i = 0; i < m_count; ++i) {
        owner[i] = i;
        // A decoded text brings its own characters and is not compared with the others; it just
        // adds its length and a terminator.
        if (!m_entries[i].decoded.isNull()) {
            units += m_entries[i].decoded.size() + 1;
            continue;
        }
        for (std::size_t j = 0; j < m_count; ++j) {
            const qsizetype longest = m_entries[owner[i]].text.size();
            const qsizetype size = m_entries[j].text.size();
            if ((size > longest || (size == longest && j < owner[i])) && m_entries[j].text.endsWith(m_entries[i].text))
                owner[i] = j;
        }
        if (owner[i] == i) units += m_entries[i].text.size() + 1;
    }
    auto [header, data] = QTypedArrayData<char16_t>::allocate(units);
    // Nothing has been assigned or cleared at this point, so a failed allocation leaves the
    // targets and the gathered entries as they were.
    if (!header) throw std::bad_alloc();
    std::array<char16_t*, 12> placed{};
    char16_t* at = data;
    for (std::size_t i = 0; i < m_count; ++i) {
        if (owner[i] != i) continue;
        const Entry& entry = m_entries[i];
        qsizetype size = entry.text.size();
        if (!entry.decoded.isNull()) {
            size = entry.decoded.size();
            std::memcpy(at, entry.decoded.utf16(), std::size_t(size) * sizeof(char16_t));
        } else {
            // Plain ASCII widens byte by byte, each code being its own UTF-16 unit.
            for (qsizetype k = 0; k < size; ++k) at[k] = char16_t(static_cast<unsigned char>(entry.text[k]));
        }
        at[size] = u'\0';
        placed[i] = at;
        at += size + 1;
    }
    const auto sizeOf = [](const Entry& entry) { return entry.decoded.isNull() ? entry.text.size() : entry.decoded.size(); };
    for (std::size_t i = 0; i < m_count; ++i) {
        const qsizetype size = sizeOf(m_entries[i]);
        // Steps into the owner's characters so that both texts end at the same terminator. For
        // "note-17" and "17" the block has 8 units, and the shorter text begins 7 - 2 = 5 units
        // after the longer one.
        char16_t* const begin = placed[owner[i]] + (sizeOf(m_entries[owner[i]]) - size);
        // The allocation starts with one reference, taken by the first text.
        if (i > 0) header->ref();
        *m_entries[i].target = QString(QString::DataPointer(header, begin, size));
        m_entries[i].decoded = QString();
    }
    m_count = 0;
}

// Never returns, which is why callers go on without a return after it. The cursor is left wherever
// the error was met, so a reader is not meant to be used further after a throw.
void RecordReader::fail(const char* what) { throw JSONError(std::string("Invalid JSON: ") + what + "."); }

// The cursor moves only on a full match. What follows the literal is not looked at: in "truex" the
// value true is read, and the caller then fails on the "x" where it expects a separator or the
// end.
bool RecordReader::consume(const char* literal) noexcept {
    const char* p = m_at;
    for (; *literal; ++literal, ++p) {
        if (p == m_end || *p != *literal) return false;
    }
    m_at = p;
    return true;
}

// Expects the cursor on the first byte of the value, with white space already skipped. `depth` is
// the level the value lies in, so a container passes on one more while a scalar ignores it. A
// literal that does not match leaves the switch and ends in the failure below it.
JSONValue RecordReader::parseValue(int depth) {
    if (m_at == m_end) fail("unexpected end");
    switch (*m_at) {
    case '{':
        return JSONValue(parseObjectMembers(depth + 1));
    case '[':
        return parseArray(depth + 1);
    case '"':
        return JSONValue(parseString());
    case 't':
        if (consume("true")) return JSONValue(true);
        break;
    case 'f':
        if (consume("false")) return JSONValue(false);
        break;
    case 'n':
        if (consume("null")) return JSONValue();
        break;
    default:
        if (*m_at == '-' || (*m_at >= '0' && *m_at <= '9')) return parseNumber();
    }
    fail("unexpected character");
}

// Starts at the opening brace, which the caller has checked, and leaves the cursor just after the
// closing one.
JSONValue::Object RecordReader::parseObjectMembers(int depth) {
    if (depth > kMaximumDepth) fail("nesting too deep");
    ++m_at;
    JSONValue::Object object;
    skipSpace();
    if (m_at != m_end && *m_at == '}') {
        ++m_at;
        return object;
    }
    // After a comma the loop demands another name, so {"a":1,} fails at the brace. The check for
    // an empty object has to stay outside the loop for that reason.
    for (;;) {
        skipSpace();
        if (m_at == m_end || *m_at != '"') fail("expected a member name");
        QString key = parseString();
        skipSpace();
        if (m_at == m_end || *m_at != ':') fail("expected ':'");
        ++m_at;
        skipSpace();
        JSONValue value = parseValue(depth);
        // Written objects come in key order, so the end is the usual place.
        object.insert_or_assign(object.end(), std::move(key), std::move(value));
        skipSpace();
        if (m_at == m_end) fail("unterminated object");
        if (*m_at == ',') {
            ++m_at;
            continue;
        }
        if (*m_at == '}') {
            ++m_at;
            return object;
        }
        fail("expected ',' or '}'");
    }
}

// Like the object reader, this handles the empty case before the loop. In [1,] the bracket after
// the comma therefore reaches parseValue, which refuses it as an unexpected character.
JSONValue RecordReader::parseArray(int depth) {
    if (depth > kMaximumDepth) fail("nesting too deep");
    ++m_at;
    JSONValue::Array array;
    skipSpace();
    if (m_at != m_end && *m_at == ']') {
        ++m_at;
        return JSONValue(std::move(array));
    }
    for (;;) {
        skipSpace();
        array.push_back(parseValue(depth));
        skipSpace();
        if (m_at == m_end) fail("unterminated array");
        if (*m_at == ',') {
            ++m_at;
            continue;
        }
        if (*m_at == ']') {
            ++m_at;
            return JSONValue(std::move(array));
        }
        fail("expected ',' or ']'");
    }
}

// Walks the JSON grammar by hand before any conversion, since from_chars has looser rules, such as
// accepting leading zeros. The conversions below then work on exactly the checked range.
JSONValue RecordReader::parseNumber() {
    const char* start = m_at;
    bool integral = true;
    if (*m_at == '-') ++m_at;
    if (m_at == m_end) fail("incomplete number");
    // A leading zero ends the integer part. For "01" the value 0 is read and the "1" stays behind,
    // where the caller refuses it.
    if (*m_at == '0') {
        ++m_at;
    } else if (*m_at >= '1' && *m_at <= '9') {
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
    } else {
        fail("incomplete number");
    }
    if (m_at != m_end && *m_at == '.') {
        integral = false;
        ++m_at;
        if (m_at == m_end || *m_at < '0' || *m_at > '9') fail("incomplete fraction");
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
    }
    if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
        integral = false;
        ++m_at;
        if (m_at != m_end && (*m_at == '+' || *m_at == '-')) ++m_at;
        if (m_at == m_end || *m_at < '0' || *m_at > '9') fail("incomplete exponent");
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
    }
    // An integer token outside 64 bits does not fail here but goes on as a double:
    // 9223372036854775807 stays an integer, 9223372036854775808 does not. "-0" is integral too and
    // reads as plain 0.
    if (integral) {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(start, m_at, value);
        if (error == std::errc() && end == m_at) return JSONValue(value);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(start, m_at, value);
    if (end != m_at) fail("unreadable number");
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched here; a value too large
        // for a double is refused, one too small reads as a signed zero.
        if (decimalMagnitude(start, m_at) > 0) fail("number out of range");
        value = *start == '-' ? -0.0 : 0.0;
    } else if (error != std::errc()) {
        fail("unreadable number");
    }
    if (!std::isfinite(value)) fail("number out of range");
    return JSONValue(value);
}

// The power of ten of the leading significant digit, roughly: positive for
// values above 1, negative for values below it.
long long RecordReader::decimalMagnitude(const char* begin, const char* end) {
    const char* p = begin;
    if (*p == '-') ++p;
    long long position = 0; // digits before the point, leading zeros dropped
    bool significant = false;
    long long leadingFractionZeros = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        if (*p != '0') significant = true;
        if (significant) ++position;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
            // Once a significant digit is known, further fraction digits do not change the
            // magnitude; the loop after this one merely steps over them to reach the exponent.
            if (significant) break;
            if (*p != '0')
                significant = true;
            else
                ++leadingFractionZeros;
        }
        while (p != end && *p >= '0' && *p <= '9') ++p;
    }
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-')) ++p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            // Stops growing at nine digits, so an exponent of any length cannot overflow, yet its
            // digits are still consumed.
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return (position > 0 ? position : -leadingFractionZeros) + exponent;
}

char16_t RecordReader::parseHex4() {
    if (m_end - m_at < 4) fail("incomplete escape");
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(m_at[i]);
        if (digit < 0) fail("invalid escape");
        value = value * 16 + digit;
    }
    m_at += 4;
    return char16_t(value);
}

// Ignores `source.block`; the QString overload of read() deals with that one. An equal text in
// `same` is preferred to the pool, and returning it shares its characters. An empty string comes
// back as a null QString without consulting either.
QString RecordReader::parseString(TextSource source) {
    ++m_at; // the opening quote
    const char* start = m_at;
    const char* p = skipPlain(start, m_end);
    if (p != m_end && *p == '"') {
        // Plain ASCII throughout, the usual case: one conversion.
        m_at = p + 1;
        if (p == start) return QString();
        const QLatin1StringView plain(start, p - start);
        if (source.same && *source.same == plain) return *source.same;
        if (source.pool) return source.pool->plain(QByteArrayView(start, p - start));
        return QString(plain);
    }
    // The cursor still stands just after the opening quote; the slow path starts over from there
    // and does not reuse the scan above.
    QString text = parseEscapedString(start);
    if (source.same && *source.same == text) return *source.same;
    if (source.pool) return source.pool->text(std::move(text));
    return text;
}

// A string with escapes, non-ASCII text or an error in it, from just after
// its opening quote. Decodes straight into a buffer as long as the string's
// bytes: no character takes more UTF-16 units than it takes bytes.
char32_t RecordReader::readUtf8Sequence(unsigned char lead, int& length) const {
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_at[i]); };
    // `minimum` is the smallest scalar that needs the given length. E0 80 80 would decode to 0,
    // below 0x800, and is refused as overlong; ED A0 80 gives 0xD800 and is refused as a
    // surrogate.
    char32_t scalar = 0;
    char32_t minimum = 0;
    // C3 A9 takes this branch: 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 makes 0xE9. The leads C0 and
    // C1 could start nothing but overlong forms, and those from F5 up would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, scalar = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, scalar = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, scalar = lead & 0x07, minimum = 0x10000;
    } else {
        fail("invalid UTF-8");
    }
    // Must come before the loop, which reads the following bytes without a bounds check. The
    // cursor is not moved here; callers advance by `length`.
    if (m_end - m_at < length) fail("invalid UTF-8");
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) fail("invalid UTF-8");
        scalar = (scalar << 6) | (byte(i) & 0x3F);
    }
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) fail("invalid UTF-8");
    return scalar;
}

// Needs at least one byte at the cursor, which both callers check after stepping over the
// backslash.
char32_t RecordReader::readEscape() {
    const char escape = *m_at++;
    switch (escape) {
    case '"':
    case '\\':
    case '/':
        return char32_t(escape);
    case 'b':
        return U'\b';
    case 'f':
        return U'\f';
    case 'n':
        return U'\n';
    case 'r':
        return U'\r';
    case 't':
        return U'\t';
    case 'u': {
        const char16_t unit = parseHex4();
        if (QChar::isHighSurrogate(unit)) {
            if (m_end - m_at < 6 || m_at[0] != '\\' || m_at[1] != 'u') fail("unpaired surrogate");
            m_at += 2;
            const char16_t low = parseHex4();
            if (!QChar::isLowSurrogate(low)) fail("unpaired surrogate");
            return QChar::surrogateToUcs4(unit, low);
        }
        if (QChar::isLowSurrogate(unit)) fail("unpaired surrogate");
        return unit;
    }
    default:
        fail("invalid escape");
    }
}

QString RecordReader::parseEscapedString(const char* start) {
    // This first pass looks for the closing quote to size the buffer and validates nothing. The
    // byte after a backslash is stepped over, so an escaped quote does not end the string: for
    // a\"b the bound is 4 and the result takes 3 units. If no quote is found, the bound covers the
    // rest of the input and the second pass reports the error.
    const char* close = skipPlain(start, m_end);
    while (close != m_end && *close != '"') {
        if (*close == '\\' && ++close == m_end) break;
        close = skipPlain(close + 1, m_end);
    }
    const qsizetype bound = close - start;

    QString out(bound, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* d = begin;
    // One scalar as UTF-16, a surrogate pair above the first plane.
    const auto put = [&d](char32_t scalar) {
        if (scalar >= 0x10000) {
            *d++ = QChar::highSurrogate(scalar);
            *d++ = QChar::lowSurrogate(scalar);
        } else {
            *d++ = char16_t(scalar);
        }
    };
    m_at = start;
    for (;;) {
        // Copy the run of plain ASCII at once.
        const char* const from = m_at;
        const qsizetype run = skipPlain(from, m_end) - from;
        for (qsizetype i = 0; i < run; ++i) d[i] = char16_t(static_cast<unsigned char>(from[i]));
        d += run;
        m_at = from + run;
        if (m_at == m_end) fail("unterminated string");
        // The scan stops at a quote, a control character, a byte from 0x80 up or a backslash. The
        // first three are handled in turn, so what remains further down is the backslash.
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"') {
            ++m_at;
            out.resize(d - begin);
            // Text outside ASCII takes fewer units than bytes: a kept text
            // should not carry the difference (up to two thirds of it).
            if (out.capacity() - out.size() > out.size() / 4 + 8) out.squeeze();
            return out;
        }
        if (c < 0x20) fail("control character in string");
        if (c >= 0x80) {
            int length = 0;
            const char32_t scalar = readUtf8Sequence(c, length);
            m_at += length;
            put(scalar);
            continue;
        }
        ++m_at; // the backslash
        if (m_at == m_end) fail("incomplete escape");
        put(readEscape());
    }
}

// The bytes of a string from its opening quote, its escapes resolved to
// UTF-8. Checked exactly as parseEscapedString checks a string; a string
// without escapes is copied as it stands.
QByteArray RecordReader::parseUtf8String(qsizetype spare) {
    ++m_at; // the opening quote
    const char* const start = m_at;
    const char* close = skipPlain(start, m_end);
    while (close != m_end && *close != '"') {
        if (*close == '\\' && ++close == m_end) break;
        close = skipPlain(close + 1, m_end);
    }
    QByteArray out;
    out.reserve(close - start + spare);
    for (;;) {
        const char* const from = m_at;
        m_at = skipPlain(from, m_end);
        out.append(from, m_at - from);
        if (m_at == m_end) fail("unterminated string");
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"') {
            ++m_at;
            if (out.capacity() - out.size() - spare > out.size() / 4 + 8) out.squeeze();
            return out;
        }
        if (c < 0x20) fail("control character in string");
        if (c >= 0x80) {
            // Validated as parseEscapedString validates it, then kept as it is.
            int length = 0;
            (void)readUtf8Sequence(c, length);
            out.append(m_at, length);
            m_at += length;
            continue;
        }
        ++m_at; // the backslash
        if (m_at == m_end) fail("incomplete escape");
        const char32_t scalar = readEscape();
        if (scalar < 0x80) {
            out.append(char(scalar));
        } else if (scalar < 0x800) {
            // U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
            out.append(char(0xC0 | (scalar >> 6)));
            out.append(char(0x80 | (scalar & 0x3F)));
        } else if (scalar < 0x10000) {
            // No surrogate can reach this branch, because readEscape joins pairs and refuses
            // single halves. U+20AC becomes E2 82 AC.
            out.append(char(0xE0 | (scalar >> 12)));
            out.append(char(0x80 | ((scalar >> 6) & 0x3F)));
            out.append(char(0x80 | (scalar & 0x3F)));
        } else {
            out.append(char(0xF0 | (scalar >> 18)));
            out.append(char(0x80 | ((scalar >> 12) & 0x3F)));
            out.append(char(0x80 | ((scalar >> 6) & 0x3F)));
            out.append(char(0x80 | (scalar & 0x3F)));
        }
    }
}

// Also moves the cursor to the first byte of the value, whatever the answer. A record walk needs
// this call first, because nextMember steps over the opening brace without checking it.
bool RecordReader::startsWithObject() {
    skipSpace();
    return m_at != m_end && *m_at == '{';
}

void RecordReader::readKey() {
    const char* start = m_at + 1;
    const char* p = skipPlain(start, m_end);
    if (p != m_end && *p == '"') {
        m_key = QByteArrayView(start, p - start);
        m_at = p + 1;
        return;
    }
    const QString key = parseString();
    m_keyBuffer.clear();
    for (const QChar unit : key) {
        if (unit.unicode() >= 0x80) {
            m_key = QByteArrayView();
            return;
        }
        m_keyBuffer += char(unit.unicode());
    }
    m_key = QByteArrayView(m_keyBuffer.data(), qsizetype(m_keyBuffer.size()));
}

// Applies the same limit as parseObjectMembers and parseArray but does not move the cursor; the
// first nextMember or nextElement steps over the opening character.
RecordReader::Level RecordReader::enter(int depth) {
    if (depth + 1 > kMaximumDepth) fail("nesting too deep");
    return Level{depth + 1};
}

// Between two calls the caller must consume the value by reading, skipping or walking it, or the
// next call finds that value where it expects a comma or brace. Once false has been returned the
// object is finished and must not be asked again, since the cursor already stands behind it.
bool RecordReader::nextMember(Level& object) {
    if (object.started) {
        skipSpace();
        if (m_at == m_end) fail("unterminated object");
        if (*m_at == '}') {
            ++m_at;
            return false;
        }
        if (*m_at != ',') fail("expected ',' or '}'");
        ++m_at;
    } else {
        ++m_at; // the opening brace
        skipSpace();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return false;
        }
        object.started = true;
    }
    skipSpace();
    if (m_at == m_end || *m_at != '"') fail("expected a member name");
    readKey();
    skipSpace();
    if (m_at == m_end || *m_at != ':') fail("expected ':'");
    ++m_at;
    skipSpace();
    return true;
}

// True after a comma does not yet mean that an element is there: for [1,] the cursor then stands
// at the bracket, and reading the element raises the error, just as in parseArray.
bool RecordReader::nextElement(Level& array) {
    if (array.started) {
        skipSpace();
        if (m_at == m_end) fail("unterminated array");
        if (*m_at == ']') {
            ++m_at;
            return false;
        }
        if (*m_at != ',') fail("expected ',' or ']'");
        ++m_at;
    } else {
        ++m_at; // the opening bracket
        skipSpace();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return false;
        }
        array.started = true;
    }
    skipSpace();
    return true;
}

void RecordReader::read(Member<QString>& member, int depth, TextSource source) {
    // A repeated name may bring a value of another kind. For {"id":"a","id":null} the block would
    // otherwise still hold "a" and fill() would write it over the emptied value.
    if (source.block) source.block->forget(member.value);
    if (m_at != m_end && *m_at == '"') {
        // With a block, the value stays empty until fill() even though the state already says
        // present. The pool and the equal text are not consulted in this case. An empty string
        // fails the last test below and takes the general path, where gather assigns it at once.
        if (source.block) {
            const char* start = m_at + 1;
            const char* p = skipPlain(start, m_end);
            if (p != m_end && *p == '"' && p != start) {
                m_at = p + 1;
                member.value = QString();
                source.block->gather(member.value, QByteArrayView(start, p - start));
                member.state = Member<QString>::State::present;
                return;
            }
        }
        if (source.block) {
            member.value = QString();
            source.block->gather(member.value, parseString());
        } else {
            member.value = parseString(source);
        }
        member.state = Member<QString>::State::present;
        return;
    }
    // A value of the wrong kind is still parsed in full, so malformed text inside it fails and the
    // cursor ends up behind it.
    const bool null = parseValue(depth).isNull();
    member.value = QString();
    member.state = null ? Member<QString>::State::null : Member<QString>::State::otherKind;
}

void RecordReader::read(Member<QByteArray>& member, int depth, qsizetype spare) {
    if (m_at != m_end && *m_at == '"') {
        const char* start = m_at + 1;
        const char* p = skipPlain(start, m_end);
        if (p != m_end && *p == '"') {
            m_at = p + 1;
            // The byte after this view is the closing quote and not a null, so the data must be
            // used together with its size.
            member.value = QByteArray::fromRawData(start, p - start);
            member.state = Member<QByteArray>::State::present;
            return;
        }
        member.value = parseUtf8String(spare);
        member.state = Member<QByteArray>::State::present;
        return;
    }
    const bool null = parseValue(depth).isNull();
    member.value = QByteArray();
    member.state = null ? Member<QByteArray>::State::null : Member<QByteArray>::State::otherKind;
}

void RecordReader::read(Member<QStringList>& member, int depth, NoteTextPool* pool) {
    using State = Member<QStringList>::State;
    if (m_at == m_end || *m_at != '[') {
        const bool null = parseValue(depth).isNull();
        member.value = QStringList();
        member.state = null ? State::null : State::otherKind;
        return;
    }
    // An empty array yields an empty list marked present.
    Level array = enter(depth);
    QStringList texts;
    bool allTexts = true;
    while (nextElement(array)) {
        if (m_at != m_end && *m_at == '"') {
            texts.append(parseString({pool}));
        } else {
            // One element that is not a string spoils the list: ["a",1,"b"] ends up empty and
            // marked otherKind. The loop carries on regardless, to check the remaining elements
            // and reach the closing bracket.
            parseValue(array.depth);
            allTexts = false;
        }
    }
    if (!allTexts) texts.clear();
    member.value = std::move(texts);
    member.state = allTexts ? State::present : State::otherKind;
}

// The value is false for null and other kinds too, so the state has to be consulted to tell those
// from a false that was read.
void RecordReader::read(Member<bool>& member, int depth) {
    const JSONValue value = parseValue(depth);
    const std::optional<bool> boolean = value.boolean();
    member.value = boolean.value_or(false);
    member.state = boolean          ? Member<bool>::State::present
                   : value.isNull() ? Member<bool>::State::null
                                    : Member<bool>::State::otherKind;
}

// As with booleans, 0 is also the fallback, and the state separates it from a 0 in the text.
void RecordReader::read(Member<qint64>& member, int depth) {
    const JSONValue value = parseValue(depth);
    const std::optional<qint64> integer = value.integer();
    member.value = integer.value_or(0);
    member.state = integer          ? Member<qint64>::State::present
                   : value.isNull() ? Member<qint64>::State::null
                                    : Member<qint64>::State::otherKind;
}

void RecordReader::read(Member<JSONValue::Object>& member, int depth) {
    using State = Member<JSONValue::Object>::State;
    if (m_at != m_end && *m_at == '{') {
        // Passes the depth that parseValue would pass, so the nesting limit is the same on this
        // direct route.
        member.value = parseObjectMembers(depth + 1);
        member.state = State::present;
        return;
    }
    const bool null = parseValue(depth).isNull();
    member.value.clear();
    member.state = null ? State::null : State::otherKind;
}

// Builds the value and drops it, so an ignored member is held to the same rules as one that is
// used.
void RecordReader::skip(int depth) { parseValue(depth); }

// Belongs after the top-level value has been read to its end; without it, text such as {} x would
// be accepted.
void RecordReader::finish() {
    skipSpace();
    if (m_at != m_end) fail("trailing content");
}

JSONValue parseJson(const QByteArray& json) {
    RecordReader reader(json);
    reader.startsWithObject(); // only skips the leading white space here
    // Depth 0 puts an outermost object or array at level 1, the same level topLevel() gives to a
    // record walk.
    JSONValue value = reader.parseValue(0);
    reader.finish();
    return value;
}

} // namespace notes::detail
