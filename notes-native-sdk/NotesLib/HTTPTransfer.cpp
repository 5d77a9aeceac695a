#include "NotesLib/HTTPTransfer.h"

#include "NotesLib/NotesAPIError.h"
#include "NotesLib/detail/Errors.h"
#include "NotesLib/detail/OneShotBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>

namespace notes {

namespace {

// A failure reported after a response head arrived is either Qt's mapping
// of the HTTP status (content, protocol and server classes) or a transport
// failure while the body streamed in (connection classes).
bool isTransportFailure(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)
        || error == QNetworkReply::ProtocolFailure;
}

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
    if (m_reply) QObject::disconnect(m_reply, nullptr, this, nullptr);
    m_network.reset();  // deletes the reply with it
}

QCoro::Task<HTTPTransfer::Response> HTTPTransfer::run(QNetworkRequest request, QByteArray method,
                                                      std::optional<QByteArray> body, std::stop_token stop) {
    if (stop.stop_requested()) throw CancelledError();

    // Nothing of one exchange may reach another: a fresh manager, no cookie
    // sent or stored, no cache, no credential reuse. Redirects are never
    // followed: a 3xx answer arrives as a head and is refused there.
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setAutoDeleteReplies(false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    // HTTP/2 streams are retried by their own layer; one exchange is one
    // HTTP/1.1 request on one connection.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);

    // Every request declares its length, 0 without a body: some servers wait
    // for a body until the connection closes when no length is declared.
    auto* once = new detail::OneShotBody(body.value_or(QByteArray()), m_network.get());
    m_reply = m_network->sendCustomRequest(request, method, once);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HTTPTransfer::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HTTPTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HTTPTransfer::onFinished);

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

void HTTPTransfer::onMetaData() {
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        finish(std::make_exception_ptr(detail::errors::invalidResponse()));
        return;
    }
    m_status = status.toLongLong();
    if (m_status < 200 || m_status > 299) m_maximum = std::min(m_maximum, errorBodyLimit);

    if (m_status == 403) {
        finish(std::make_exception_ptr(detail::errors::forbidden()));
    } else if (m_status == 401) {
        finish(std::make_exception_ptr(detail::errors::unauthorized()));
    } else if (m_status >= 300 && m_status <= 399) {
        finish(std::make_exception_ptr(detail::errors::redirectRejected(m_status)));
    } else {
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > m_maximum) {
            finish(std::make_exception_ptr(detail::errors::tooLarge(m_status)));
        }
    }
}

void HTTPTransfer::onReadyRead() {
    const QByteArray chunk = m_reply->readAll();
    if (chunk.size() > m_maximum - m_data.size()) {
        finish(std::make_exception_ptr(detail::errors::tooLarge(m_status)));
        return;
    }
    m_data += chunk;
}

void HTTPTransfer::onFinished() {
    if (m_reply->bytesAvailable() > 0) {
        onReadyRead();
        if (m_finished) return;
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Only Qt's idle time-out cancels a reply that this object did not
        // abort itself (its own aborts come after finish, disconnected).
        finish(std::make_exception_ptr(detail::errors::timedOut()));
    } else if (isTransportFailure(error)) {
        finish(std::make_exception_ptr(detail::errors::networkError()));
    } else if (!hasStatus) {
        finish(std::make_exception_ptr(error == QNetworkReply::NoError ? detail::errors::invalidResponse()
                                                                       : detail::errors::networkError()));
    } else {
        // Any status, 4xx and 5xx included: the pipeline reads the body.
        finish(Response{m_data, m_status});
    }
}

void HTTPTransfer::finish(Outcome outcome) {
    if (m_finished) return;
    m_finished = true;
    m_outcome = std::move(outcome);
    if (m_deadline) m_deadline->stop();
    if (m_reply) {
        // Aborting a reply from inside its own signal upsets Qt's bookkeeping,
        // so the abort is queued; nothing of the reply is read any more.
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    if (m_waiter) {
        // Resume from the event loop, never from inside a reply's signal:
        // the caller drops this object (and the reply) as soon as it runs.
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        QTimer::singleShot(0, [waiter, alive = m_alive] {
            if (*alive) waiter.resume();
        });
    }
}

} // namespace notes
