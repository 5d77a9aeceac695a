// The billing and account operations of ProductService.
#include "VelloraCloudIntegration/ProductService.h"

#include "VelloraCloudIntegration/BillingHosts.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/UrlParts.h"
#include "VelloraSupport/Utf8.h"
#include "VelloraSupport/UuidText.h"

#include <QRegularExpression>

namespace vellora {
namespace {

// The sentences are built outside the coroutines: GCC 12 mishandles string
// literals kept in a coroutine frame.
CloudError usagePageInvalid() { return CloudError(QStringLiteral("Invalid usage page.")); }
CloudError usageUnreadable() { return CloudError(QStringLiteral("The usage response could not be read. Refresh to try again.")); }
CloudError offerUnverified() { return CloudError(QStringLiteral("The credit offer could not be verified.")); }
CloudError displayUnverified() {
    return CloudError(QStringLiteral("The credit price display could not be verified. Refresh to try again."));
}
CloudError chooseAmount() { return CloudError(QStringLiteral("Choose a credit amount.")); }
CloudError invalidCheckoutReference() { return CloudError(QStringLiteral("Invalid checkout reference.")); }

// Without an account the bearer stays unset and only the authenticated flag asks for credentials;
// with one, that session's token is named explicitly for this request.
RequestOptions authenticatedOptions(const std::optional<AccountSession>& account, bool priceDisplay) {
    RequestOptions options;
    options.authenticated = true;
    if (account) options.bearer = account->token;
    options.priceDisplay = priceDisplay;
    return options;
}

RequestOptions emptyBodyOptions(bool priceDisplay) {
    RequestOptions options;
    options.authenticated = true;
    // An empty object is set on purpose, so the body is {} and not absent.
    options.body = notes::JSONValue::Object();
    options.priceDisplay = priceDisplay;
    return options;
}

// The conversion of a refused upgrade into the sentence the plan sheet shows.
CloudError upgradeConflict(const CloudError& error) {
    const QString serviceText = error.serviceMessage().value_or(QString()).trimmed();
    const QString fixed = error.code() == QStringLiteral("pro_unavailable_in_country")
                              ? QStringLiteral("Vellora Pro is coming soon in your country.")
                              : ProductService::alreadyProMessage;
    // The service's own words are shown only if something is left after trimming and they have at
    // most 300 Unicode scalars; a longer text is replaced whole by the fixed sentence, not cut.
    const bool usable = !serviceText.isEmpty() && utf8::scalarCount(serviceText) <= 300;
    return CloudError(usable ? serviceText : fixed, 409, error.code().value_or(QStringLiteral("already_pro")));
}

QString usagePath(const std::optional<QString>& cursor) {
    QString path = QStringLiteral("billing/usage?limit=") + QString::number(BillingUsage::pageSize);
    // Encoding keeps characters of the cursor from being read as query syntax: "a&b" becomes
    // "a%26b" and stays one value. The encoded form is pure ASCII, so fromLatin1 loses nothing.
    if (cursor) path += QStringLiteral("&cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(*cursor));
    return path;
}

// Refuses the whole catalogue when one entry is wrong instead of dropping that entry. An empty
// list of packs passes these loops; whether it fits the price display is decided by
// hasValidPriceDisplay.
void checkCatalogue(const BillingCreditPacks& catalogue) {
    if (catalogue.packs.size() > 20) throw offerUnverified();
    QSet<QString> ids;
    for (const auto& pack : catalogue.packs) {
        // Pack ids must be unique, because a checkout names its pack by id alone.
        if (ids.contains(pack.id)) throw offerUnverified();
        ids.insert(pack.id);
    }
    for (const auto& pack : catalogue.packs) {
        if (pack.id.isEmpty() || pack.credits < 1 || pack.credits > 10'000 || pack.amountCents < 1 || pack.amountCents > 10'000
            || pack.currency != QStringLiteral("usd"))
            throw offerUnverified();
    }
    if (const auto& c = catalogue.custom) {
        if (!c->hasValidRange() || c->currency != QStringLiteral("usd")) throw offerUnverified();
    }
    // Tested last, so a bad pack or range is reported as an unverified offer and only a fault in
    // the displayed prices gets the sentence about the display.
    if (!catalogue.hasValidPriceDisplay()) throw displayUnverified();
}

RequestOptions checkoutOptions(const std::optional<QString>& packID, const std::optional<qint64>& credits,
                               const QString& operationID, const std::optional<AccountSession>& account) {
    // Equal flags mean both or neither were given; exactly one must be, which is also what lets
    // the body below dereference the right optional.
    if (packID.has_value() == credits.has_value()) throw chooseAmount();
    if (!isUuidText(operationID)) throw chooseAmount();
    RequestOptions options = authenticatedOptions(account, true);
    options.body = packID ? notes::JSONValue::Object{{QStringLiteral("packId"), notes::JSONValue(*packID)}}
                          : notes::JSONValue::Object{{QStringLiteral("credits"), notes::JSONValue(*credits)}};
    // The caller's operationID becomes the idempotency key, so repeating a checkout under the same
    // id sends the same key, while a new id stands for a new purchase.
    options.idempotencyKey = operationID;
    return options;
}

} // namespace

QCoro::Task<BillingStatus> ProductService::billingStatus(std::optional<AccountSession> account) const {
    // A member coroutine keeps only the this pointer in its frame. The copy lets the request go on
    // if the original object is destroyed while the coroutine is suspended; the other coroutines
    // here copy for the same reason.
    const ProductService self = *this;
    co_return co_await self.request<BillingStatus>(QString::fromLatin1("GET"), QString::fromLatin1("billing/status"),
                                                   authenticatedOptions(account, true));
}

// Asks for the checkout page when upgrade is true and for the billing portal otherwise, and
// returns the address only after checkedBillingDestination accepted it.
QCoro::Task<QString> ProductService::billingDestination(bool upgrade) const {
    const ProductService self = *this;
    const QString path = upgrade ? QStringLiteral("billing/checkout") : QStringLiteral("billing/portal");
    const RequestOptions options = emptyBodyOptions(upgrade);
    std::optional<BrowserDestination> destination;
    try {
        destination = co_await self.request<BrowserDestination>(QString::fromLatin1("POST"), path, options);
    } catch (const CloudError& error) {
        // Only a 409 on an upgrade is reworded for the plan sheet. Other errors, a 409 from the
        // portal included, go on unchanged.
        if (upgrade && error.status() == 409) throw upgradeConflict(error);
        throw;
    }
    co_return checkedBillingDestination(destination->url, upgrade);
}

// Returns the address unchanged or throws. It must be https, on a host listed for its purpose,
// with no user, password or port; the checkout and portal lists are not interchangeable.
QString ProductService::checkedBillingDestination(const QString& url, bool upgrade) {
    const auto parts = UrlParts::split(url);
    const auto refuse = [&](const std::optional<QString>& host) {
        // The refusal names the host alone, cut to 253 characters, so neither the path nor the
        // query of the address reaches the message.
        const QString named = host && !host->isEmpty() ? host->left(253) : QStringLiteral("no host");
        return CloudError(QStringLiteral("The billing service returned an unexpected address (") + named
                          + QStringLiteral("). Try again from ") + BillingHosts::webApplication() + QStringLiteral("."));
    };
    if (!parts) throw refuse(std::nullopt);
    const auto& hosts = upgrade ? BillingHosts::checkout() : BillingHosts::portal();
    if (parts->scheme != QStringLiteral("https")) throw refuse(parts->host);
    if (!parts->host || !hosts.contains(*parts->host)) throw refuse(parts->host);
    if (parts->user || parts->password || parts->port) throw refuse(parts->host);
    // A fragment is accepted for a checkout address but not for the portal.
    if (!upgrade && parts->fragment) throw refuse(parts->host);
    return url;
}

QCoro::Task<DeletionRequest> ProductService::requestAccountDeletion() const {
    const ProductService self = *this;
    co_return co_await self.request<DeletionRequest>(QString::fromLatin1("POST"), QString::fromLatin1("delete-account"),
                                                     emptyBodyOptions(false));
}

QCoro::Task<BillingUsage> ProductService::billingUsage(std::optional<QString> cursor) const {
    const ProductService self = *this;
    // An absent cursor asks for the first page, whereas an empty one is an error. The limit counts
    // UTF-8 bytes before percent-encoding, and a refused cursor sends no request.
    if (cursor && (cursor->isEmpty() || utf8::byteLength(*cursor) > BillingUsage::largestCursorBytes)) throw usagePageInvalid();
    const QString path = usagePath(cursor);
    const BillingUsage usage =
        co_await self.request<BillingUsage>(QString::fromLatin1("GET"), path, authenticatedOptions(std::nullopt, false));
    // The decoded page is also compared with the cursor that was sent, so a page that does not fit
    // the request is not returned.
    if (!usage.isConsistent(cursor)) throw usageUnreadable();
    co_return usage;
}

QCoro::Task<BillingCreditPacks> ProductService::billingCreditPacks(std::optional<AccountSession> account) const {
    const ProductService self = *this;
    const BillingCreditPacks catalogue = co_await self.request<BillingCreditPacks>(
        QString::fromLatin1("GET"), QString::fromLatin1("billing/credit-packs"), authenticatedOptions(account, true));
    checkCatalogue(catalogue);
    co_return catalogue;
}

// Options are checked before the request, and the reply's id and address before the caller gets
// them. An invalid choice therefore never reaches the service, but a refused reply may belong to a
// checkout that was already created.
QCoro::Task<BillingCreditCheckout> ProductService::billingCreditCheckout(std::optional<QString> packID,
                                                                         std::optional<qint64> credits, QString operationID,
                                                                         std::optional<AccountSession> account) const {
    const ProductService self = *this;
    const RequestOptions options = checkoutOptions(packID, credits, operationID, account);
    const BillingCreditCheckout checkout = co_await self.request<BillingCreditCheckout>(
        QString::fromLatin1("POST"), QString::fromLatin1("billing/credit-packs/checkout"), options);
    if (!validCreditCheckoutID(checkout.id)) throw invalidCheckoutReference();
    // Called only for its throw; the returned text is the same address. A reply without an address
    // is passed on as it is.
    if (checkout.url) checkedCreditCheckoutDestination(*checkout.url);
    co_return checkout;
}

QCoro::Task<BillingCreditCheckoutStatus>
ProductService::billingCreditCheckoutStatus(QString checkoutID, std::optional<AccountSession> account) const {
    const ProductService self = *this;
    // The id is appended to the path without encoding, which works because the pattern admits only
    // ASCII letters, digits and underscores: no slash, "?" or "%" can change the request.
    if (!validCreditCheckoutID(checkoutID)) throw invalidCheckoutReference();
    co_return co_await self.request<BillingCreditCheckoutStatus>(
        QString::fromLatin1("GET"), QString::fromLatin1("billing/checkout/") + checkoutID, authenticatedOptions(account, false));
}

bool ProductService::validCreditCheckoutID(const QString& text) {
    // After "cs_" come 1 to 250 characters, so "cs_" alone fails and "cs_a1" passes. Being static,
    // the expression is built once, on the first call.
    static const QRegularExpression pattern(QStringLiteral("^cs_[A-Za-z0-9_]{1,250}$"));
    // "$" would also match before a final line feed; the identifier must end there.
    return !text.endsWith(QLatin1Char('\n')) && pattern.match(text).hasMatch();
}

QString ProductService::checkedCreditCheckoutDestination(const QString& url) {
    // Applies the scheme, host and port rules first. It also throws for text that does not split,
    // so parts holds a value when it is dereferenced below.
    checkedBillingDestination(url, true);
    const auto parts = UrlParts::split(url);
    // The prefix is compared on the decoded path, so "/c/pa%79/x" counts as "/c/pay/x".
    const QString path = QUrl::fromPercentEncoding(parts->path.toUtf8());
    if (!path.startsWith(QStringLiteral("/c/pay/")))
        throw CloudError(QStringLiteral("The checkout address could not be verified."));
    return url;
}

} // namespace vellora
