#include "VelloraSupport/HttpExchange.h"

#include "VelloraSupport/Error.h"
#include "VelloraSupport/OneShotLatch.h"

#include "VelloraSupport/HttpAnswerParser.h"

#include <QMetaObject>
#include <QNetworkProxyFactory>
#include <QSslSocket>

#include <algorithm>
#include <memory>

namespace vellora::http {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::optional<QByteArray> Head::header(QByteArrayView lowerCaseName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName) return value;
    return std::nullopt;
}

std::optional<qint64> Head::contentLength() const {
    const auto value = header("content-length");
    if (!value || value->isEmpty() || value->size() > 18) return std::nullopt;
    if (!std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return value->toLongLong();
}

const char* ExchangeError::what() const noexcept {
    switch (m_kind) {
    case Kind::connectFailed:
        return "The HTTP exchange failed before a whole answer arrived.";
    case Kind::timedOut:
        return "The HTTP exchange timed out.";
    case Kind::tooLarge:
        return "The HTTP answer was larger than allowed.";
    case Kind::notHttp:
        return "The peer's answer was not HTTP.";
    }
    return "The HTTP exchange failed.";
}

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// What the socket and proxy layers reported, as the network layer's codes
// the logs name.
QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

ExchangeError connectFailed(QNetworkReply::NetworkError error) {
    return ExchangeError(ExchangeError::Kind::connectFailed, error);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
               || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    });
}

bool isFieldValue(QByteArrayView text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

bool sameName(QByteArrayView name, QByteArrayView lowerCaseName) {
    return name.size() == lowerCaseName.size() && QByteArray(name.data(), name.size()).toLower() == lowerCaseName;
}

// The proxy the request goes through: its own, else what the application's
// proxy settings give for its address.
QNetworkProxy proxyFor(const Request& request, const QUrl& url) {
    if (request.proxy && request.proxy->type() != QNetworkProxy::DefaultProxy) return *request.proxy;
    const auto proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty() || proxies.front().type() == QNetworkProxy::DefaultProxy) return QNetworkProxy::NoProxy;
    return proxies.front();
}

// The request as written: request line, headers, "Connection: close", body.
// A plain-HTTP request through an HTTP proxy names its whole address.
QByteArray requestBytes(const Request& request, const QUrl& url, bool absoluteTarget) {
    if (!isToken(request.method)) throw connectFailed(QNetworkReply::ProtocolInvalidOperationError);
    QByteArray target = absoluteTarget
                            ? url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemovePath)
                            : QByteArray();
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    target += path.isEmpty() ? QByteArray("/") : path;
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray bytes = request.method + ' ' + target + " HTTP/1.1\r\n";
    bool hostGiven = false;
    QByteArray fields;
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isFieldValue(value)) throw connectFailed(QNetworkReply::ProtocolInvalidOperationError);
        // The framing and the connection are this exchange's own.
        if (sameName(name, "connection") || sameName(name, "content-length") || sameName(name, "transfer-encoding")) continue;
        hostGiven = hostGiven || sameName(name, "host");
        fields += name + ": " + value + "\r\n";
    }
    if (!hostGiven) bytes += "Host: " + url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    bytes += fields;
    const bool bodyExpected = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    if (request.body || bodyExpected)
        bytes += "Content-Length: " + QByteArray::number(request.body ? request.body->size() : 0) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    if (request.body) bytes += *request.body;
    return bytes;
}

// What a direct connection may buffer ahead of our reads, and the largest
// piece handed on at once.
constexpr qint64 readAhead = 64 * 1024;

