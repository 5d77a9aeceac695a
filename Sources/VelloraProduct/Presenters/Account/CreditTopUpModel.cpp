/*
 * Carries one credit purchase per account from the price catalog to its final status. load fetches
 * the packs and the status of a recorded checkout; begin saves an intent, requests a checkout,
 * reads its status and opens the browser; refresh reads the status again; newPurchase clears a
 * finished purchase. They share m_purchase, which followAccount replaces when the account changes,
 * raising m_generation. Code that resumes after a wait therefore compares the generation before it
 * touches the state, and the busy flag keeps these operations from overlapping.
 */
#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"

#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraPlatform/UrlOpener.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/Settle.h"
#include "VelloraSupport/UuidText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace vellora {

namespace {

const QString loadFailed = QStringLiteral("Could not load credit purchases. Try again.");
const QString checkFailed = QStringLiteral("Could not check payment yet. Try again.");
const QString chooseAvailable = QStringLiteral("Choose an available credit amount.");
const QString checkCurrent = QStringLiteral("Check the current purchase before changing the amount.");
const QString browserRefused = QStringLiteral("The browser could not open. Retry to open the same checkout.");
const QString reconcile = QStringLiteral("This purchase needs support to reconcile it. Your request is kept.");
const QString openFailed = QStringLiteral("Could not finish opening checkout. Retry uses the same purchase request.");
const QString comingSoon = QStringLiteral("Credits are coming soon in your country.");
const QString receiptMismatch = QStringLiteral("The purchase does not match its receipt.");

// The pack's id decides and the amount must agree with it: 600 credits with the id of a 500-credit
// pack is refused, even if another pack holds 600.
bool acceptsPack(const BillingCreditPacks& catalog, qint64 credits, const QString& packID) {
    for (const auto& pack : catalog.packs)
        if (pack.id == packID) return pack.credits == credits;
    return false;
}

} // namespace

