/*
 * Runs one HTTP call under the service base and turns its outcome into a decoded body or an
 * exception. The exchange coroutine first validates the path, headers and token, so a bad call
 * fails before any traffic. During the transfer an AnswerReader sees the head, which fixes how
 * much body is kept, and then the pieces. Once the transfer has ended, its finish method maps the
 * status to an error sentence or hands the body to the caller's reader. Failures of the transfer
 * and of the decoding are logged separately but end in the same connection sentence.
 */
#include "VelloraCloudIntegration/ProductService.h"

#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "VelloraCloudIntegration/BearerToken.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/ServiceRefusal.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/HttpExchange.h"
#include "VelloraSupport/UuidText.h"

#include <QLocale>
#include <QNetworkReply>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

namespace vellora {

// A failed exchange as the network layer reported it; named in the
// transport line of the cloud log by its domain and code.
class CloudTransportError final : public std::exception, public DiagnosticErrorIdentity {
public:
    explicit CloudTransportError(QNetworkReply::NetworkError code) : m_code(code) {}
    const char* what() const noexcept override { return "The exchange with the service failed."; }
    QString errorDomain() const override { return QStringLiteral("QNetworkReply"); }
    // The number is Qt's own enumerator value, so HostNotFoundError is reported as code 3.
    long long errorCode() const override { return static_cast<long long>(m_code); }

private:
    QNetworkReply::NetworkError m_code;
};

namespace {

using namespace std::chrono_literals;

constexpr auto exchangeTimeout = 20s;
// Caps what is kept of a refusal body; a longer one is cut at this size, not failed.
constexpr qsizetype errorBodyLimit = 16'384;
// Handed to the exchange as the body limit of a 2xx answer, 1 MiB.
constexpr qsizetype successBodyLimit = 1'048'576;

// Built on first use and shared by every call after that.
const DiagnosticLog& cloudLog() {
    static const DiagnosticLog log{DiagnosticCategory::cloud};
    return log;
}

CloudError invalidRequest() { return CloudError(QStringLiteral("Invalid service request.")); }
CloudError signInToContinue() { return CloudError(QStringLiteral("Sign in to continue."), 401); }

// The first non-empty piece of the path split at "/"; the only part of a
// path that reaches the log.
QString logLabel(const QString& path) {
    // "billing/credit-packs/checkout" gives "billing", so identifiers in later pieces stay out of
    // the log. A path without a non-empty piece gives an empty label.
    for (const QStringView piece : QStringView(path).split(QLatin1Char('/')))
        if (!piece.isEmpty()) return piece.toString();
    return {};
}

std::optional<QString> currentRegionIdentifier() {
    // A default-constructed QLocale follows the application's default locale. With no territory,
    // or one without a code, there is no region to offer.
    const QLocale::Territory territory = QLocale().territory();
    if (territory == QLocale::AnyTerritory) return std::nullopt;
    const QString code = QLocale::territoryToCode(territory);
    if (code.isEmpty()) return std::nullopt;
    return code;
}

// How the answer of one call is read, judged at its head: the status decides
// whether any body is read and how much.
class AnswerReader {
public:
    AnswerReader(const QString& method, const QString& path, const QString& label, std::chrono::steady_clock::time_point start)
        : m_method(method), m_path(path), m_label(label), m_start(start) {}

    // Runs before any data call and records the status that data and finish depend on. Returns the
    // body limit, or nothing when the status alone decides the outcome, as for 401, 429 or 500.
    // The logged time runs to the arrival of the head, not to the end of the body.
    std::optional<qint64> head(const http::Head& head) {
        m_status = head.status;
        const bool success = m_status >= 200 && m_status <= 299;
        const auto elapsed = DiagnosticLog::milliseconds(m_start);
        if (success)
            cloudLog().info("Cloud ", Public(m_method), " ", Public(m_label), ": status=", Public(m_status),
                            " ms=", Public(elapsed));
        else
            cloudLog().error("Cloud ", Public(m_method), " ", Public(m_label), ": status=", Public(m_status),
                             " ms=", Public(elapsed));
        if (success) return successBodyLimit;
        if (m_status == 409 || isCheckoutRefusal()) {
            // Only the first 16,384 bytes of an error body are read.
            m_errorBody = true;
            // No limit is given to the exchange here, because data does the cutting: a long
            // refusal should still yield its status and sentence, not fail as too large.
            return std::numeric_limits<qint64>::max();
        }
        return std::nullopt;
    }

