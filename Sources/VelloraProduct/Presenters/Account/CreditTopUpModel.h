#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingCheckout.h"
#include "VelloraCloudIntegration/BillingCreditPacks.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("VelloraProduct/Models/Notes/NotesModel.h")

namespace vellora {

class NotesModel;
class UserDefaults;

// The one-time purchase of credits for the signed-in account: the catalogue,
// the chosen amount, the hosted checkout and its status. The purchase in
// progress is kept in the account's user defaults so that every retry, also
// after a restart, sends the same idempotency key. Owns no timer and starts
// no work by itself; every operation reports only through its properties.
// Main thread.
class CreditTopUpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once by the sheet; a model without notes does nothing.
    Q_PROPERTY(vellora::NotesModel* notes READ notesModel WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problemText NOTIFY changed)
    Q_PROPERTY(QString unavailabilityReason READ unavailabilityReasonText NOTIFY changed)
    Q_PROPERTY(bool hasPurchase READ hasPurchase NOTIFY changed)
    Q_PROPERTY(bool hasCheckout READ hasCheckout NOTIFY changed)
    Q_PROPERTY(QDateTime priceExpiry READ priceExpiryValue NOTIFY changed)

public:
    struct Intent {
        QString operationID;
        qint64 credits = 0;
        std::optional<QString> packID;
        std::optional<QString> checkoutID;

        // Compact JSON text; readers match by key name.
        QString toJsonText() const;
        // None unless "operationID" is UUID text and "credits" at least 1.
        static std::optional<Intent> fromJsonText(const QString& text);
        bool operator==(const Intent&) const = default;
    };

    using OpenBrowser = std::function<bool(const QUrl&)>;

    explicit CreditTopUpModel(QObject* parent = nullptr);
    // `preferences` replaces the notes model's store; `openBrowser` the
    // notes model's browser.
    CreditTopUpModel(NotesModel* notes, std::shared_ptr<UserDefaults> preferences = {}, OpenBrowser openBrowser = {},
                     QObject* parent = nullptr);
    ~CreditTopUpModel() override;

    NotesModel* notesModel() const;
    // Only the first call counts. The model follows the notes model's
    // account from then on: another account (or none) drops what the
    // former one had loaded and reads its own stored intent, and work
    // started for the former one ends without touching the model.
    void setNotes(NotesModel* notes);

    const std::optional<BillingCreditPacks>& catalog() const noexcept { return m_purchase.catalog; }
    const std::optional<Intent>& intent() const noexcept { return m_purchase.intent; }
    const std::optional<BillingCreditCheckoutStatus>& status() const noexcept { return m_purchase.status; }
    bool busy() const noexcept { return m_purchase.busy; }
    const std::optional<QString>& problem() const noexcept { return m_purchase.problem; }
    QString problemText() const { return m_purchase.problem.value_or(QString()); }
    const std::optional<QDateTime>& priceExpiry() const noexcept { return m_purchase.priceExpiry; }
    QDateTime priceExpiryValue() const { return m_purchase.priceExpiry.value_or(QDateTime()); }
    const std::optional<QString>& unavailabilityReason() const noexcept { return m_purchase.unavailabilityReason; }
    QString unavailabilityReasonText() const { return m_purchase.unavailabilityReason.value_or(QString()); }
    bool hasPurchase() const noexcept { return m_purchase.intent.has_value(); }
    bool hasCheckout() const noexcept { return m_purchase.intent && m_purchase.intent->checkoutID; }
    const QString& key() const noexcept { return m_key; }

    // The catalogue may be shown at `now`: its display is absent or current
    // and the prices were asked for the region the locale has now.
    bool catalogIsCurrent(const QDateTime& now) const;
    bool catalogIsCurrent() const { return catalogIsCurrent(QDateTime::currentDateTimeUtc()); }

    QCoro::Task<> load();
    QCoro::Task<> begin(qint64 credits, std::optional<QString> packID);
    QCoro::Task<> refresh();
    Q_INVOKABLE void newPurchase();

    // The sheet's controls: each starts its task, which runs to its end.
    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void startCheckout(double credits, const QString& packID);
    Q_INVOKABLE void startRefresh();

Q_SIGNALS:
    void changed();
    // A load (from any trigger) finished.
    void loaded();

private:
    // Reads the notes model's account; see setNotes.
    void followAccount();
    // The account is confirmed and the one the work of `generation` began for.
    bool current(quint64 generation) const;
    bool current() const { return current(m_generation); }
    std::optional<QString> region() const;
    QCoro::Task<> readStatus(QString checkoutID, quint64 generation);
    void save();
    void setBusy(bool value);
    void setProblem(std::optional<QString> value);
    void failCheckout(std::exception_ptr error, quint64 generation);

    QPointer<NotesModel> m_notes;
    std::shared_ptr<UserDefaults> m_preferences;
    OpenBrowser m_openBrowser;
    std::optional<AccountSession> m_account;
    QString m_tenant;
    QString m_user;
    QString m_key;
    // Counts the account changes; work compares it with the one it began in.
    quint64 m_generation = 0;

    // What the sheet shows for one account: replaced whole when the account
    // changes, so nothing of the former one is left behind.
    struct AccountPurchase {
        std::optional<BillingCreditPacks> catalog;
        std::optional<Intent> intent;
        std::optional<BillingCreditCheckoutStatus> status;
        bool busy = false;
        std::optional<QString> problem;
        std::optional<QDateTime> priceExpiry;
        std::optional<QString> unavailabilityReason;
        std::optional<QUrl> checkoutURL;
        std::optional<QString> unavailabilityMessage;
        std::optional<QString> priceRegion;
    };
    AccountPurchase m_purchase;
};

} // namespace vellora
