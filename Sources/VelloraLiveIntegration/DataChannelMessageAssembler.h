#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vellora {

// Rebuilds the data channel's text messages from the pieces webrtcbin hands
// over: a message larger than the SCTP layer's partial-delivery point
// (about 64 KiB) arrives as several "on-message-string" signals, with
// nothing that marks the last one. Every message of the channel is one JSON
// value, so a message that begins an object or an array ends where that
// value closes (strings and their escapes are followed); a piece that
// begins anything else is a message of its own. One instance per channel;
// not thread-safe.
class DataChannelMessageAssembler {
public:
    // Messages longer than `maximumBytes` are dropped whole.
    explicit DataChannelMessageAssembler(qsizetype maximumBytes) : m_maximumBytes(maximumBytes) {}

    struct Outcome {
        std::optional<QByteArray> message; // a whole message, completed by this piece
        bool dropped = false;              // a message over the maximum ended with this piece
    };

    Outcome take(QByteArrayView piece);

private:
    // Follows `piece` through the open value; the index just after the
    // byte that closes it, or none while it stays open.
    std::optional<qsizetype> scan(QByteArrayView piece);
    void reset();

    qsizetype m_maximumBytes;
    QByteArray m_pending;
    qsizetype m_pendingBytes = 0; // counted also once the pending bytes are dropped
    bool m_open = false;
    qsizetype m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
};

} // namespace vellora
