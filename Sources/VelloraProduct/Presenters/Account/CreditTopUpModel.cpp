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

bool acceptsPack(const BillingCreditPacks& catalog, qint64 credits, const QString& packID) {
    for (const auto& pack : catalog.packs)
        if (pack.id == packID) return pack.credits == credits;
    return false;
}

} // namespace

QString CreditTopUpModel::Intent::toJsonText() const {
    QJsonObject object{{QStringLiteral("operationID"), operationID}, {QStringLiteral("credits"), credits}};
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
    if (amount < 1 || amount > 9007199254740992.0 || amount != double(qint64(amount))) return std::nullopt;
    Intent intent;
    intent.operationID = operation.toString();
    intent.credits = qint64(amount);
    if (!isUuidText(intent.operationID)) return std::nullopt;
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

void CreditTopUpModel::setNotes(NotesModel* notes) {
    if (m_notes || !notes) return;
    m_notes = notes;
    if (!m_preferences) m_preferences = notes->preferences();
    if (!m_openBrowser) {
        QPointer<NotesModel> owner(notes);
        m_openBrowser = [owner](const QUrl& url) {
            return owner && owner->platform().browser && owner->platform().browser->open(url);
        };
    }
    connect(&notes->account(), &AccountState::stateChanged, this, &CreditTopUpModel::followAccount);
    followAccount();
}

void CreditTopUpModel::followAccount() {
    if (!m_notes) return;
    std::optional<AccountSession> account = m_notes->session();
    const QString tenant = account ? account->tenant.id : QString();
    const QString user = account ? account->user.id : QString();
    const bool same = !m_key.isEmpty() && m_account.has_value() == account.has_value() && tenant == m_tenant && user == m_user;
    // The same account keeps its purchase; a renewed token is still taken.
    m_account = std::move(account);
    if (same) return;
    ++m_generation;
    m_tenant = tenant;
    m_user = user;
    m_key =
        m_notes->service().configuration().bundleID() + QStringLiteral(".creditCheckout.") + m_tenant + QLatin1Char('.') + m_user;
    m_catalog.reset();
    m_intent.reset();
    m_status.reset();
    m_busy = false;
    m_problem.reset();
    m_priceExpiry.reset();
    m_unavailabilityReason.reset();
    m_checkoutURL.reset();
    m_unavailabilityMessage.reset();
    m_priceRegion.reset();
    // The store has no data type: the intent is its JSON text under the key;
    // anything else reads as no intent and stays until the next save.
    if (m_preferences) {
        const QVariant stored = m_preferences->value(m_key);
        if (stored.typeId() == QMetaType::QString) m_intent = Intent::fromJsonText(stored.toString());
    }
    Q_EMIT changed();
}

bool CreditTopUpModel::current(quint64 generation) const {
    if (generation != m_generation || !m_notes || m_notes->isLocal() || !m_notes->sessionConfirmed()) return false;
    const auto& session = m_notes->session();
    return m_account && session && session->tenant.id == m_tenant && session->user.id == m_user;
}

std::optional<QString> CreditTopUpModel::region() const {
    return m_notes && m_notes->currentRegion ? m_notes->currentRegion() : std::nullopt;
}

bool CreditTopUpModel::catalogIsCurrent(const QDateTime& now) const {
    if (!m_catalog) return false;
    if (m_catalog->display && !m_catalog->display->isCurrent(now)) return false;
    return m_priceRegion == region();
}

void CreditTopUpModel::setBusy(bool value) {
    if (m_busy == value) return;
    m_busy = value;
    Q_EMIT changed();
}

void CreditTopUpModel::setProblem(std::optional<QString> value) {
    m_problem = std::move(value);
    Q_EMIT changed();
}

void CreditTopUpModel::save() {
    if (!m_intent || !m_preferences) return;
    m_preferences->setValue(m_key, m_intent->toJsonText());
    m_preferences->sync();
}

QCoro::Task<> CreditTopUpModel::load() {
    if (!current() || m_busy) co_return;
    QPointer<CreditTopUpModel> self(this);
    const quint64 generation = m_generation;
    setBusy(true);
    m_problem.reset();
    m_catalog.reset();
    m_unavailabilityReason.reset();
    m_unavailabilityMessage.reset();
    Q_EMIT changed();
    const auto regionBefore = region();
    const ProductService service = m_notes->service();
    QCoro::Task<BillingCreditPacks> reading = service.billingCreditPacks(m_account);
    WorkOutcome<BillingCreditPacks> packs = co_await settle(reading);
    if (!self || generation != m_generation) co_return;
    if (!current()) {
        setBusy(false);
        co_return;
    }
    if (packs.error) {
        m_problem = loadFailed;
    } else {
        std::optional<BillingCreditPacks>& catalog = packs.value;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const bool fresh = (!catalog->display || catalog->display->isCurrent(now)) && regionBefore == region();
        m_priceRegion = regionBefore;
        m_priceExpiry = catalog->display ? catalog->display->expiry() : std::nullopt;
        std::optional<QString> message;
        const bool available = catalog->available.value_or(true);
        if (!fresh) {
            m_unavailabilityReason.reset();
            message = BillingPriceDisplay::refreshMessage;
        } else if (!available) {
            m_unavailabilityReason = catalog->reason;
            message = BillingCreditPacks::unavailableMessage(catalog->message);
        } else {
            m_unavailabilityReason.reset();
        }
        m_unavailabilityMessage = message;
        if (fresh && available) m_catalog = std::move(catalog);
        m_problem = m_unavailabilityMessage;
    }
    Q_EMIT changed();
    if (m_intent && m_intent->checkoutID) {
        QCoro::Task<> checking = readStatus(*m_intent->checkoutID, generation);
        const WorkOutcome<void> status = co_await settle(checking);
        if (!self || generation != m_generation) co_return;
        if (status.error && current()) setProblem(checkFailed);
    }
    setBusy(false);
    Q_EMIT loaded();
}

QCoro::Task<> CreditTopUpModel::readStatus(QString checkoutID, quint64 generation) {
    QPointer<CreditTopUpModel> self(this);
    const ProductService service = m_notes->service();
    const BillingCreditCheckoutStatus reply = co_await service.billingCreditCheckoutStatus(checkoutID, m_account);
    if (!self || !current(generation)) co_return;
    const bool matches = m_intent && reply.id == checkoutID && reply.kind == QStringLiteral("credit_pack") && reply.credits
                         && *reply.credits == m_intent->credits;
    if (!matches) throw CloudError(receiptMismatch);
    m_status = reply;
    Q_EMIT changed();
    if (!reply.isFinal()) co_return;
    m_checkoutURL.reset();
    if (m_account) {
        QPointer<NotesModel> notes = m_notes;
        co_await notes->reloadBilling(*m_account);
    }
}

QCoro::Task<> CreditTopUpModel::begin(qint64 credits, std::optional<QString> packID) {
    if (!current() || m_busy || !m_catalog) co_return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!catalogIsCurrent(now) || (m_catalog->display && !m_catalog->display->allowsPurchase(now))) {
        m_catalog.reset();
        setProblem(BillingPriceDisplay::refreshMessage);
        co_return;
    }
    const bool accepted = packID
                              ? acceptsPack(*m_catalog, credits, *packID)
                              : m_catalog->custom && m_catalog->custom->stepCredits >= 1 && m_catalog->custom->accepts(credits);
    if (!accepted) {
        setProblem(chooseAvailable);
        co_return;
    }
    if (m_intent && (m_intent->credits != credits || m_intent->packID != packID)) {
        setProblem(checkCurrent);
        co_return;
    }
    if (m_status && m_status->isFinal()) co_return;
    QPointer<CreditTopUpModel> self(this);
    const quint64 generation = m_generation;
    setBusy(true);
    m_problem.reset();
    if (!m_intent) {
        m_intent = Intent{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), credits, packID, std::nullopt};
        save();
    }
    Q_EMIT changed();
    const Intent intent = *m_intent;
    const ProductService service = m_notes->service();
    QCoro::Task<BillingCreditCheckout> opening = service.billingCreditCheckout(
        intent.packID, intent.packID ? std::nullopt : std::optional<qint64>(intent.credits), intent.operationID, m_account);
    const WorkOutcome<BillingCreditCheckout> opened = co_await settle(opening);
    if (!self || generation != m_generation) co_return;
    if (opened.error) {
        failCheckout(opened.error, generation);
        co_return;
    }
    if (!current()) {
        setBusy(false);
        co_return;
    }
    const BillingCreditCheckout& checkout = *opened.value;
    m_intent->checkoutID = checkout.id;
    save();
    m_checkoutURL = checkout.url ? std::optional<QUrl>(QUrl(*checkout.url)) : std::nullopt;
    Q_EMIT changed();
    QCoro::Task<> checking = readStatus(checkout.id, generation);
    const WorkOutcome<void> status = co_await settle(checking);
    if (!self || generation != m_generation) co_return;
    if (status.error) {
        failCheckout(status.error, generation);
        co_return;
    }
    if (current() && (!m_status || !m_status->isFinal()) && m_checkoutURL) {
        if (!m_openBrowser(*m_checkoutURL)) m_problem = browserRefused;
    }
    setBusy(false);
    Q_EMIT changed();
}