// One connection carrying one request: plain or TLS, direct, through an HTTP
// CONNECT tunnel or a SOCKS proxy. The request is written once the
// connection (and its TLS session) stands; it is never written again.
class Connection {
public:
    Connection(const Request& request, const QUrl& url, std::stop_token stop)
        : m_stop(std::move(stop)), m_deadline(Clock::now() + request.timeout), m_idle(request.idleTimeout),
          m_lastActivity(Clock::now()) {
        const bool tls = url.scheme() == QLatin1String("https");
        if ((!tls && url.scheme() != QLatin1String("http")) || url.host().isEmpty())
            throw connectFailed(QNetworkReply::ProtocolUnknownError);
        const QNetworkProxy proxy = proxyFor(request, url);
        // Plain HTTP goes to an HTTP proxy as an ordinary request; every
        // other proxied request is tunnelled.
        const bool viaHttpProxy = !tls && proxy.type() == QNetworkProxy::HttpProxy;
        m_requestBytes = requestBytes(request, url, viaHttpProxy);

        const QNetworkProxy route = viaHttpProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
        // Qt's proxy layer tells the socket of new bytes only when its own
        // connection to the proxy brings some. A capped socket takes only
        // what fits, so when the host's last bytes and its close came in
        // one go, the rest stayed below it with no notice left to come and
        // the exchange waited out its silence. Through a proxy the socket
        // takes all there is each time (pieces are still handed on at most
        // readAhead at once).
        m_capped = route.type() == QNetworkProxy::NoProxy;
        m_socket->setReadBufferSize(m_capped ? readAhead : 0);
        m_socket->setProxy(route);
        QSslSocket* socket = m_socket.get();
        const auto send = [this] { m_socket->write(m_requestBytes); };
        if (tls)
            QObject::connect(socket, &QSslSocket::encrypted, socket, send);
        else
            QObject::connect(socket, &QAbstractSocket::connected, socket, send);
        QObject::connect(socket, &QIODevice::bytesWritten, socket, [this] { m_lastActivity = Clock::now(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError error) {
            if (!m_error) m_error = error;
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this] { m_closed = true; });
        const QString host = viaHttpProxy ? proxy.hostName() : url.host();
        const quint16 port = viaHttpProxy ? proxy.port() : static_cast<quint16>(url.port(tls ? 443 : 80));
        if (tls) {
            QSslConfiguration configuration = request.tls.value_or(QSslConfiguration::defaultConfiguration());
            configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
            m_socket->setSslConfiguration(configuration);
            m_socket->connectToHostEncrypted(host, port);
        } else {
            m_socket->connectToHost(host, port);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        m_socket->disconnect();
        m_socket->abort();
    }

    // Appends what has arrived to `buffer`, waiting for it if need be.
    // Returns false when the peer closed the connection and nothing is left.
    // Throws CancelledError for a stop, ExchangeError for a passed deadline,
    // a silence too long or a failed connection.
    QCoro::Task<bool> receive(QByteArray& buffer) {
        for (;;) {
            if (m_stop.stop_requested()) {
                m_socket->abort();
                throw CancelledError();
            }
            const auto now = Clock::now();
            if (now >= m_deadline) throw timedOut();
            // What the socket holds is read before any silence or close is
            // judged: the host's last bytes may sit below the TLS layer.
            if (m_socket->bytesAvailable() == 0) drain();
            if (m_socket->bytesAvailable() > 0) {
                buffer += m_socket->read(readAhead);
                m_lastActivity = now;
                co_return true;
            }
            if (m_idle && now - m_lastActivity >= *m_idle) throw timedOut();
            if (m_error && *m_error != QAbstractSocket::RemoteHostClosedError) throw connectFailed(networkErrorOf(*m_error));
            if (m_closed || m_error || m_socket->state() == QAbstractSocket::UnconnectedState) co_return false;
            co_await activity();
        }
    }

private:
    ExchangeError timedOut() {
        m_socket->abort();
        return ExchangeError(ExchangeError::Kind::timedOut, QNetworkReply::TimeoutError);
    }

    // While its buffer is full a capped socket stops reading its
    // connection, and the TLS layer empties that buffer without starting it
    // again, so the last records and the close behind them would stay
    // unseen. Changing the cap restarts the reading (at once or with the
    // next event), and the cap holds throughout.
    void drain() {
        if (!m_capped) return;
        m_socket->setReadBufferSize(readAhead + 1);
        m_socket->setReadBufferSize(readAhead);
    }

    // Suspends until the socket has news, the stop is requested or a time
    // limit passes.
    QCoro::Task<> activity() {
        auto until = m_deadline;
        if (m_idle) until = std::min(until, m_lastActivity + std::chrono::duration_cast<Clock::duration>(*m_idle));
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (remaining <= 0ms) co_return;
        OneShotLatch latch;
        QSslSocket* socket = m_socket.get();
        // Queued: the socket is never handled inside its own signal.
        QObject::connect(socket, &QIODevice::readyRead, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(socket, &QIODevice::bytesWritten, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(socket, &QAbstractSocket::disconnected, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        OneShotLatch* target = &latch;
        std::stop_callback onStop(m_stop, [target] {
            QMetaObject::invokeMethod(
                target, [target] { target->open(); }, Qt::QueuedConnection);
        });
        co_await latch.wait(remaining);
    }

    std::stop_token m_stop;
    Clock::time_point m_deadline;
    std::optional<std::chrono::milliseconds> m_idle;
    Clock::time_point m_lastActivity;
    QByteArray m_requestBytes;
    std::optional<QAbstractSocket::SocketError> m_error;
    bool m_closed = false;
    bool m_capped = true;
    std::unique_ptr<QSslSocket, DeleteLater> m_socket{new QSslSocket};
};

} // namespace

QCoro::Task<Head> exchange(Request request, Reader reader, std::stop_token stop) {
    if (stop.stop_requested()) throw CancelledError();
    const QUrl url(request.url, QUrl::TolerantMode);
    if (!url.isValid()) throw connectFailed(QNetworkReply::ProtocolUnknownError);
    Connection connection(request, url, stop);
    try {
        QByteArray buffer;
        std::optional<Head> head;
        while (!(head = wire::takeHead(buffer)))
            if (!co_await connection.receive(buffer)) throw connectFailed(QNetworkReply::RemoteHostClosedError);
        head->url = url;
        const std::optional<qint64> cap = reader.head(*head);
        if (!cap) co_return *head;
        if (const auto declared = head->contentLength(); declared && *declared > *cap)
            throw ExchangeError(ExchangeError::Kind::tooLarge);
        wire::BodyDecoder decoder(*head, request.method == "HEAD");
        qint64 received = 0;
        for (;;) {
            QByteArray piece;
            decoder.take(buffer, piece);
            if (!piece.isEmpty()) {
                received += piece.size();
                if (received > *cap) throw ExchangeError(ExchangeError::Kind::tooLarge);
                if (!reader.data(piece)) co_return *head;
            }
            if (decoder.isComplete()) co_return *head;
            if (!co_await connection.receive(buffer)) {
                if (decoder.endsAtClose()) co_return *head;
                throw connectFailed(QNetworkReply::RemoteHostClosedError);
            }
        }
    } catch (const wire::NotHttpError&) {
        throw ExchangeError(ExchangeError::Kind::notHttp, QNetworkReply::ProtocolFailure);
    } catch (const wire::ProtocolError&) {
        throw connectFailed(QNetworkReply::ProtocolFailure);
    }
}

QCoro::Task<Response> exchange(Request request, qint64 bodyCap, std::stop_token stop) {
    Response response;
    QByteArray& body = response.body;
    response.head = co_await exchange(std::move(request),
                                      Reader{[bodyCap](const Head&) { return std::optional<qint64>(bodyCap); },
                                             [&body](QByteArrayView piece) {
                                                 body.append(piece);
                                                 return true;
                                             }},
                                      std::move(stop));
    co_return response;
}

} // namespace vellora::http