QString CreditTopUpModel::Intent::toJsonText() const {
    QJsonObject object{{QStringLiteral("operationID"), operationID}, {QStringLiteral("credits"), credits}};
    // An absent id leaves its key out instead of writing null, which fromJsonText would reject.
    if (packID) object.insert(QStringLiteral("packID"), *packID);
    if (checkoutID) object.insert(QStringLiteral("checkoutID"), *checkoutID);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<CreditTopUpModel::Intent> CreditTopUpModel::Intent::fromJsonText(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue operation = object.value(QStringLiteral("operationID"));
    const QJsonValue credits = object.value(QStringLiteral("credits"));
    if (!operation.isString() || !credits.isDouble()) return std::nullopt;
    // A whole number that a 64-bit count holds exactly.
    const double amount = credits.toDouble();
    // The range is tested before the cast, which is undefined for a double outside qint64. 500.5
    // is refused because the cast gives 500. Above 2^53 a double no longer holds each whole
    // number.
    if (amount < 1 || amount > 9007199254740992.0 || amount != double(qint64(amount))) return std::nullopt;
    Intent intent;
    intent.operationID = operation.toString();
    intent.credits = qint64(amount);
    if (!isUuidText(intent.operationID)) return std::nullopt;
    // The outer optional is empty when the value is malformed, the inner one when the key is
    // absent. A missing "checkoutID" is thus fine, while null or a number rejects the whole
    // intent.
    const auto optionalText = [&object](const QString& name) -> std::optional<std::optional<QString>> {
        const QJsonValue value = object.value(name);
        if (value.isUndefined()) return std::optional<QString>();
        if (!value.isString()) return std::nullopt;
        return std::optional<QString>(value.toString());
    };
    const auto pack = optionalText(QStringLiteral("packID"));
    const auto checkout = optionalText(QStringLiteral("checkoutID"));
    if (!pack || !checkout) return std::nullopt;
    intent.packID = *pack;
    intent.checkoutID = *checkout;
    return intent;
}

CreditTopUpModel::CreditTopUpModel(QObject* parent) : QObject(parent) {}

CreditTopUpModel::CreditTopUpModel(NotesModel* notes, std::shared_ptr<UserDefaults> preferences, OpenBrowser openBrowser,
                                   QObject* parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_openBrowser(std::move(openBrowser)) {
    setNotes(notes);
}

CreditTopUpModel::~CreditTopUpModel() = default;

NotesModel* CreditTopUpModel::notesModel() const { return m_notes.data(); }

// Takes effect once: later calls are ignored while the first notes model lives. Preferences and a
// browser opener given to the constructor take precedence over those of the notes model.
void CreditTopUpModel::setNotes(NotesModel* notes) {
    if (m_notes || !notes) return;
    m_notes = notes;
    if (!m_preferences) m_preferences = notes->preferences();
    if (!m_openBrowser) {
        QPointer<NotesModel> owner(notes);
        // Holds the notes model weakly and answers false when it or its browser is gone, which
        // begin reports as a refused browser.
        m_openBrowser = [owner](const QUrl& url) {
            return owner && owner->platform().browser && owner->platform().browser->open(url);
        };
    }
    connect(&notes->account(), &AccountState::stateChanged, this, &CreditTopUpModel::followAccount);
    // The signal tells of later changes only, so the present account is read here.
    followAccount();
}

void CreditTopUpModel::followAccount() {
    if (!m_notes) return;
    std::optional<AccountSession> account = m_notes->session();
    const QString tenant = account ? account->tenant.id : QString();
    const QString user = account ? account->user.id : QString();
    // An empty key means no account state has been taken in yet, so the first call goes through
    // even when signed out.
    const bool same = !m_key.isEmpty() && m_account.has_value() == account.has_value() && tenant == m_tenant && user == m_user;
    // The same account keeps its purchase; a renewed token is still taken.
    m_account = std::move(account);
    if (same) return;
    // Operations still waiting for a reply see the new number and stop, so an answer for the
    // former account can't reach this one's purchase.
    ++m_generation;
    m_tenant = tenant;
    m_user = user;
    // Tenant "t1" and user "u1" give a key ending in ".creditCheckout.t1.u1", so each account
    // finds its own unfinished purchase again.
    m_key =
        m_notes->service().configuration().bundleID() + QStringLiteral(".creditCheckout.") + m_tenant + QLatin1Char('.') + m_user;
    m_purchase = AccountPurchase{};
    // The store has no data type: the intent is its JSON text under the key;
    // anything else reads as no intent and stays until the next save.
    if (m_preferences) {
        const QVariant stored = m_preferences->value(m_key);
        if (stored.typeId() == QMetaType::QString) m_purchase.intent = Intent::fromJsonText(stored.toString());
    }
    Q_EMIT changed();
}

// Besides the generation, the ids are compared with the live session, which catches a session that
// changed before followAccount has run.
bool CreditTopUpModel::current(quint64 generation) const {
    if (generation != m_generation || !m_notes || m_notes->isLocal() || !m_notes->sessionConfirmed()) return false;
    const auto& session = m_notes->session();
    return m_account && session && session->tenant.id == m_tenant && session->user.id == m_user;
}

std::optional<QString> CreditTopUpModel::region() const {
    return m_notes && m_notes->currentRegion ? m_notes->currentRegion() : std::nullopt;
}

// Prices hold for the region they were requested in: those read for "DE" are stale once the region
// is "FR", even before they expire. Two unknown regions count as equal.
bool CreditTopUpModel::catalogIsCurrent(const QDateTime& now) const {
    if (!m_purchase.catalog) return false;
    if (m_purchase.catalog->display && !m_purchase.catalog->display->isCurrent(now)) return false;
    return m_purchase.priceRegion == region();
}

void CreditTopUpModel::setBusy(bool value) {
    if (m_purchase.busy == value) return;
    m_purchase.busy = value;
    Q_EMIT changed();
}

// Signals even when the text is unchanged, so a caller can alter other purchase fields first and
// have this call announce them too.
void CreditTopUpModel::setProblem(std::optional<QString> value) {
    m_purchase.problem = std::move(value);
    Q_EMIT changed();
}

void CreditTopUpModel::save() {
    if (!m_purchase.intent || !m_preferences) return;
    m_preferences->setValue(m_key, m_purchase.intent->toJsonText());
    // Written out at once, since begin relies on the intent being stored before its request
    // leaves.
    m_preferences->sync();
}

QCoro::Task<> CreditTopUpModel::load() {
    if (!current() || m_purchase.busy) co_return;
    QPointer<CreditTopUpModel> self(this);
    const quint64 generation = m_generation;
    setBusy(true);
    m_purchase.problem.reset();
    // With no catalog begin refuses to start, so old prices can't be used while new ones are on
    // their way.
    m_purchase.catalog.reset();
    m_purchase.unavailabilityReason.reset();
    m_purchase.unavailabilityMessage.reset();
    Q_EMIT changed();
    const auto regionBefore = region();
    // A local copy, so the request doesn't depend on m_notes staying alive during the wait.
    const ProductService service = m_notes->service();
    QCoro::Task<BillingCreditPacks> reading = service.billingCreditPacks(m_account);
    WorkOutcome<BillingCreditPacks> packs = co_await settle(reading);
    // The busy flag is left alone here: the model is gone, or followAccount has already put a new
    // purchase in place.
    if (!self || generation != m_generation) co_return;
    // The same account may still have lost its confirmed session; its purchase remains, so busy
    // must be cleared.
    if (!current()) {
        setBusy(false);
        co_return;
    }
    if (packs.error) {
        m_purchase.problem = loadFailed;
    } else {
        std::optional<BillingCreditPacks>& catalog = packs.value;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A region that changed during the wait makes the reply stale, since its prices were
        // requested for the former one.
        const bool fresh = (!catalog->display || catalog->display->isCurrent(now)) && regionBefore == region();
        m_purchase.priceRegion = regionBefore;
        m_purchase.priceExpiry = catalog->display ? catalog->display->expiry() : std::nullopt;
        std::optional<QString> message;
        // A catalog that doesn't say whether it is available counts as available.
        const bool available = catalog->available.value_or(true);
        if (!fresh) {
            m_purchase.unavailabilityReason.reset();
            message = BillingPriceDisplay::refreshMessage;
        } else if (!available) {
            m_purchase.unavailabilityReason = catalog->reason;
            message = BillingCreditPacks::unavailableMessage(catalog->message);
        } else {
            m_purchase.unavailabilityReason.reset();
        }
        m_purchase.unavailabilityMessage = message;
        if (fresh && available) m_purchase.catalog = std::move(catalog);
        m_purchase.problem = m_purchase.unavailabilityMessage;
    }
    Q_EMIT changed();
    // A purchase left over from an earlier run has its status read here, even when the catalog
    // couldn't be loaded.
    if (m_purchase.intent && m_purchase.intent->checkoutID) {
        QCoro::Task<> checking = readStatus(*m_purchase.intent->checkoutID, generation);
        const WorkOutcome<void> status = co_await settle(checking);
        if (!self || generation != m_generation) co_return;
        if (status.error && current()) setProblem(checkFailed);
    }
    setBusy(false);
    Q_EMIT loaded();
}

// Reads the checkout's status and takes it over if it belongs to the saved intent. Service errors
// and a mismatch leave as exceptions, which the callers collect through settle.
QCoro::Task<> CreditTopUpModel::readStatus(QString checkoutID, quint64 generation) {
    QPointer<CreditTopUpModel> self(this);
    const ProductService service = m_notes->service();
    const BillingCreditCheckoutStatus reply = co_await service.billingCreditCheckoutStatus(checkoutID, m_account);
    if (!self || !current(generation)) co_return;
    // The id, the kind and the amount must all agree: a reply for 1000 credits against an intent
    // for 500 is refused and never becomes the status.
    const bool matches = m_purchase.intent && reply.id == checkoutID && reply.kind == QStringLiteral("credit_pack")
                         && reply.credits && *reply.credits == m_purchase.intent->credits;
    if (!matches) throw CloudError(receiptMismatch);
    m_purchase.status = reply;
    Q_EMIT changed();
    if (!reply.isFinal()) co_return;
    // A final purchase has nothing left to pay, so its address is dropped, which also keeps begin
    // from opening the browser.
    m_purchase.checkoutURL.reset();
    if (m_account) {
        QPointer<NotesModel> notes = m_notes;
        co_await notes->reloadBilling(*m_account);
    }
}

// Starts a purchase or retries the saved one. A packID selects a pack, none means a custom amount.
QCoro::Task<> CreditTopUpModel::begin(qint64 credits, std::optional<QString> packID) {
    if (!current() || m_purchase.busy || !m_purchase.catalog) co_return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!catalogIsCurrent(now) || (m_purchase.catalog->display && !m_purchase.catalog->display->allowsPurchase(now))) {
        m_purchase.catalog.reset();
        setProblem(BillingPriceDisplay::refreshMessage);
        co_return;
    }
    // For a custom amount the step must be at least 1 before accepts is asked.
    const bool accepted = packID ? acceptsPack(*m_purchase.catalog, credits, *packID)
                                 : m_purchase.catalog->custom && m_purchase.catalog->custom->stepCredits >= 1
                                       && m_purchase.catalog->custom->accepts(credits);
    if (!accepted) {
        setProblem(chooseAvailable);
        co_return;
    }
    // An unfinished purchase can be retried only unchanged: with 500 credits saved, asking for
    // 1000, or for 500 under another pack, is turned down.
    if (m_purchase.intent && (m_purchase.intent->credits != credits || m_purchase.intent->packID != packID)) {
        setProblem(checkCurrent);
        co_return;
    }
    // After a final status nothing more happens until newPurchase has cleared it.
    if (m_purchase.status && m_purchase.status->isFinal()) co_return;
    QPointer<CreditTopUpModel> self(this);
    const quint64 generation = m_generation;
    setBusy(true);
    m_purchase.problem.reset();
    if (!m_purchase.intent) {
        // The operation id is made once and saved before the request, so a retry, even after a
        // restart, sends the same id and not a second purchase.
        m_purchase.intent = Intent{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), credits, packID, std::nullopt};
        save();
    }
    Q_EMIT changed();
    const Intent intent = *m_purchase.intent;
    const ProductService service = m_notes->service();
    // Either the pack or the amount is sent, not both.
    QCoro::Task<BillingCreditCheckout> opening = service.billingCreditCheckout(
        intent.packID, intent.packID ? std::nullopt : std::optional<qint64>(intent.credits), intent.operationID, m_account);
    const WorkOutcome<BillingCreditCheckout> opened = co_await settle(opening);
    if (!self || generation != m_generation) co_return;
    // Errors go first because failCheckout checks the session itself and clears busy in any case.
    if (opened.error) {
        failCheckout(opened.error, generation);
        co_return;
    }
    if (!current()) {
        setBusy(false);
        co_return;
    }
    const BillingCreditCheckout& checkout = *opened.value;
    m_purchase.intent->checkoutID = checkout.id;
    // Saved again with the checkout's id, which lets load and refresh ask for its status later.
    save();
    m_purchase.checkoutURL = checkout.url ? std::optional<QUrl>(QUrl(*checkout.url)) : std::nullopt;
    Q_EMIT changed();
    QCoro::Task<> checking = readStatus(checkout.id, generation);
    const WorkOutcome<void> status = co_await settle(checking);
    if (!self || generation != m_generation) co_return;
    if (status.error) {
        failCheckout(status.error, generation);
        co_return;
    }
    // The status is read before the browser opens, so a retry of a checkout that is already final
    // doesn't send the user back to pay.
    if (current() && (!m_purchase.status || !m_purchase.status->isFinal()) && m_purchase.checkoutURL) {
        if (!m_openBrowser(*m_purchase.checkoutURL)) m_purchase.problem = browserRefused;
    }
    setBusy(false);
    Q_EMIT changed();
}

