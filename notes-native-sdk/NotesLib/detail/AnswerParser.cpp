/*
 * Splits the bytes of an HTTP/1.x answer into a Head and a body as they arrive. takeHead is tried
 * on the growing buffer until it yields a head; a BodyDecoder built from that head then moves body
 * bytes out of the same buffer, over as many take calls as needed. Both remove what they have
 * consumed and leave an incomplete rest in place, so the buffer has to be kept between calls.
 * Malformed or oversized input throws ProtocolError.
 */
#include "NotesLib/detail/AnswerParser.h"

#include <QList>

#include <algorithm>

namespace notes::detail::wire {

// Gives the first match only. headerOf has lowered the stored names, so the argument must be lower
// case too.
std::optional<QByteArray> Head::header(QByteArrayView lowerCaseName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName) return value;
    return std::nullopt;
}

std::optional<qint64> Head::contentLength() const {
    const auto value = header("content-length");
    // Eighteen digits make at most 999999999999999999, which fits in qint64. Absent and malformed
    // lengths both give nullopt; BodyDecoder tells them apart by looking up the header itself.
    if (!value || value->isEmpty() || value->size() > 18) return std::nullopt;
    // toLongLong would accept a sign or surrounding spaces, so "+5" has to be refused here.
    if (!std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return value->toLongLong();
}

namespace {

const QByteArray lineEnd = QByteArrayLiteral("\r\n");

bool isTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

QByteArray lowerCased(QByteArrayView text) {
    QByteArray lower = text.toByteArray();
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
    return text;
}

int statusOf(QByteArrayView line) {
    // "HTTP/1.x SSS[ reason]"
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        throw ProtocolError("The status line is not HTTP/1.x.");
    const QByteArrayView code = line.sliced(9, 3);
    // With the leading zero refused, the result lies between 100 and 999. "HTTP/1.1 2000" fails
    // because its byte 12 is not a space.
    if (!std::all_of(code.begin(), code.end(), isDigit) || code[0] == '0' || (line.size() > 12 && line[12] != ' '))
        throw ProtocolError("The status code is malformed.");
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

Header headerOf(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) throw ProtocolError("A header line has no name.");
    const QByteArrayView name = line.first(colon);
    // A space is not a token character, so "Name : x" is refused rather than trimmed.
    if (!std::all_of(name.begin(), name.end(), isTokenChar)) throw ProtocolError("A header name is malformed.");
    const QByteArrayView value = trimmed(line.sliced(colon + 1));
    // headOf splits at CR LF pairs only, so a lone CR or LF can still be inside the line.
    if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; }))
        throw ProtocolError("A header value is malformed.");
    return {lowerCased(name), value.toByteArray()};
}

// The head ending at `end` (the start of its blank line).
Head headOf(QByteArrayView text) {
    Head head;
    qsizetype start = 0;
    bool first = true;
    // The text comes without its final line end. The last line therefore takes the stop < 0 path,
    // and start then lands past the size and ends the loop. An empty text still runs once and
    // fails in statusOf.
    while (start <= text.size()) {
        qsizetype stop = text.indexOf(lineEnd, start);
        if (stop < 0) stop = text.size();
        const QByteArrayView line = text.sliced(start, stop - start);
        if (line.size() > maximumLineBytes) throw ProtocolError("A head line is too long.");
        if (first) {
            head.status = statusOf(line);
            first = false;
        } else {
            // Folded continuation lines are obsolete and refused.
            if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) throw ProtocolError("A header line is folded.");
            head.headers.append(headerOf(line));
            if (head.headers.size() > maximumHeaderCount) throw ProtocolError("The answer has too many headers.");
        }
        start = stop + lineEnd.size();
    }
    return head;
}

std::optional<qint64> hexSize(QByteArrayView line) {
    const qsizetype extension = line.indexOf(';');
    const QByteArrayView digits = trimmed(extension < 0 ? line : line.first(extension));
    // Fifteen hex digits stay below 2^60, so the sum cannot overflow qint64. Leading zeros count
    // towards the fifteen.
    if (digits.isEmpty() || digits.size() > 15) return std::nullopt;
    qint64 size = 0;
    for (const char c : digits) {
        int value = 0;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        // For "1A;x=y" the digits are "1A": 1, then 1 * 16 + 10 = 26.
        size = size * 16 + value;
    }
    return size;
}

// Only the last coding counts: "gzip, chunked" is chunked, while "chunked, gzip" is not and is
// read until the close.
bool isChunked(QByteArrayView codings) {
    const qsizetype comma = codings.lastIndexOf(',');
    return lowerCased(trimmed(comma < 0 ? codings : codings.sliced(comma + 1))) == "chunked";
}

} // namespace

