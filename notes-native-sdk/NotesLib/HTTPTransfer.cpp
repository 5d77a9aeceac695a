#include "NotesLib/HTTPTransfer.h"

#include "NotesLib/NotesAPIError.h"
#include "NotesLib/detail/Errors.h"

#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>

namespace notes {

namespace {

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
               || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    });
}

bool isFieldValue(QByteArrayView text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

// The request as written: request line, headers, its length (0 without a
// body: some servers wait for a body until the connection closes when no
// length is declared), "Connection: close", body.
QByteArray requestBytes(const QNetworkRequest& request, const QByteArray& method, const std::optional<QByteArray>& body,
                        bool absoluteTarget) {
    const QUrl url = request.url();
    if (!isToken(method)) throw detail::errors::networkError();
    QByteArray target = absoluteTarget
                            ? url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemovePath)
                            : QByteArray();
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    target += path.isEmpty() ? QByteArray("/") : path;
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray bytes = method + ' ' + target
                       + " HTTP/1.1\r\nHost: " + url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "connection" || lower == "content-length" || lower == "transfer-encoding") continue;
        const QByteArray value = request.rawHeader(name);
        if (!isToken(name) || !isFieldValue(value)) throw detail::errors::networkError();
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\nConnection: close\r\n\r\n";
    if (body) bytes += *body;
    return bytes;
}

// The application's proxy for `url`; none for a type that cannot carry it.
QNetworkProxy proxyFor(const QUrl& url) {
    const auto proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty() || proxies.front().type() == QNetworkProxy::DefaultProxy) return QNetworkProxy::NoProxy;
    return proxies.front();
}

constexpr qint64 readAhead = 64 * 1024;

} // namespace

struct HTTPTransfer::Awaiter {
    HTTPTransfer* transfer;
    bool await_ready() const noexcept { return transfer->m_outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { transfer->m_waiter = waiter; }
    Outcome await_resume() { return std::move(*transfer->m_outcome); }
};

HTTPTransfer::HTTPTransfer(qint64 maximum) : m_maximum(maximum) {}

HTTPTransfer::~HTTPTransfer() {
    *m_alive = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QCoro::Task<HTTPTransfer::Response> HTTPTransfer::run(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body,
                                                      std::stop_token stop) {
    if (stop.stop_requested()) throw CancelledError();

    const QUrl url = request.url();
    const bool tls = url.scheme() == QLatin1String("https");
    if ((!tls && url.scheme() != QLatin1String("http")) || url.host().isEmpty()) throw detail::errors::networkError();
    const QNetworkProxy proxy = proxyFor(url);
    // Plain HTTP goes to an HTTP proxy as an ordinary request; every other
    // proxied request is tunnelled.
    const bool viaHttpProxy = !tls && proxy.type() == QNetworkProxy::HttpProxy;
    m_headRequest = method == "HEAD";
    const QByteArray bytes = requestBytes(request, method, body, viaHttpProxy);

    m_socket = new QSslSocket(this);
    const QNetworkProxy route = viaHttpProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
    // Qt's proxy layer tells the socket of new bytes only when its own
    // connection to the proxy brings some: a capped socket would leave the
    // host's last bytes below it when they came with the close. Through a
    // proxy the socket takes all there is each time.
    m_capped = route.type() == QNetworkProxy::NoProxy;
    m_socket->setReadBufferSize(m_capped ? readAhead : 0);
    m_socket->setProxy(route);
    // Written once, when the connection (and its TLS session) stands.
    const auto send = [this, bytes] { m_socket->write(bytes); };
    if (tls)
        connect(m_socket, &QSslSocket::encrypted, this, send);
    else
        connect(m_socket, &QAbstractSocket::connected, this, send);
    connect(m_socket, &QIODevice::readyRead, this, &HTTPTransfer::onReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HTTPTransfer::onClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HTTPTransfer::onSocketError);
    const QString host = viaHttpProxy ? proxy.hostName() : url.host();
    const quint16 port = viaHttpProxy ? proxy.port() : static_cast<quint16>(url.port(tls ? 443 : 80));
    if (tls) {
        QSslConfiguration configuration = request.sslConfiguration();
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        m_socket->setSslConfiguration(configuration);
        m_socket->connectToHostEncrypted(host, port);
    } else {
        m_socket->connectToHost(host, port);
    }

    // The request's transfer time-out is Qt's idle limit; the same interval
    // bounds the whole exchange here.
    if (const int timeout = request.transferTimeout(); timeout > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] { finish(std::make_exception_ptr(detail::errors::timedOut())); });
        m_deadline->start(timeout);
    }

