// Billing state, the payment pages and the follow-up after them.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "VelloraSupport/CloudError.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>

namespace vellora {

namespace {

// One constant, because returnedFromBilling compares m_message with it and clears only this
// sentence.
const QString completeInBrowser = QStringLiteral("Complete billing in your browser. Your plan updates here when you come back.");

} // namespace

// Reads billing quietly: no busy flag, and a failure gives nullopt without a message. Nullopt
// therefore means "not known", not "no plan", and leaves the billing state as it was.
QCoro::Task<std::optional<BillingStatus>> NotesModel::reloadBilling() {
    if (!signedIn()) co_return std::nullopt;
    const QUuid generation = m_account.generation();
    const auto region = currentRegion();
    QPointer<NotesModel> self(this);
    std::optional<BillingStatus> status;
    try {
        status = co_await m_service.billingStatus();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // The wait may outlast the model, the account or the region. `self` is tested first because
    // the other tests read members; an answer for a former account or region is dropped.
    if (!self || m_account.generation() != generation || !session() || currentRegion() != region) co_return std::nullopt;
    m_account.setBillingRegion(region);
    setBilling(status);
    co_return status;
}

// Takes the session by value so that it lives in the coroutine frame across the wait. The answer
// is kept only while the same tenant and user are shown.
QCoro::Task<std::optional<BillingStatus>> NotesModel::reloadBilling(AccountSession account) {
    const auto sameAsShown = [this, &account] {
        return session() && session()->tenant.id == account.tenant.id && session()->user.id == account.user.id;
    };
    if (!cloudReady() || !sameAsShown()) co_return std::nullopt;
    const QUuid generation = m_account.generation();
    const auto region = currentRegion();
    QPointer<NotesModel> self(this);
    std::optional<BillingStatus> status;
    try {
        status = co_await m_service.billingStatus(account);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (!self || m_account.generation() != generation || currentRegion() != region || isLocal() || !sameAsShown())
        co_return std::nullopt;
    m_account.setBillingRegion(region);
    setBilling(status);
    co_return status;
}

// Holds the busy flag across the request, so each exit after the wait, other than a destroyed
// model, must release it. The old billing is cleared first and stays cleared if the read fails.
QCoro::Task<> NotesModel::refreshBilling() {
    if (m_accountBusy || !session()) co_return;
    const AccountSession account = *session();
    const QUuid generation = m_account.generation();
    const auto region = currentRegion();
    setAccountBusy(true);
    setBilling(std::nullopt);
    QPointer<NotesModel> self(this);
    std::optional<BillingStatus> status;
    try {
        status = co_await m_service.billingStatus(account);
    } catch (const std::exception& error) {
        if (!self) co_return;
        // A former account's failure is not told to the present one, yet the flag is still
        // released.
        if (m_account.generation() == generation) setBillingMessage(safeMessage(error));
        setAccountBusy(false);
        co_return;
    }
    if (!self) co_return;
    if (m_account.generation() != generation || !session() || session()->tenant.id != account.tenant.id
        || session()->user.id != account.user.id) {
        setAccountBusy(false);
        co_return;
    }
    if (currentRegion() != region) {
        setBillingMessage(BillingPriceDisplay::refreshMessage);
        setAccountBusy(false);
        co_return;
    }
    // The region is stored along with the status because billingPriceRegionMatches judges the
    // offer's price by it.
    m_account.setBillingRegion(region);
    setBilling(status);
    setMessage(QString());
    setAccountBusy(false);
}

QCoro::Task<> NotesModel::openBilling(bool upgrade) {
    if (m_accountBusy || !session()) co_return;
    if (accountUnconfirmed()) {
        setMessage(unconfirmedAccountMessage);
        co_return;
    }
    // Only an upgrade with a displayed offer is checked here; other requests go straight to the
    // service for their destination.
    if (upgrade && billing() && billing()->offer && billing()->offer->display) {
        // One instant serves all the checks, so they cannot disagree about an offer that expires
        // between them.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const BillingStatus::Offer& offer = *billing()->offer;
        const BillingPriceDisplay& display = *offer.display;
        if (!(billingPriceRegionMatches() && display.allowsPurchase(now) && offer.presentedAmount(now))) {
            // An outdated display, or one marked available that still failed a check such as the
            // region, asks for a refresh. A current display marked unavailable shows its note, or
            // the fixed sentence when boundedText gives none.
            if (!display.isCurrent(now) || display.available)
                setBillingMessage(BillingPriceDisplay::refreshMessage);
            else
                setBillingMessage(BillingPriceDisplay::boundedText(display.note)
                                      .value_or(QStringLiteral("Vellora Pro is coming soon in your country.")));
            co_return;
        }
    }
    setAccountBusy(true);
    QPointer<NotesModel> self(this);
    try {
        const QString destination = co_await m_service.billingDestination(upgrade);
        if (!self) co_return;
        if (m_billingFollowUp.open && m_billingFollowUp.open(QUrl(destination))) {
            setBillingMessage(completeInBrowser);
            // Set only once the browser has opened. The generation ties the follow-up to this
            // account, and `upgrade` decides whether it polls.
            m_billingInBrowser = BillingInBrowser{m_account.generation(), upgrade};
            watchActivation();
        } else {
            setBillingMessage(safeMessage(CloudError(QStringLiteral("Could not open your browser. Try again."), 0)));
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        setBillingMessage(safeMessage(error));
    }
    setAccountBusy(false);
}

void NotesModel::setBillingMessage(const QString& sentence) {
    if (sentence.isEmpty() || accountUnconfirmed()) return setMessage(sentence);
    // Reloading the notes would not tell whether the plan changed.
    publish(Notice{{}, sentence, Notice::Kind::failure, here(), {NoticeAction::checkBilling}});
}

// Connects once; later payment pages reuse the connection. Without a QGuiApplication there is no
// follow-up on return.
void NotesModel::watchActivation() {
    if (m_appActivation) return;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    m_appActivation = connect(application, &QGuiApplication::applicationStateChanged, this,
                              [self = QPointer<NotesModel>(this)](Qt::ApplicationState state) {
                                  if (state != Qt::ApplicationActive || !self) return;
                                  // The model is passed as a parameter, not captured: a
                                  // coroutine's parameters are kept in its frame, while a lambda's
                                  // captures end with the temporary closure.
                                  [](QPointer<NotesModel> model) -> QCoro::Task<> {
                                      if (model) co_await model->returnedFromBilling();
                                  }(self);
                              });
}

QCoro::Task<> NotesModel::returnedFromBilling() {
    if (!m_billingInBrowser) co_return;
    const BillingInBrowser pending = *m_billingInBrowser;
    if (pending.account != m_account.generation()) {
        m_billingInBrowser.reset();
        co_return;
    }
    const QUuid run = QUuid::createUuid();
    // Each return to the application starts a new run, and an older one stops at its next check,
    // so two never keep polling together.
    m_billingFollowUpRun = run;
    // An upgrade reads once and again after each delay: two delays give at most three reads.
    // Anything else reads once.
    std::vector<double> delays = pending.upgrade ? m_billingFollowUp.delays : std::vector<double>{};
    QPointer<NotesModel> self(this);
    const auto superseded = [&] { return !self || m_account.generation() != pending.account || m_billingFollowUpRun != run; };
    for (std::size_t next = 0;; ++next) {
        const auto status = co_await reloadBilling();
        if (superseded()) co_return;
        // Any successful read settles a visit that was not an upgrade; an upgrade waits until the
        // plan is no longer "free".
        if (status && (!pending.upgrade || status->plan != QLatin1String("free"))) {
            m_billingInBrowser.reset();
            if (m_message == completeInBrowser) setMessage(QString());
            co_return;
        }
        // The pending visit is kept when the delays run out, so the next activation tries again.
        if (next >= delays.size()) co_return;
        co_await m_billingFollowUp.pause(delays[next]);
        if (superseded()) co_return;
    }
}

bool NotesModel::billingPriceRegionMatches() const {
    // Without a displayed offer there is no price to mismatch.
    if (!billing() || !billing()->offer || !billing()->offer->display) return true;
    return m_account.billingRegion() == currentRegion();
}

} // namespace vellora