// One call can drop several interim heads, so nullopt may come back after bytes have already been
// removed.
std::optional<Head> takeHead(QByteArray& buffer) {
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // The limit is tested here as well, or a head whose blank line never comes could grow
            // the buffer without end.
            if (buffer.size() > maximumHeadBytes) throw ProtocolError("The answer head is too long.");
            return std::nullopt;
        }
        if (end > maximumHeadBytes) throw ProtocolError("The answer head is too long.");
        Head head = headOf(QByteArrayView(buffer).first(end));
        buffer.remove(0, end + 4);
        // Interim answers (100 Continue and the like) precede the final one.
        if (head.status >= 100 && head.status <= 199 && head.status != 101) continue;
        return head;
    }
}

// The order of the tests decides how the body ends: answers without a body first, then
// transfer-encoding, which overrides content-length, then the declared length, and otherwise the
// close of the connection.
BodyDecoder::BodyDecoder(const Head& head, bool headRequest) {
    if (headRequest || (head.status >= 100 && head.status <= 199) || head.status == 204 || head.status == 304) return;
    if (const auto codings = head.header("transfer-encoding")) {
        m_stage = isChunked(*codings) ? Stage::chunkSize : Stage::untilClose;
        return;
    }
    if (const auto raw = head.header("content-length")) {
        const auto length = head.contentLength();
        // Repeated lengths pass only when their bytes are equal: "5" twice is accepted, "5" with
        // "05" throws.
        for (const auto& [name, value] : head.headers)
            if (name == "content-length" && value != *raw) throw ProtocolError("The answer declares two lengths.");
        if (!length) throw ProtocolError("The declared length is malformed.");
        m_left = *length;
        // A zero length has to be done at once, because take leaves the sized stage only after
        // moving a byte.
        m_stage = m_left > 0 ? Stage::sized : Stage::done;
        return;
    }
    m_stage = Stage::untilClose;
}

// Loops until the body is done or the buffer runs short. For "3\r\nabc\r\n0\r\n\r\n", chunkSize
// sets m_left to 3, chunkData moves "abc", chunkEnd drops the line end, the size 0 leads to
// trailers, and the empty line leads to done. Bytes after that stay in the buffer.
void BodyDecoder::take(QByteArray& buffer, QByteArray& body) {
    for (;;) {
        switch (m_stage) {
        case Stage::done:
            return;
        case Stage::untilClose:
            body.append(buffer);
            buffer.clear();
            return;
        case Stage::sized:
        case Stage::chunkData: {
            const qsizetype count = static_cast<qsizetype>(std::min<qint64>(m_left, buffer.size()));
            if (count == 0) return;
            body.append(QByteArrayView(buffer).first(count));
            buffer.remove(0, count);
            m_left -= count;
            if (m_left == 0) m_stage = m_stage == Stage::sized ? Stage::done : Stage::chunkEnd;
            break;
        }
        case Stage::chunkEnd:
            // A single CR may be the first half of the line end, so it waits for the next call.
            if (buffer.size() < lineEnd.size()) return;
            if (!buffer.startsWith(lineEnd)) throw ProtocolError("A chunk does not end with a line end.");
            buffer.remove(0, lineEnd.size());
            m_stage = Stage::chunkSize;
            break;
        case Stage::chunkSize:
        case Stage::trailers: {
            const qsizetype stop = buffer.indexOf(lineEnd);
            if (stop < 0) {
                if (buffer.size() > maximumLineBytes) throw ProtocolError("A chunk line is too long.");
                return;
            }
            if (stop > maximumLineBytes) throw ProtocolError("A chunk line is too long.");
            const QByteArrayView line = QByteArrayView(buffer).first(stop);
            if (m_stage == Stage::chunkSize) {
                const auto size = hexSize(line);
                if (!size) throw ProtocolError("A chunk size is malformed.");
                m_left = *size;
                m_stage = m_left > 0 ? Stage::chunkData : Stage::trailers;
            } else if (line.isEmpty()) {
                m_stage = Stage::done;
            } else {
                // Trailer fields are read past, within the head's limit.
                m_left += stop + lineEnd.size();
                if (m_left > maximumHeadBytes) throw ProtocolError("The trailers are too long.");
            }
            // `line` is a view into the buffer, so this removal must come after its last use.
            buffer.remove(0, stop + lineEnd.size());
            break;
        }
        }
    }
}

} // namespace notes::detail::wire