// Turns a failed checkout into a message and ends the busy state. The intent is kept in each case,
// so a retry uses the same operation id.
void CreditTopUpModel::failCheckout(std::exception_ptr error, quint64 generation) {
    if (current(generation)) {
        try {
            std::rethrow_exception(error);
        } catch (const CloudError& cloud) {
            if (cloud.code() == QStringLiteral("credit_packs_unavailable")) {
                m_purchase.unavailabilityReason = cloud.reason();
                std::optional<QString> base;
                if (cloud.reason() == QStringLiteral("unavailable_in_country")) base = comingSoon;
                // Text from the service, if boundedText yields any, replaces the country message.
                if (auto bounded = BillingPriceDisplay::boundedText(cloud.serviceMessage())) base = bounded;
                m_purchase.unavailabilityMessage = BillingCreditPacks::unavailableMessage(base);
                // Dropping the catalog blocks begin until load brings a new one.
                m_purchase.catalog.reset();
                m_purchase.problem = m_purchase.unavailabilityMessage;
            } else {
                m_purchase.problem = cloud.code() == QStringLiteral("checkout_reconciliation_required") ? reconcile : openFailed;
            }
        } catch (...) {
            m_purchase.problem = openFailed;
        }
    }
    // Cleared even if the session is no longer current, or the purchase would stay locked.
    m_purchase.busy = false;
    Q_EMIT changed();
}

