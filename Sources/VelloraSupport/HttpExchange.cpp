#include "VelloraSupport/HttpExchange.h"

#include "VelloraSupport/Error.h"
#include "VelloraSupport/OneShotLatch.h"

#include <QIODevice>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>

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
    case Kind::connectFailed: return "The HTTP exchange failed before a whole answer arrived.";
    case Kind::timedOut: return "The HTTP exchange timed out.";
    case Kind::tooLarge: return "The HTTP answer was larger than allowed.";
    }
    return "The HTTP exchange failed.";
}

namespace {

// Cookies are neither sent nor accepted.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The request body, readable once. Qt's HTTP layer sends a request again when
// its connection closes before any answer byte, and rewinds the body first;
// this device refuses every rewind, which turns such a resend into a failure
// of the exchange. Nothing else rewinds it here: redirects are not followed,
// no credentials are supplied and no connection is reused. A body-less
// request carries an empty one ("Content-Length: 0" on the wire), so that it
// is held to the same rule.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool atEnd() const override { return pos() >= m_bytes.size(); }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maximum) override {
        const qint64 start = pos();
        const qint64 count = std::min<qint64>(maximum, m_bytes.size() - start);
        if (count <= 0) return 0;
        std::copy_n(m_bytes.constData() + start, count, data);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Errors of the connection, proxy and protocol layers; the content and
// server ranges only mirror an HTTP status, which the head carries instead.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

QByteArray lowerCased(QByteArray name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// What the network layer may buffer ahead of our reads.
constexpr qint64 readAhead = 64 * 1024;

class Transfer {
public:
    Transfer(const Request& request, std::stop_token stop)
        : m_stop(std::move(stop)), m_deadline(Clock::now() + request.timeout) {
        m_manager->setCookieJar(new NoCookies(m_manager.get()));
        m_manager->setCache(nullptr);
        m_manager->setAutoDeleteReplies(false);
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_manager->setStrictTransportSecurityEnabled(false);
        if (request.proxy) m_manager->setProxy(*request.proxy);

        QNetworkRequest wire(QUrl(request.url, QUrl::TolerantMode));
        wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        wire.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        wire.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
        // HTTP/2 streams are retried by their own layer; one exchange is one
        // HTTP/1.1 request on one connection.
        wire.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        const auto transferTimeout = request.idleTimeout.value_or(request.timeout);
        wire.setTransferTimeout(static_cast<int>(std::max<std::chrono::milliseconds>(transferTimeout, 1ms).count()));
        if (request.tls) wire.setSslConfiguration(*request.tls);
        for (const auto& [name, value] : request.headers) wire.setRawHeader(name, value);

        auto* body = new OneShotBody(request.body.value_or(QByteArray()), m_manager.get());
        m_reply.reset(m_manager->sendCustomRequest(wire, request.method, body));
        m_reply->setReadBufferSize(readAhead);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (m_reply && !m_reply->isFinished()) m_reply->abort();
    }

    QNetworkReply& reply() { return *m_reply; }

    bool headArrived() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }

    Head head() const {
        Head head;
        head.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        head.url = m_reply->url();
        for (const auto& [name, value] : m_reply->rawHeaderPairs()) head.headers.append({lowerCased(name), value});
        return head;
    }

    void abort() {
        if (!m_reply->isFinished()) m_reply->abort();
    }

    // Throws for a stop, a passed deadline or a failed connection.
    void failIfEnded() {
        if (m_stop.stop_requested()) {
            abort();
            throw CancelledError();
        }
        if (Clock::now() >= m_deadline) {
            abort();
            throw ExchangeError(ExchangeError::Kind::timedOut, QNetworkReply::TimeoutError);
        }
        if (m_reply->isFinished() && m_reply->bytesAvailable() == 0) {
            const auto error = m_reply->error();
            if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
                throw ExchangeError(ExchangeError::Kind::timedOut, QNetworkReply::TimeoutError);
            // Qt reports an answer of status 400 as ProtocolInvalidOperationError;
            // once the head is here that is the status, not a failed transfer.
            const bool statusMirror = error == QNetworkReply::ProtocolInvalidOperationError && headArrived();
            if (isTransportError(error) && !statusMirror) throw ExchangeError(ExchangeError::Kind::connectFailed, error);
        }
    }

    // Suspends until the reply has news (head, data, end), the stop is
    // requested or the deadline passes.
    QCoro::Task<> activity() {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (remaining <= 0ms) co_return;
        OneShotLatch latch;
        // Queued: the reply is never handled inside its own signal.
        QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(m_reply.get(), &QIODevice::readyRead, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(m_reply.get(), &QNetworkReply::finished, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        OneShotLatch* target = &latch;
        std::stop_callback onStop(m_stop, [target] {
            QMetaObject::invokeMethod(target, [target] { target->open(); }, Qt::QueuedConnection);
        });
        co_await latch.wait(remaining);
    }

private:
    std::stop_token m_stop;
    Clock::time_point m_deadline;
    std::unique_ptr<QNetworkAccessManager, DeleteLater> m_manager{new QNetworkAccessManager};
    std::unique_ptr<QNetworkReply, DeleteLater> m_reply;
};

} // namespace

QCoro::Task<Head> exchange(Request request, Reader reader, std::stop_token stop) {
    if (stop.stop_requested()) throw CancelledError();
    Transfer transfer(request, stop);
    QNetworkReply& reply = transfer.reply();

    while (!transfer.headArrived()) {
        transfer.failIfEnded();
        if (reply.isFinished()) throw ExchangeError(ExchangeError::Kind::connectFailed, reply.error());
        co_await transfer.activity();
    }
    const Head head = transfer.head();
    const std::optional<qint64> cap = reader.head(head);
    if (!cap) {
        transfer.abort();
        co_return head;
    }
    if (const auto declared = head.contentLength(); declared && *declared > *cap) {
        transfer.abort();
        throw ExchangeError(ExchangeError::Kind::tooLarge);
    }
    qint64 received = 0;
    for (;;) {
        if (stop.stop_requested()) transfer.failIfEnded();
        if (reply.bytesAvailable() > 0) {
            const QByteArray piece = reply.read(readAhead);
            received += piece.size();
            if (received > *cap) {
                transfer.abort();
                throw ExchangeError(ExchangeError::Kind::tooLarge);
            }
            if (!reader.data(piece)) {
                transfer.abort();
                co_return head;
            }
            continue;
        }
        transfer.failIfEnded();
        if (reply.isFinished()) co_return head;
        co_await transfer.activity();
    }
}

QCoro::Task<Response> exchange(Request request, qint64 bodyCap, std::stop_token stop) {
    Response response;
    QByteArray& body = response.body;
    response.head = co_await exchange(
        std::move(request),
        Reader{[bodyCap](const Head&) { return std::optional<qint64>(bodyCap); },
               [&body](QByteArrayView piece) {
                   body.append(piece);
                   return true;
               }},
        std::move(stop));
    co_return response;
}

} // namespace vellora::http
