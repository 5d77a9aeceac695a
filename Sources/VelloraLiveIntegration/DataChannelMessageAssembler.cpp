/*
 * Decides piece by piece where a JSON message ends, keeping bracket depth and string state between
 * calls. take() recognises the start of an object or array, lets scan() advance that state, and
 * stores the piece or hands over the joined bytes. Pieces must therefore come in arrival order.
 */
#include "VelloraLiveIntegration/DataChannelMessageAssembler.h"

namespace vellora {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

DataChannelMessageAssembler::Outcome DataChannelMessageAssembler::take(QByteArrayView piece) {
    if (!m_open) {
        qsizetype first = 0;
        while (first < piece.size() && isJsonSpace(piece[first])) ++first;
        if (first == piece.size() || (piece[first] != '{' && piece[first] != '[')) return {piece.toByteArray(), false};
        m_open = true;
    }
    // The size check comes after the scan, so an oversized message is still followed to its
    // closing bracket and the next one starts clean.
    const std::optional<qsizetype> end = scan(piece);
    m_pendingBytes += piece.size();
    const bool over = m_pendingBytes > m_maximumBytes;
    if (!end) {
        // Pieces of a message already too long are followed but not kept.
        if (over)
            m_pending.clear();
        else
            m_pending.append(piece);
        return {};
    }
    // Whatever follows the close in the same piece belongs to this message:
    // the parser refuses it whole.
    Outcome outcome;
    if (over) {
        outcome.dropped = true;
    } else {
        m_pending.append(piece);
        outcome.message = std::move(m_pending);
    }
    reset();
    return outcome;
}

std::optional<qsizetype> DataChannelMessageAssembler::scan(QByteArrayView piece) {
    // With {"a":"} and then "}, the first brace sits inside a string and is skipped; the second
    // piece ends the string and returns 2.
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
        } else if (c == '"') {
            m_inString = true;
        } else if (c == '{' || c == '[') {
            ++m_depth;
        } else if ((c == '}' || c == ']') && --m_depth == 0) {
            return i + 1;
        }
    }
    return std::nullopt;
}

void DataChannelMessageAssembler::reset() {
    m_pending.clear();
    m_pendingBytes = 0;
    m_open = false;
    m_depth = 0;
    m_inString = false;
    m_escaped = false;
}

} // namespace vellora
