#include "NotesLib/detail/JsonParser.h"

#include <charconv>
#include <cmath>

namespace notes::detail {

namespace {

constexpr int kMaximumDepth = 512;

class Parser {
public:
    Parser(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    JSONValue document() {
        skipSpace();
        JSONValue value = parseValue(0);
        skipSpace();
        if (m_at != m_end) fail("trailing content");
        return value;
    }

private:
    [[noreturn]] static void fail(const char* what) { throw JSONError(std::string("Invalid JSON: ") + what + "."); }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
    }

    bool consume(const char* literal) {
        const char* p = m_at;
        for (; *literal; ++literal, ++p) {
            if (p == m_end || *p != *literal) return false;
        }
        m_at = p;
        return true;
    }

    JSONValue parseValue(int depth) {
        if (m_at == m_end) fail("unexpected end");
        switch (*m_at) {
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': return JSONValue(parseString());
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

    JSONValue parseObject(int depth) {
        if (depth > kMaximumDepth) fail("nesting too deep");
        ++m_at;
        JSONValue::Object object;
        skipSpace();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return JSONValue(std::move(object));
        }
        for (;;) {
            skipSpace();
            if (m_at == m_end || *m_at != '"') fail("expected a member name");
            QString key = parseString();
            skipSpace();
            if (m_at == m_end || *m_at != ':') fail("expected ':'");
            ++m_at;
            skipSpace();
            object.insert_or_assign(std::move(key), parseValue(depth));
            skipSpace();
            if (m_at == m_end) fail("unterminated object");
            if (*m_at == ',') {
                ++m_at;
                continue;
            }
            if (*m_at == '}') {
                ++m_at;
                return JSONValue(std::move(object));
            }
            fail("expected ',' or '}'");
        }
    }

    JSONValue parseArray(int depth) {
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

    JSONValue parseNumber() {
        const char* start = m_at;
        bool integral = true;
        if (*m_at == '-') ++m_at;
        if (m_at == m_end) fail("incomplete number");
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

    // The power of ten of the leading significant digit, roughly: positive
    // for values above 1, negative for values below it.
    static long long decimalMagnitude(const char* begin, const char* end) {
        const char* p = begin;
        if (*p == '-') ++p;
        long long position = 0;  // digits before the point, leading zeros dropped
        bool significant = false;
        long long leadingFractionZeros = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (*p != '0') significant = true;
            if (significant) ++position;
        }
        if (p != end && *p == '.') {
            for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
                if (significant) break;
                if (*p != '0') significant = true; else ++leadingFractionZeros;
            }
            while (p != end && *p >= '0' && *p <= '9') ++p;
        }
        long long exponent = 0;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            const bool negative = p != end && *p == '-';
            if (p != end && (*p == '+' || *p == '-')) ++p;
            for (; p != end && *p >= '0' && *p <= '9'; ++p) {
                if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
            }
            if (negative) exponent = -exponent;
        }
        return (position > 0 ? position : -leadingFractionZeros) + exponent;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    char16_t parseHex4() {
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

    // Appends one UTF-8 sequence starting at m_at, validated (no overlong
    // forms, no surrogates, nothing above U+10FFFF).
    void appendUtf8(QString& out) {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_at[i]); };
        const unsigned char lead = byte(0);
        int length = 0;
        char32_t scalar = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, scalar = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, scalar = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, scalar = lead & 0x07, minimum = 0x10000;
        } else {
            fail("invalid UTF-8");
        }
        if (m_end - m_at < length) fail("invalid UTF-8");
        for (int i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) fail("invalid UTF-8");
            scalar = (scalar << 6) | (byte(i) & 0x3F);
        }
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) fail("invalid UTF-8");
        m_at += length;
        if (scalar >= 0x10000) {
            out.append(QChar(char16_t(0xD800 + ((scalar - 0x10000) >> 10))));
            out.append(QChar(char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(char16_t(scalar)));
        }
    }

    QString parseString() {
        ++m_at;  // the opening quote
        QString out;
        for (;;) {
            // Copy the run of plain ASCII at once.
            const char* run = m_at;
            while (m_at != m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20
                   && static_cast<unsigned char>(*m_at) < 0x80)
                ++m_at;
            if (m_at != run) out.append(QLatin1String(run, m_at - run));
            if (m_at == m_end) fail("unterminated string");
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return out;
            }
            if (c < 0x20) fail("control character in string");
            if (c >= 0x80) {
                appendUtf8(out);
                continue;
            }
            ++m_at;  // the backslash
            if (m_at == m_end) fail("incomplete escape");
            const char escape = *m_at++;
            switch (escape) {
            case '"': out.append(QLatin1Char('"')); break;
            case '\\': out.append(QLatin1Char('\\')); break;
            case '/': out.append(QLatin1Char('/')); break;
            case 'b': out.append(QLatin1Char('\b')); break;
            case 'f': out.append(QLatin1Char('\f')); break;
            case 'n': out.append(QLatin1Char('\n')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case 'u': {
                const char16_t unit = parseHex4();
                if (QChar::isHighSurrogate(unit)) {
                    if (m_end - m_at < 6 || m_at[0] != '\\' || m_at[1] != 'u') fail("unpaired surrogate");
                    m_at += 2;
                    const char16_t low = parseHex4();
                    if (!QChar::isLowSurrogate(low)) fail("unpaired surrogate");
                    out.append(QChar(unit));
                    out.append(QChar(low));
                } else if (QChar::isLowSurrogate(unit)) {
                    fail("unpaired surrogate");
                } else {
                    out.append(QChar(unit));
                }
                break;
            }
            default: fail("invalid escape");
            }
        }
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

JSONValue parseJson(const QByteArray& json) {
    return Parser(json.constData(), json.constData() + json.size()).document();
}

} // namespace notes::detail
