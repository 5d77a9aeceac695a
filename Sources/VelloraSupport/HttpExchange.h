#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

// One isolated HTTP exchange: one request, one answer, nothing shared with any
// other exchange.
//
// - An HTTP/1.1 connection of its own per exchange, closed after it: no
//   cookies, cache or stored credentials, no connection reused. The status
//   and headers are judged as soon as they arrive, whatever the status (a
//   401 or 407 included), under strict limits on their size.
// - Redirects are never followed: a 3xx is the answer, its target never
//   requested.
// - Exactly one request reaches the wire: when the connection drops before
//   any answer byte, the exchange fails (ExchangeError::Kind::connectFailed)
//   instead of being sent again.
// - One deadline for the whole exchange (Request::timeout), plus an optional
//   longest silence between two pieces of data.
// - Body caps enforced while reading: from Content-Length as soon as the head
//   arrives and again at every piece of data; the exchange is aborted and
//   the partial body dropped.
// - A stop aborts the transfer and throws vellora::CancelledError; a stop
//   requested before the start sends nothing.
// - Proxy and TLS are Qt's defaults (the application proxy factory, the
//   default QSslConfiguration) unless the request names its own; HTTPS and
//   SOCKS go through a tunnel, plain HTTP to an HTTP proxy as a request. No
//   credential or client certificate is ever supplied: a password challenge
//   comes back as its status; a server demanding a certificate fails the
//   handshake (connectFailed).
//
// Runs on the calling thread, which must run an event loop; it never blocks.
namespace vellora::http {

// A header as sent or received. Received names are lower-cased.
using Header = std::pair<QByteArray, QByteArray>;

struct Request {
    QByteArray method = "GET";
    // The absolute address as text; parsed once, in tolerant mode, when sent.
    QString url;
    // Sent in this order, names as given.
    QList<Header> headers;
    // None sends no body (an empty array is an empty body).
    std::optional<QByteArray> body;
    // The whole exchange, from the start to the last body byte.
    std::chrono::milliseconds timeout{30'000};
    // The longest silence between two pieces of data; none: only `timeout`.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // None: the application's proxy settings and the default TLS
    // configuration.
    std::optional<QNetworkProxy> proxy;
    std::optional<QSslConfiguration> tls;
};

// The status line and headers of an answer.
struct Head {
    int status = 0;
    // The address that answered (the request's: redirects are not followed).
    QUrl url;
    // Names lower-cased (from the raw header pairs), in arrival order.
    QList<Header> headers;

    // The first value of `lowerCaseName`; none when absent.
    std::optional<QByteArray> header(QByteArrayView lowerCaseName) const;
    // The declared body length; none when absent or not a decimal number.
    std::optional<qint64> contentLength() const;
};

struct Response {
    Head head;
    QByteArray body;
};

// How an exchange failed, other than by a stop (vellora::CancelledError).
class ExchangeError : public std::exception {
public:
    enum class Kind {
        connectFailed, // no answer: refused, unreachable, TLS, dropped before or during the answer
        timedOut,      // the deadline or the longest silence passed
        tooLarge,      // the body is (or declared to be) over its cap
        notHttp,       // the peer answered, but not in HTTP
    };

    ExchangeError(Kind kind, QNetworkReply::NetworkError networkError = QNetworkReply::NoError)
        : m_kind(kind), m_networkError(networkError) {}

    Kind kind() const noexcept { return m_kind; }
    // Qt's code for the failure, for logs; NoError for a cap.
    QNetworkReply::NetworkError networkError() const noexcept { return m_networkError; }
    const char* what() const noexcept override;

private:
    Kind m_kind;
    QNetworkReply::NetworkError m_networkError;
};

// Reads an answer as it arrives.
struct Reader {
    // Judges the head before any body byte is read: returns the most body
    // bytes this answer may have (more fails with Kind::tooLarge), or none
    // to end the exchange at the head, the body unread. May throw, which
    // aborts the exchange and passes the error on.
    std::function<std::optional<qint64>(const Head&)> head;
    // Takes each piece of the body in order; returning false ends the
    // exchange there, the rest unread. May throw, like `head`.
    std::function<bool(QByteArrayView)> data;
};

// Sends `request` and hands the answer to `reader`; returns the head.
// Throws ExchangeError, CancelledError, or what the reader threw.
QCoro::Task<Head> exchange(Request request, Reader reader, std::stop_token stop = {});

// Sends `request` and returns the whole answer, its body at most `bodyCap`
// bytes (whatever the status).
QCoro::Task<Response> exchange(Request request, qint64 bodyCap, std::stop_token stop = {});

} // namespace vellora::http
