#pragma once

#include "VelloraCloudIntegration/BillingCheckout.h"
#include "VelloraCloudIntegration/BillingCreditPacks.h"
#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"
#include "VelloraProduct/Presenters/Account/FreshnessTriggers.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vellora {

// A credit pack of the sheet, with its price and whether it is chosen.
struct CreditPackRow {
    Q_GADGET
    QML_VALUE_TYPE(creditPackRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString price MEMBER price)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(QString heardPrice READ heardPrice)

public:
    QString id{};
    QString title{};
    QString price{};
    bool selected = false;

    // The price as a screen reader says it.
    QString heardPrice() const;

    bool operator==(const CreditPackRow&) const = default;
};

// A line of the balance the purchase would leave.
struct CreditBalanceRow {
    Q_GADGET
    QML_VALUE_TYPE(creditBalanceRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString label{};
    QString value{};

    bool operator==(const CreditBalanceRow&) const = default;
};

// The credit sheet's rules as plain functions of its inputs: what the custom
// field keeps, which amount the checkout would buy, the step and rounding of
// the custom amount, and every text the sheet shows. Nothing is cached.
namespace credittopup {

inline const QString customSelection = QStringLiteral("custom");

// The characters of numeric type, then only the first seven.
QString filteredAmountText(const QString& text);
// ASCII digits with at most one leading sign; none for anything else or an overflow.
std::optional<qint64> parsedCredits(const QString& text);
// What the checkout button buys; none without a usable amount.
std::optional<qint64> amount(const BillingCreditPacks* catalog, const QString& selected, const QString& customText);
// The custom text after one step up (+1) or down (−1); none when the step does nothing.
std::optional<QString> steppedText(const BillingCreditPacks* catalog, bool hasPurchase, const QString& customText, int direction);
// The custom text rounded onto the step grid when the field loses focus; none to keep it.
std::optional<QString> roundedText(const BillingCreditPacks* catalog, const QString& customText);

QString packPrice(const BillingCreditPacks& catalog, const BillingCreditPacks::Pack& pack, const QDateTime& now);
QString customPrice(const BillingCreditPacks& catalog, const QString& customText, const QDateTime& now);
// A shown price as a screen reader says it: the dash of an amount with no
// price is said in words.
QString heardPrice(const QString& shownPrice);
QString instructionText(const BillingCreditPacks::Custom& custom);
QString offerCaption(const BillingCreditPacks& catalog);
QString amountHint(const BillingCreditPacks::Custom& custom);

struct BalanceLine {
    QString label;
    QString value;
    bool operator==(const BalanceLine&) const = default;
};
std::vector<BalanceLine> balanceLines(std::optional<qint64> available, const std::optional<BillingCreditCheckoutStatus>& status,
                                      std::optional<qint64> amount);
// The status line; none while there is neither a status nor a checkout.
std::optional<QString> statusLine(const std::optional<BillingCreditCheckoutStatus>& status, bool hasCheckout);

} // namespace credittopup

// The credit sheet's view state over its purchase model: the selection, the
// custom text, the moment the content was last drawn at, and what that
// draws. Main thread.
class CreditTopUpSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::CreditTopUpModel* purchase READ purchase WRITE setPurchase NOTIFY changed)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(QString customText READ customText WRITE setCustomText NOTIFY changed)
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY changed)
    Q_PROPERTY(bool showsCatalog READ showsCatalog NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(QList<vellora::CreditPackRow> packRows READ packRows NOTIFY changed)
    Q_PROPERTY(bool hasCustom READ hasCustom NOTIFY changed)
    Q_PROPERTY(QString customPrice READ customPrice NOTIFY changed)
    Q_PROPERTY(QString heardCustomPrice READ heardCustomPrice NOTIFY changed)
    Q_PROPERTY(QString customCaption READ customCaption NOTIFY changed)
    Q_PROPERTY(bool captionIsInstruction READ captionIsInstruction NOTIFY changed)
    Q_PROPERTY(QString amountHint READ amountHint NOTIFY changed)
    Q_PROPERTY(QString priceCaption READ priceCaption NOTIFY changed)
    Q_PROPERTY(QList<vellora::CreditBalanceRow> balanceRows READ balanceRows NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool showsRefreshPrices READ showsRefreshPrices NOTIFY changed)
    Q_PROPERTY(bool showsNewPurchase READ showsNewPurchase NOTIFY changed)
    Q_PROPERTY(QString checkoutTitle READ checkoutTitle NOTIFY changed)
    Q_PROPERTY(bool canCheckout READ canCheckout NOTIFY changed)

public:
    explicit CreditTopUpSheetState(QObject* parent = nullptr);

    CreditTopUpModel* purchase() const { return m_purchase.data(); }
    void setPurchase(CreditTopUpModel* purchase);
    const QString& selected() const noexcept { return m_selected; }
    void setSelected(const QString& value);
    const QString& customText() const noexcept { return m_customText; }
    // Whatever the source: filtered, and the custom amount selected.
    void setCustomText(const QString& value);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& value);

    bool showsCatalog() const;
    bool showsProgress() const;
    QList<CreditPackRow> packRows() const;
    bool hasCustom() const;
    QString customPrice() const;
    QString heardCustomPrice() const { return credittopup::heardPrice(customPrice()); }
    QString customCaption() const;
    bool captionIsInstruction() const;
    QString amountHint() const;
    QString priceCaption() const;
    QList<CreditBalanceRow> balanceRows() const;
    QString statusText() const;
    bool showsRefreshPrices() const;
    bool showsNewPurchase() const;
    QString checkoutTitle() const;
    bool canCheckout() const;
    std::optional<qint64> amount() const;

    // Redraws against the current time (the sheet's one-second timeline).
    Q_INVOKABLE void tick();
    Q_INVOKABLE void step(int direction);
    Q_INVOKABLE void roundCustom();
    Q_INVOKABLE void checkout();
    // After the appear load: the pending purchase as it was started, else
    // the first pack when there is no custom offer.
    Q_INVOKABLE void adoptLoaded();

Q_SIGNALS:
    void changed();

private:
    // The model's catalogue while it may be shown at `now`, else none.
    const BillingCreditPacks* shownCatalog() const;
    std::optional<qint64> available() const;

    QPointer<CreditTopUpModel> m_purchase;
    QString m_selected = credittopup::customSelection;
    QString m_customText = QStringLiteral("5000");
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    // Reloads when the catalogue's prices expire.
    ExpiryWatch m_expiryWatch{[this] {
        if (m_purchase) m_purchase->startLoad();
    }};
};

} // namespace vellora