void CreditTopUpModel::failCheckout(std::exception_ptr error, quint64 generation) {
    if (current(generation)) {
        try {
            std::rethrow_exception(error);
        } catch (const CloudError& cloud) {
            if (cloud.code() == QStringLiteral("credit_packs_unavailable")) {
                m_unavailabilityReason = cloud.reason();
                std::optional<QString> base;
                if (cloud.reason() == QStringLiteral("unavailable_in_country")) base = comingSoon;
                if (auto bounded = BillingPriceDisplay::boundedText(cloud.serviceMessage())) base = bounded;
                m_unavailabilityMessage = BillingCreditPacks::unavailableMessage(base);
                m_catalog.reset();
                m_problem = m_unavailabilityMessage;
            } else {
                m_problem = cloud.code() == QStringLiteral("checkout_reconciliation_required") ? reconcile : openFailed;
            }
        } catch (...) {
            m_problem = openFailed;
        }
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> CreditTopUpModel::refresh() {
    if (!current() || m_busy || !m_intent || !m_intent->checkoutID) co_return;
    QPointer<CreditTopUpModel> self(this);
    const quint64 generation = m_generation;
    setBusy(true);
    setProblem(m_unavailabilityMessage);
    QCoro::Task<> checking = readStatus(*m_intent->checkoutID, generation);
    const WorkOutcome<void> status = co_await settle(checking);
    if (!self || generation != m_generation) co_return;
    if (status.error && current()) m_problem = checkFailed;
    setBusy(false);
    Q_EMIT changed();
}

void CreditTopUpModel::newPurchase() {
    if (!current() || m_busy || !m_status || !m_status->isFinal()) return;
    m_intent.reset();
    m_status.reset();
    m_checkoutURL.reset();
    m_problem = m_unavailabilityMessage;
    if (m_preferences) {
        m_preferences->remove(m_key);
        m_preferences->sync();
    }
    Q_EMIT changed();
}

void CreditTopUpModel::startLoad() { load(); }

void CreditTopUpModel::startCheckout(double credits, const QString& packID) {
    begin(qint64(credits), packID.isEmpty() ? std::nullopt : std::optional<QString>(packID));
}

void CreditTopUpModel::startRefresh() { refresh(); }

} // namespace vellora
