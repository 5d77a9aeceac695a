#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingCheckout.h"
#include "VelloraCloudIntegration/BillingCreditPacks.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/BillingUsage.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"

#include "NotesLib/JSONValue.h"
#include "NotesLib/NotesClient.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

namespace vellora {

class CloudVoiceClient;
class CloudVoiceTransport;
class VoiceCloudClient;

// The arguments of one call of ProductService::request besides its method
// and path.
struct RequestOptions {
    // The JSON object sent as the body; none sends no body (an empty object
    // is a body).
    std::optional<notes::JSONValue::Object> body = std::nullopt;
    // Carry the stored account token when no bearer is given.
    bool authenticated = false;
    // A token sent instead of the stored one.
    std::optional<QString> bearer = std::nullopt;
    // The "Idempotency-Key" header; must be a UUID in its canonical text form.
    std::optional<QString> idempotencyKey = std::nullopt;
    // Ask for price-display records ("X-Vellora-Price-Display", "X-Vellora-Region").
    bool priceDisplay = false;
    // Stops the call: the transfer is aborted and CancelledError thrown.
    std::stop_token stop = {};
};

// The one client object of the account, sign-in and billing calls: the
// validated configuration and the account-session store, shared by every
// copy. Immutable; copies are cheap.
class ProductService {
public:
    ProductService(ServiceConfiguration configuration, std::shared_ptr<SessionStorage> vault)
        : m_configuration(std::move(configuration)), m_vault(std::move(vault)) {}

    const ServiceConfiguration& configuration() const noexcept { return m_configuration; }
    const std::shared_ptr<SessionStorage>& vault() const noexcept { return m_vault; }

    // A new notes client on the service base (plain HTTP to a loopback host
    // only for the development flavour), 30-second time-out, 8 MiB answers,
    // reading the store's credential when each request starts. Throws the
    // notes client's NotesAPIError when it refuses the base.
    notes::NotesClient notes() const;

    // The JSON request pipeline: one exchange under the service base, in a
    // network session of its own (no cookies, cache or credential store,
    // redirects refused, 20-second time-outs, bounded bodies), answered by
    // the 2xx body decoded as `Response` (a record with a static
    // fromJson(const QJsonValue&), or notes::JSONValue). Every failure is a
    // CloudError with its sentence, except a body that cannot be encoded
    // (notes::JSONError) and a stop (CancelledError). Runs on the calling
    // thread, which must run an event loop; it never blocks it.
    template <typename Response>
    QCoro::Task<Response> request(QString method, QString path, RequestOptions options = {}) const;

    // Account services: billing, payment pages, account actions. Each sends
    // one request through `request`; failures are CloudError with their
    // sentence (the export also passes NotesAPIError on), a stop
    // CancelledError. `account` gives the token to send; without it the
    // stored session's is used.
    QCoro::Task<BillingStatus> billingStatus(std::optional<AccountSession> account = std::nullopt) const;
    // The checked address of the checkout (upgrade) or billing-portal page.
    QCoro::Task<QString> billingDestination(bool upgrade) const;
    static QString checkedBillingDestination(const QString& url, bool upgrade);
    static inline const QString alreadyProMessage =
        QStringLiteral("You already have Vellora Pro. Use Manage Billing to change your plan or update your payment details.");
    QCoro::Task<DeletionRequest> requestAccountDeletion() const;
    // Streams every cloud note into `destination`, replaced only when the
    // whole library was written; returns the number of notes.
    QCoro::Task<qint64> exportNotes(QString destination, std::stop_token stop = {}) const;
    QCoro::Task<BillingUsage> billingUsage(std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<BillingCreditPacks> billingCreditPacks(std::optional<AccountSession> account = std::nullopt) const;
    QCoro::Task<BillingCreditCheckout> billingCreditCheckout(std::optional<QString> packID, std::optional<qint64> credits,
                                                             QString operationID,
                                                             std::optional<AccountSession> account = std::nullopt) const;
    QCoro::Task<BillingCreditCheckoutStatus>
    billingCreditCheckoutStatus(QString checkoutID, std::optional<AccountSession> account = std::nullopt) const;
    static bool validCreditCheckoutID(const QString& text);

    // The two voice clients are built from the service, but each belongs to
    // its voice module: `voice` is defined by Vellora::RecordVoiceIntegration
    // and `voiceCloud` by Vellora::RealtimeVoiceIntegration, which a caller
    // links (it needs the client's header anyway). This module uses neither.
    //
    // The record-mode voice client of `account`, sending through `transport`.
    // Throws CloudVoiceError "Sign in to the account that owns this
    // recording." (401) when the account's user belongs to another tenant or
    // the stored token is missing or another; the identity's error when the
    // configuration's base is refused. The client reads the stored token on
    // every request and fails "Your account session changed. …" (401) once
    // it is gone or replaced.
    CloudVoiceClient voice(const AccountSession& account, std::shared_ptr<const CloudVoiceTransport> transport) const;
    static QString checkedCreditCheckoutDestination(const QString& url);

    // The realtime voice client of `account`, sending through `transport`.
    // Throws VoiceCloudFailure signedOut (401) when the account's user
    // belongs to another tenant or the stored token is missing or another;
    // the identity's CloudVoiceError when the configuration's base is
    // refused. The client reads the stored token on every request.
    VoiceCloudClient voiceCloud(const AccountSession& account, std::shared_ptr<const CloudVoiceTransport> transport) const;

private:
    // Reads the answer of one call; throws to fail it.
    using BodyReader = std::function<void(const QByteArray& body)>;

    // The pipeline without the decoding: `read` is handed the accepted body
    // and may throw, which fails the call like a transport failure.
    static QCoro::Task<> exchange(ServiceConfiguration configuration, std::shared_ptr<SessionStorage> vault, QString method,
                                  QString path, RequestOptions options, BodyReader read);

    ServiceConfiguration m_configuration;
    std::shared_ptr<SessionStorage> m_vault;
};

namespace detail {
template <typename Response>
Response decodeResponse(const QByteArray& body);
QJsonValue parseResponse(const QByteArray& body);
} // namespace detail

template <typename Response>
Response detail::decodeResponse(const QByteArray& body) {
    if constexpr (std::is_same_v<Response, notes::JSONValue>)
        return notes::JSONValue::fromJson(body);
    else
        return Response::fromJson(parseResponse(body));
}

template <typename Response>
QCoro::Task<Response> ProductService::request(QString method, QString path, RequestOptions options) const {
    std::optional<Response> value;
    co_await exchange(m_configuration, m_vault, std::move(method), std::move(path), std::move(options),
                      [&value](const QByteArray& body) { value.emplace(detail::decodeResponse<Response>(body)); });
    co_return std::move(*value);
}

} // namespace vellora
