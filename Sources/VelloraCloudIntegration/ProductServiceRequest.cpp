#include "VelloraCloudIntegration/ProductService.h"

#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "VelloraCloudIntegration/BearerToken.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/ServiceRefusal.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/OneShotLatch.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <memory>

namespace vellora {

// A failed exchange as the network layer reported it; named in the
// transport line of the cloud log by its domain and code.
class CloudTransportError final : public std::exception, public DiagnosticErrorIdentity {
public:
    explicit CloudTransportError(QNetworkReply::NetworkError code) : m_code(code) {}
    const char* what() const noexcept override { return "The exchange with the service failed."; }
    QString errorDomain() const override { return QStringLiteral("QNetworkReply"); }
    long long errorCode() const override { return static_cast<long long>(m_code); }

private:
    QNetworkReply::NetworkError m_code;
};

namespace {

using namespace std::chrono_literals;

constexpr auto exchangeTimeout = 20s;
constexpr qsizetype errorBodyLimit = 16'384;
constexpr qsizetype successBodyLimit = 1'048'576;
// What the network layer may buffer ahead of our reads.
constexpr qint64 readAhead = 64 * 1024;

const DiagnosticLog& cloudLog() {
    static const DiagnosticLog log{DiagnosticCategory::cloud};
    return log;
}

CloudError invalidRequest() { return CloudError(QStringLiteral("Invalid service request.")); }
CloudError signInToContinue() { return CloudError(QStringLiteral("Sign in to continue."), 401); }

// Refuses every redirect: the redirect response itself becomes the answer,
// so neither the Authorization header nor the body goes anywhere else.
class NoRedirect final {
public:
    static void install(QNetworkAccessManager& manager, QNetworkRequest& request) {
        manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
};

// Cookies are neither sent nor accepted.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The first non-empty piece of the path split at "/"; the only part of a
// path that reaches the log.
QString logLabel(const QString& path) {
    for (const QStringView piece : QStringView(path).split(QLatin1Char('/')))
        if (!piece.isEmpty()) return piece.toString();
    return {};
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The canonical 8-4-4-4-12 form, either case.
bool isCanonicalUuid(const QString& text) {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != QLatin1Char('-') : !isHexDigit(text[i])) return false;
    }
    return true;
}

std::optional<QString> currentRegionIdentifier() {
    const QLocale::Territory territory = QLocale().territory();
    if (territory == QLocale::AnyTerritory) return std::nullopt;
    const QString code = QLocale::territoryToCode(territory);
    if (code.isEmpty()) return std::nullopt;
    return code;
}

// Errors of the connection, proxy and protocol layers; the content and
// server ranges only mirror an HTTP status, which is classified instead.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

// One exchange in flight: its own network manager and reply, both released
// (and an unfinished transfer aborted) on every way out.
struct Exchange {
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager{new QNetworkAccessManager};
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::stop_token stop;

    Exchange() = default;
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() {
        if (reply && !reply->isFinished()) reply->abort();
    }

    bool headArrived() const {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }

    void failIfStoppedOrLate() {
        if (stop.stop_requested()) {
            reply->abort();
            throw CancelledError();
        }
        if (std::chrono::steady_clock::now() - start >= exchangeTimeout) {
            reply->abort();
            throw CloudTransportError(QNetworkReply::TimeoutError);
        }
    }

    void failIfBroken() const {
        if (reply->isFinished() && isTransportError(reply->error())) throw CloudTransportError(reply->error());
    }