QCoro::Task<> CreditTopUpModel::refresh() {
    if (!current() || m_purchase.busy || !m_purchase.intent || !m_purchase.intent->checkoutID) co_return;
    QPointer<CreditTopUpModel> self(this);
    const quint64 generation = m_generation;
    setBusy(true);
    // Removes the message of an earlier check but keeps the notice that credits are unavailable.
    setProblem(m_purchase.unavailabilityMessage);
    QCoro::Task<> checking = readStatus(*m_purchase.intent->checkoutID, generation);
    const WorkOutcome<void> status = co_await settle(checking);
    if (!self || generation != m_generation) co_return;
    if (status.error && current()) m_purchase.problem = checkFailed;
    setBusy(false);
    Q_EMIT changed();
}

void CreditTopUpModel::newPurchase() {
    // An open purchase can't be discarded here; its status must have been read and be final.
    if (!current() || m_purchase.busy || !m_purchase.status || !m_purchase.status->isFinal()) return;
    m_purchase.intent.reset();
    m_purchase.status.reset();
    m_purchase.checkoutURL.reset();
    m_purchase.problem = m_purchase.unavailabilityMessage;
    if (m_preferences) {
        // Without this, the next followAccount for this account would bring the finished intent
        // back.
        m_preferences->remove(m_key);
        m_preferences->sync();
    }
    Q_EMIT changed();
}

// The task is dropped but keeps running, as QCoro tasks start at once; this is why the coroutines
// watch the model through a QPointer.
void CreditTopUpModel::startLoad() { load(); }

void CreditTopUpModel::startCheckout(double credits, const QString& packID) {
    // A fraction is cut off, so 500.9 becomes 500, and an empty packID stands for a custom amount.
    begin(qint64(credits), packID.isEmpty() ? std::nullopt : std::optional<QString>(packID));
}

void CreditTopUpModel::startRefresh() { refresh(); }

} // namespace vellora