    // Returns whether more body is wanted. A success body is kept whole, since its limit was set
    // by head.
    bool data(QByteArrayView piece) {
        if (!m_errorBody) {
            m_body.append(piece);
            return true;
        }
        // With 10,000 bytes held, a second piece of 10,000 adds only 6,384 and the result is
        // false. The length passed to first cannot go negative, as the body never grows past the
        // limit.
        m_body.append(piece.first(std::min<qsizetype>(piece.size(), errorBodyLimit - m_body.size())));
        return m_body.size() < errorBodyLimit;
    }

    // The answer judged on its status and the body read.
    void finish(const std::function<void(const QByteArray&)>& read) const {
        // Must come before the general 403 rule below, which would tell the user to sign in again.
        // A checkout refusal with another code, or one that does not decode, falls through to that
        // rule.
        if (isCheckoutRefusal()) {
            const auto refusal = ServiceRefusal::decode(m_body);
            if (refusal && refusal->error && refusal->error->code == QLatin1String("credit_packs_unavailable")) {
                const auto& error = *refusal->error;
                std::optional<QString> reason;
                // A reason outside the accepted list is dropped, while the code and message are
                // still carried.
                if (error.details && error.details->reason && ServiceRefusal::isAcceptedReason(*error.details->reason))
                    reason = error.details->reason;
                throw CloudError(QStringLiteral("Credit purchases are not available right now."), 403, error.code, error.message,
                                 reason);
            }
        }
        if (m_status == 401 || m_status == 403) throw CloudError(QStringLiteral("Sign in again to continue."), m_status);
        if (m_status == 409) {
            // A body cut at the limit is no longer complete JSON and decodes to nothing; the 409
            // is then thrown without code or message.
            const auto refusal = ServiceRefusal::decode(m_body);
            std::optional<QString> code;
            std::optional<QString> serviceMessage;
            if (refusal && refusal->error) {
                code = refusal->error->code;
                serviceMessage = refusal->error->message;
            }
            throw CloudError(QStringLiteral("The request failed. Please try again."), 409, code, serviceMessage);
        }
        if (m_status == 429) throw CloudError(QStringLiteral("Too many requests. Please try again shortly."), 429);
        // Catches what the rules above left, such as 404 or 500, so the reader below runs only for
        // a 2xx status.
        if (m_status < 200 || m_status > 299) throw CloudError(QStringLiteral("The request failed. Please try again."), m_status);
        read(m_body);
    }

private:
    bool isCheckoutRefusal() const {
        // The path is compared as the caller wrote it, so a trailing slash or a query would not
        // match.
        return m_status == 403 && m_method == QLatin1String("POST") && m_path == QLatin1String("billing/credit-packs/checkout");
    }