    // The stop may be requested from any thread and from inside a caller's
    // own signal handler, so the abort is queued to this object's thread.
    std::stop_callback onStop(stop, [this] {
        QMetaObject::invokeMethod(
            this, [this] { finish(std::make_exception_ptr(CancelledError())); }, Qt::QueuedConnection);
    });

    Outcome outcome = co_await Awaiter{this};
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
    co_return std::get<Response>(std::move(outcome));
}

bool HTTPTransfer::onHead(const detail::wire::Head& head) {
    m_status = head.status;
    if (m_status < 200 || m_status > 299) m_maximum = std::min(m_maximum, errorBodyLimit);

    if (m_status == 403) {
        finish(std::make_exception_ptr(detail::errors::forbidden()));
    } else if (m_status == 401) {
        finish(std::make_exception_ptr(detail::errors::unauthorized()));
    } else if (m_status >= 300 && m_status <= 399) {
        finish(std::make_exception_ptr(detail::errors::redirectRejected(m_status)));
    } else if (const auto declared = head.contentLength(); declared && *declared > m_maximum) {
        finish(std::make_exception_ptr(detail::errors::tooLarge(m_status)));
    }
    return !m_finished;
}

void HTTPTransfer::onReadyRead() {
    if (m_finished) return;
    m_received += m_socket->readAll();
    try {
        if (!m_decoder) {
            const auto head = detail::wire::takeHead(m_received);
            if (!head || !onHead(*head)) return;
            m_decoder.emplace(*head, m_headRequest);
        }
        QByteArray piece;
        m_decoder->take(m_received, piece);
        if (piece.size() > m_maximum - m_data.size()) {
            finish(std::make_exception_ptr(detail::errors::tooLarge(m_status)));
            return;
        }
        m_data += piece;
        // Any status, 4xx and 5xx included: the pipeline reads the body.
        if (m_decoder->isComplete()) finish(Response{m_data, m_status});
    } catch (const detail::wire::ProtocolError&) {
        finish(std::make_exception_ptr(detail::errors::invalidResponse()));
    }
    if (!m_finished && !m_drainQueued) {
        m_drainQueued = true;
        QMetaObject::invokeMethod(this, &HTTPTransfer::drain, Qt::QueuedConnection);
    }
}

// While its buffer is full a capped socket stops reading its connection, and
// the TLS layer empties that buffer without starting it again, so the host's
// last records and its close would stay unseen until the time-out. Once the TLS layer has had its turn,
// changing the cap restarts the reading; the cap holds throughout.
void HTTPTransfer::drain() {
    m_drainQueued = false;
    if (m_finished || !m_socket) return;
    if (m_capped) {
        m_socket->setReadBufferSize(readAhead + 1);
        m_socket->setReadBufferSize(readAhead);
    }
    if (!m_finished && m_socket->bytesAvailable() > 0) onReadyRead();
}

void HTTPTransfer::onClosed() {
    if (m_finished) return;
    if (m_socket->bytesAvailable() > 0) {
        onReadyRead();
        if (m_finished) return;
    }
    if (m_decoder && m_decoder->endsAtClose())
        finish(Response{m_data, m_status});
    else
        finish(std::make_exception_ptr(detail::errors::networkError()));
}

void HTTPTransfer::onSocketError(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError)
        onClosed();
    else
        finish(std::make_exception_ptr(detail::errors::networkError()));
}

void HTTPTransfer::finish(Outcome outcome) {
    if (m_finished) return;
    m_finished = true;
    m_outcome = std::move(outcome);
    if (m_deadline) m_deadline->stop();
    if (m_socket) {
        // Not closed from inside its own signal: the abort is queued, and
        // nothing of the socket is read any more.
        m_socket->disconnect(this);
        QMetaObject::invokeMethod(m_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    }
    if (m_waiter) {
        // Resume from the event loop, never from inside a socket's signal:
        // the caller drops this object (and the socket) as soon as it runs.
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        QTimer::singleShot(0, [waiter, alive = m_alive] {
            if (*alive) waiter.resume();
        });
    }
}

} // namespace notes
