#pragma once

#include "VelloraSupport/HttpExchange.h"

#include <QByteArray>
#include <optional>
#include <stdexcept>

// The answer side of an HTTP/1.1 exchange as bytes: the status line and
// headers under strict limits, then the body framed by chunked coding,
// Content-Length or the end of the connection. No sockets; the exchange
// feeds it what arrives.
namespace vellora::http::wire {

// The answer breaks HTTP/1.1 or one of the limits below.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peer's first bytes are not an HTTP answer at all.
class NotHttpError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

inline constexpr qsizetype maximumHeadBytes = 64 * 1024;
inline constexpr qsizetype maximumHeaderCount = 100;
inline constexpr qsizetype maximumLineBytes = 8 * 1024;

// Takes a complete head (final status; 1xx answers skipped) off the front of
// `buffer`; none while it is incomplete. Throws ProtocolError, NotHttpError
// as soon as the first bytes cannot begin an HTTP answer.
std::optional<Head> takeHead(QByteArray& buffer);

// Turns the body bytes after a head into the body.
class BodyDecoder {
public:
    // `headRequest`: the answer to a HEAD request, which has no body.
    BodyDecoder(const Head& head, bool headRequest);

    // Moves the body bytes at the front of `buffer` into `body` (decoded),
    // leaving what is not yet decodable. Throws ProtocolError.
    void take(QByteArray& buffer, QByteArray& body);
    // The whole body has been taken.
    bool isComplete() const noexcept { return m_stage == Stage::done; }
    // The body ends where the connection does (no length, not chunked).
    bool endsAtClose() const noexcept { return m_stage == Stage::untilClose; }

private:
    enum class Stage { sized, chunkSize, chunkData, chunkEnd, trailers, untilClose, done };
    Stage m_stage = Stage::done;
    qint64 m_left = 0;
};

} // namespace vellora::http::wire