    // References to the coroutine's own parameters and local label, which must outlive this
    // object; they do, as all of them live in the same coroutine frame.
    const QString& m_method;
    const QString& m_path;
    const QString& m_label;
    std::chrono::steady_clock::time_point m_start;
    // Stays 0 until head has run; finish treats 0 as a failed request.
    int m_status = 0;
    bool m_errorBody = false;
    QByteArray m_body;
};

} // namespace

QJsonValue detail::parseResponse(const QByteArray& body) { return record::parse(body); }

// The arguments are taken by value so that they live in the coroutine frame across the suspension,
// whatever becomes of the service object that made the call.
QCoro::Task<> ProductService::exchange(ServiceConfiguration configuration, std::shared_ptr<SessionStorage> vault, QString method,
                                       QString path, RequestOptions options, BodyReader read) {
    // The path stays under the service base: no "..", no absolute path, no
    // reference that brings its own scheme or host.
    if (path.contains(QStringLiteral("..")) || path.startsWith(QLatin1Char('/'))) throw invalidRequest();
    const QUrl reference(path, QUrl::StrictMode);
    if (!reference.isValid()) throw invalidRequest();
    const QUrl& base = configuration.apiBase();
    const QUrl url = base.resolved(reference);
    if (!url.toString(QUrl::FullyEncoded).startsWith(base.toString(QUrl::FullyEncoded))) throw invalidRequest();

    http::Request request;
    request.method = method.toLatin1();
    request.url = url.toString(QUrl::FullyEncoded);
    request.timeout = exchangeTimeout;

    if (options.idempotencyKey) {
        // Checked before the conversion to Latin-1, so only a UUID's plain characters reach the
        // header.
        if (!isUuidText(*options.idempotencyKey)) throw CloudError(QStringLiteral("Invalid billing request identifier."));
        request.headers.append(http::Header("Idempotency-Key", options.idempotencyKey->toLatin1()));
    }
    request.headers.append(http::Header("Accept", "application/json"));
    if (options.priceDisplay) {
        request.headers.append(http::Header("X-Vellora-Price-Display", "1"));
        // Without a usable region this header is left out, but the price-display header is still
        // sent.
        if (const auto region = BillingPriceDisplay::regionHeader(currentRegionIdentifier()))
            request.headers.append(http::Header("X-Vellora-Region", region->toLatin1()));
    }
    if (options.body) {
        // The encoder's own error (a number that is not finite) ends the call as it is.
        request.body = notes::JSONValue(*options.body).toJson();
        request.headers.append(http::Header("Content-Type", "application/json"));
    }
    std::optional<QString> token;
    // A given bearer wins even when authenticated is set, and the store is then not read. With
    // neither, the call goes out without an Authorization header.
    if (options.bearer)
        token = options.bearer;
    else if (options.authenticated) {
        token = vault->credential();
        if (!token) throw signInToContinue();
    }
    if (token) {
        // An unsendable token, given or stored, ends in the same 401 sentence as a missing one.
        if (!isSendableBearerToken(*token)) throw signInToContinue();
        request.headers.append(http::Header("Authorization", QByteArray("Bearer ") + token->toUtf8()));
    }
    // Comes after the validation, so a call that is both invalid and stopped reports the invalid
    // request.
    wait::throwIfStopped(options.stop);

    const QString label = logLabel(path);
    const auto start = std::chrono::steady_clock::now();
    AnswerReader answer(method, path, label, start);
    try {
        co_await http::exchange(std::move(request),
                                http::Reader{[&answer](const http::Head& head) { return answer.head(head); },
                                             [&answer](QByteArrayView piece) { return answer.data(piece); }},
                                options.stop);
    } catch (const CancelledError&) {
        throw CancelledError();
    } catch (const http::ExchangeError& error) {
        if (error.kind() == http::ExchangeError::Kind::tooLarge)
            throw CloudError(QStringLiteral("The service response was too large."));
        // Nothing is logged for a peer that does not speak HTTP.
        if (error.kind() == http::ExchangeError::Kind::notHttp)
            throw CloudError(QStringLiteral("The service returned an invalid response."));
        // No HTTP status is logged here; the line names the network error by domain and code
        // instead.
        cloudLog().error("Cloud ", Public(method), " ", Public(label), " transport failed after ",
                         Public(DiagnosticLog::milliseconds(start)),
                         " ms: ", ErrorValue(CloudTransportError(error.networkError()), false));
        throw CloudError(QStringLiteral("Could not connect to Vellora. Check your connection and try again."));
    }
    try {
        // Called only after the transfer has ended, so no exception of the decoder passes through
        // the network code.
        answer.finish(read);
    } catch (const CloudError&) {
        // Status errors, and any CloudError the reader throws, keep their own sentence; other
        // standard exceptions, such as a decoding failure, are logged and replaced below.
        throw;
    } catch (const std::exception& error) {
        cloudLog().error("Cloud ", Public(method), " ", Public(label), " transport failed after ",
                         Public(DiagnosticLog::milliseconds(start)), " ms: ", ErrorValue(error, false));
        throw CloudError(QStringLiteral("Could not connect to Vellora. Check your connection and try again."));
    }
}

} // namespace vellora