    // Suspends until the reply has news (head, data, end), the stop is
    // requested or the whole-exchange deadline passes.
    QCoro::Task<> activity() {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(exchangeTimeout - (std::chrono::steady_clock::now() - start));
        if (remaining <= 0ms) co_return;
        OneShotLatch latch;
        // Queued: the reply is never handled inside its own signal.
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(reply.get(), &QIODevice::readyRead, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        QObject::connect(reply.get(), &QNetworkReply::finished, &latch, &OneShotLatch::open, Qt::QueuedConnection);
        OneShotLatch* target = &latch;
        std::stop_callback onStop(stop, [target] {
            QMetaObject::invokeMethod(target, [target] { target->open(); }, Qt::QueuedConnection);
        });
        co_await latch.wait(remaining);
    }

    // The error body: its first 16,384 bytes; the rest is left unread.
    QCoro::Task<QByteArray> errorBody() {
        QByteArray body;
        for (;;) {
            if (reply->bytesAvailable() > 0) {
                body.append(reply->read(errorBodyLimit - body.size()));
                if (body.size() >= errorBodyLimit) co_return body;
                continue;
            }
            failIfBroken();
            if (reply->isFinished()) co_return body;
            co_await activity();
            failIfStoppedOrLate();
        }
    }

    // The success body, failing once it would exceed 1,048,576 bytes.
    QCoro::Task<QByteArray> successBody() {
        QByteArray body;
        for (;;) {
            if (reply->bytesAvailable() > 0) {
                const QByteArray chunk = reply->read(readAhead);
                if (stop.stop_requested()) {
                    reply->abort();
                    throw CancelledError();
                }
                if (body.size() + chunk.size() > successBodyLimit)
                    throw CloudError(QStringLiteral("The service response was too large."));
                body.append(chunk);
                continue;
            }
            failIfBroken();
            if (reply->isFinished()) co_return body;
            co_await activity();
            failIfStoppedOrLate();
        }
    }
};

QCoro::Task<> respond(Exchange& exchange, const QString& method, const QString& path, const QString& label,
                      const std::function<void(const QByteArray&)>& read) {
    while (!exchange.headArrived() && !exchange.reply->isFinished()) {
        co_await exchange.activity();
        exchange.failIfStoppedOrLate();
    }
    if (!exchange.headArrived()) {
        if (isTransportError(exchange.reply->error())) throw CloudTransportError(exchange.reply->error());
        throw CloudError(QStringLiteral("The service returned an invalid response."));
    }

    const int status = exchange.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool success = status >= 200 && status <= 299;
    const auto elapsed = DiagnosticLog::milliseconds(exchange.start);
    if (success)
        cloudLog().info("Cloud ", Public(method), " ", Public(label), ": status=", Public(status), " ms=", Public(elapsed));
    else
        cloudLog().error("Cloud ", Public(method), " ", Public(label), ": status=", Public(status), " ms=", Public(elapsed));

    if (status == 403 && method == QLatin1String("POST") && path == QLatin1String("billing/credit-packs/checkout")) {
        const auto refusal = ServiceRefusal::decode(co_await exchange.errorBody());
        if (refusal && refusal->error && refusal->error->code == QLatin1String("credit_packs_unavailable")) {
            const auto& error = *refusal->error;
            std::optional<QString> reason;
            if (error.details && error.details->reason && ServiceRefusal::isAcceptedReason(*error.details->reason))
                reason = error.details->reason;
            throw CloudError(QStringLiteral("Credit purchases are not available right now."), 403, error.code,
                             error.message, reason);
        }
    }
    if (status == 401 || status == 403) throw CloudError(QStringLiteral("Sign in again to continue."), status);
    if (status == 409) {
        const auto refusal = ServiceRefusal::decode(co_await exchange.errorBody());
        std::optional<QString> code;
        std::optional<QString> serviceMessage;
        if (refusal && refusal->error) {
            code = refusal->error->code;
            serviceMessage = refusal->error->message;
        }
        throw CloudError(QStringLiteral("The request failed. Please try again."), 409, code, serviceMessage);
    }
    if (status == 429) throw CloudError(QStringLiteral("Too many requests. Please try again shortly."), 429);
    if (!success) throw CloudError(QStringLiteral("The request failed. Please try again."), status);

    read(co_await exchange.successBody());
}

} // namespace

QJsonValue detail::parseResponse(const QByteArray& body) {
    return record::parse(body);
}

QCoro::Task<> ProductService::exchange(ServiceConfiguration configuration, std::shared_ptr<SessionStorage> vault,
                                       QString method, QString path, RequestOptions options, BodyReader read) {
    // The path stays under the service base: no "..", no absolute path, no
    // reference that brings its own scheme or host.
    if (path.contains(QStringLiteral("..")) || path.startsWith(QLatin1Char('/'))) throw invalidRequest();
    const QUrl reference(path, QUrl::StrictMode);
    if (!reference.isValid()) throw invalidRequest();
    const QUrl& base = configuration.apiBase();
    const QUrl url = base.resolved(reference);
    if (!url.toString(QUrl::FullyEncoded).startsWith(base.toString(QUrl::FullyEncoded))) throw invalidRequest();

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(exchangeTimeout).count()));

    if (options.idempotencyKey) {
        if (!isCanonicalUuid(*options.idempotencyKey))
            throw CloudError(QStringLiteral("Invalid billing request identifier."));
        request.setRawHeader("Idempotency-Key", options.idempotencyKey->toLatin1());
    }
    request.setRawHeader("Accept", "application/json");
    if (options.priceDisplay) {
        request.setRawHeader("X-Vellora-Price-Display", "1");
        if (const auto region = BillingPriceDisplay::regionHeader(currentRegionIdentifier()))
            request.setRawHeader("X-Vellora-Region", region->toLatin1());
    }
    QByteArray body;
    if (options.body) {
        // The encoder's own error (a number that is not finite) ends the call as it is.
        body = notes::JSONValue(*options.body).toJson();
        request.setRawHeader("Content-Type", "application/json");
    }
    std::optional<QString> token;
    if (options.bearer) token = options.bearer;
    else if (options.authenticated) {
        token = vault->credential();
        if (!token) throw signInToContinue();
    }
    if (token) {
        if (!isSendableBearerToken(*token)) throw signInToContinue();
        request.setRawHeader("Authorization", QByteArray("Bearer ") + token->toUtf8());
    }
    wait::throwIfStopped(options.stop);

    Exchange exchange;
    exchange.stop = options.stop;
    exchange.manager->setCookieJar(new NoCookies(exchange.manager.get()));
    exchange.manager->setCache(nullptr);
    exchange.manager->setAutoDeleteReplies(false);
    NoRedirect::install(*exchange.manager, request);
    const QString label = logLabel(path);
    exchange.start = std::chrono::steady_clock::now();
    if (options.body) exchange.reply.reset(exchange.manager->sendCustomRequest(request, method.toLatin1(), body));
    else exchange.reply.reset(exchange.manager->sendCustomRequest(request, method.toLatin1()));
    exchange.reply->setReadBufferSize(readAhead);

    try {
        co_await respond(exchange, method, path, label, read);
    } catch (const CloudError&) {
        throw;
    } catch (const CancelledError&) {
        throw CancelledError();
    } catch (const std::exception& error) {
        cloudLog().error("Cloud ", Public(method), " ", Public(label), " transport failed after ",
                         Public(DiagnosticLog::milliseconds(exchange.start)), " ms: ", ErrorValue(error, false));
        throw CloudError(QStringLiteral("Could not connect to Vellora. Check your connection and try again."));
    }
}

} // namespace vellora
