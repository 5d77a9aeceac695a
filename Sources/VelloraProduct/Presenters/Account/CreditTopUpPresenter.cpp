/*
 * Turns the purchase model's catalogue, intent and status into what the credit sheet shows, and
 * the sheet's input into one amount to buy. Free functions hold the rules; the sheet state feeds
 * them its selection, custom text and drawing time, and works out its answers anew when asked. It
 * reads the catalogue through shownCatalog, so an outdated one hides packs, prices and balance and
 * blocks the checkout together. Changes of the model or of the account's billing go out as one
 * signal, on which bindings read again. The freshness triggers and the price expiry start loads;
 * adoptLoaded then settles the selection.
 */
#include "VelloraProduct/Presenters/Account/CreditTopUpPresenter.h"

#include "VelloraProduct/Presenters/Account/CreditTopUpModel.h"
#include "VelloraProduct/Presenters/Account/FreshnessTriggers.h"

#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/qml/Design/VLPrice.h"

#include <cmath>
#include <limits>

namespace vellora {

namespace credittopup {

namespace {

const QString noPrice = QStringLiteral("\u2013");

// A step below 1 is refused before the offer's own rule is asked, so such an offer sells no custom
// amount.
bool customAccepts(const BillingCreditPacks::Custom& custom, qint64 value) {
    return custom.stepCredits >= 1 && custom.accepts(value);
}

// The pointer leads into the catalogue and is valid no longer than it. With a duplicate ID the
// first pack wins.
const BillingCreditPacks::Pack* packOf(const BillingCreditPacks* catalog, const QString& selected) {
    if (!catalog) return nullptr;
    for (const auto& pack : catalog->packs)
        if (pack.id == selected) return &pack;
    return nullptr;
}

} // namespace

// Walks code points, not UTF-16 units, so a digit outside the basic plane is kept whole and counts
// once. Signs and separators fall away: "-12,500" becomes "12500", and "123456789" stops at
// "1234567". Digits of other scripts stay in the text, but parsedCredits refuses them, so they
// give no amount.
QString filteredAmountText(const QString& text) {
    QString kept;
    int count = 0;
    for (const char32_t point : text.toUcs4()) {
        if (count == 7) break;
        if (!QChar::isNumber(point)) continue;
        kept += QString::fromUcs4(&point, 1);
        ++count;
    }
    return kept;
}

std::optional<qint64> parsedCredits(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // Both an empty text and a lone sign end here.
    if (i == text.size()) return std::nullopt;
    // Accumulated as a negative number so that the most negative value fits.
    qint64 value = 0;
    // "12" runs through 0, -1 and -12 and is negated at the end; "-12" is returned as it stands.
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9') return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value) || __builtin_sub_overflow(value, qint64(u - u'0'), &value))
            return std::nullopt;
    }
    if (negative) return value;
    // The most negative value has no positive counterpart, so 9223372036854775808 is refused
    // without a minus sign and accepted with one.
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -value;
}

// A pack sells its own credits whatever the custom field holds. The custom text counts only when
// it parses and the offer accepts the number. A null catalogue gives none either way.
std::optional<qint64> amount(const BillingCreditPacks* catalog, const QString& selected, const QString& customText) {
    if (selected != customSelection) {
        const auto* pack = packOf(catalog, selected);
        return pack ? std::optional<qint64>(pack->credits) : std::nullopt;
    }
    if (customText.isEmpty()) return std::nullopt;
    const auto value = parsedCredits(customText);
    if (!value || !catalog || !catalog->custom || !customAccepts(*catalog->custom, *value)) return std::nullopt;
    return value;
}

// Text that does not parse starts from the smallest amount. With 1000 to 10000 in steps of 500, an
// empty text goes up to 1500, 1200 goes to 1700 without being moved onto the grid, and 9800 stops
// at 10000.
std::optional<QString> steppedText(const BillingCreditPacks* catalog, bool hasPurchase, const QString& customText,
                                   int direction) {
    if (!catalog || !catalog->custom || hasPurchase) return std::nullopt;
    const auto& custom = *catalog->custom;
    const qint64 start = parsedCredits(customText).value_or(custom.minCredits);
    qint64 sum = 0;
    // A sum past the 64-bit range is pinned to the end it was heading for, so the clamp below
    // lands on the matching limit.
    if (__builtin_add_overflow(start, qint64(direction) * custom.stepCredits, &sum))
        sum = direction > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return QString::number(std::clamp(sum, custom.minCredits, custom.maxCredits));
}

std::optional<QString> roundedText(const BillingCreditPacks* catalog, const QString& customText) {
    if (!catalog || !catalog->custom || customText.isEmpty()) return std::nullopt;
    const auto& custom = *catalog->custom;
    const auto value = parsedCredits(customText);
    // Text outside the limits is left as typed instead of being pulled to one of them. The step
    // test also keeps zero out of the division below.
    if (!value || *value < custom.minCredits || *value > custom.maxCredits || custom.stepCredits < 1) return std::nullopt;
    // The grid counts from the smallest amount, not from zero, and halves round up: from 1000 in
    // steps of 500, 1740 is 1.48 steps and becomes 1500, while 1750 is 1.5 steps and becomes 2000.
    const auto k = qint64(std::round(double(*value - custom.minCredits) / double(custom.stepCredits)));
    // The largest amount may lie off the grid: from 1000 in steps of 400 up to 2100, 2050 rounds
    // to three steps, 2200, and is cut to 2100.
    return QString::number(std::min(custom.minCredits + k * custom.stepCredits, custom.maxCredits));
}

QString packPrice(const BillingCreditPacks& catalog, const BillingCreditPacks::Pack& pack, const QDateTime& now) {
    const auto cents = catalog.presentedAmount(pack, now);
    return cents ? VLPrice::text(*cents, pack.currency) : noPrice;
}

QString customPrice(const BillingCreditPacks& catalog, const QString& customText, const QDateTime& now) {
    const auto value = parsedCredits(customText);
    if (!value || !catalog.custom) return noPrice;
    const auto cents = catalog.presentedCustomAmount(*value, now);
    return cents ? VLPrice::text(*cents, catalog.custom->currency) : noPrice;
}

// A missing price is recognised by the dash itself, so noPrice has to stay a text that no real
// price can equal.
QString heardPrice(const QString& shownPrice) { return shownPrice == noPrice ? QStringLiteral("No price") : shownPrice; }

QString instructionText(const BillingCreditPacks::Custom& custom) {
    return QStringLiteral("Enter ") + VLPrice::count(custom.minCredits) + QStringLiteral(" to ")
           + VLPrice::count(custom.maxCredits) + QStringLiteral(" credits, in steps of ") + QString::number(custom.stepCredits)
           + QStringLiteral(".");
}

// The caller has to make sure that there is a custom offer, as customCaption does through
// hasCustom.
QString offerCaption(const BillingCreditPacks& catalog) {
    const auto& custom = *catalog.custom;
    QString text = QStringLiteral("Custom amount: ") + VLPrice::count(custom.minCredits) + QStringLiteral(" to ")
                   + VLPrice::count(custom.maxCredits) + QStringLiteral(" credits per purchase, in steps of ")
                   + QString::number(custom.stepCredits);
    // An inclusive display ends the caption without the per-credit figure, which is the offer's
    // own amount and has not gone through presentedCustomAmount.
    if (catalog.display && catalog.display->mode == QStringLiteral("inclusive")) return text + QStringLiteral(".");
    return text + QStringLiteral(", at ") + VLPrice::text(custom.amountCentsPerCredit, custom.currency)
           + QStringLiteral(" per credit.");
}

QString amountHint(const BillingCreditPacks::Custom& custom) {
    return QString::number(custom.minCredits) + QStringLiteral(" to ") + QString::number(custom.maxCredits)
           + QStringLiteral(", in steps of ") + QString::number(custom.stepCredits);
}

// A fulfilled or expired checkout replaces the forecast with the outcome of the payment, so the
// result has two lines in each case.
std::vector<BalanceLine> balanceLines(std::optional<qint64> available, const std::optional<BillingCreditCheckoutStatus>& status,
                                      std::optional<qint64> amount) {
    std::vector<BalanceLine> lines{
        {QStringLiteral("Available now"), available ? VLPrice::count(*available) : QStringLiteral("Not available")}};
    if (status && status->status == QStringLiteral("fulfilled")) {
        lines.push_back({QStringLiteral("Payment"), QStringLiteral("Completed")});
    } else if (status && status->status == QStringLiteral("expired")) {
        lines.push_back({QStringLiteral("Payment"), QStringLiteral("Expired")});
    } else {
        // The forecast needs both numbers and a sum that fits: 1200 available and 5000 chosen give
        // 6200, while a missing number shows the dash.
        qint64 sum = 0;
        const bool fits = available && amount && !__builtin_add_overflow(*available, *amount, &sum);
        lines.push_back({QStringLiteral("Available after purchase"), fits ? VLPrice::count(sum) : noPrice});
    }
    return lines;
}

// A checkout whose status has not been read yet counts as unconfirmed, and so does a status other
// than the two named here.
std::optional<QString> statusLine(const std::optional<BillingCreditCheckoutStatus>& status, bool hasCheckout) {
    if (!status && !hasCheckout) return std::nullopt;
    if (status && status->status == QStringLiteral("fulfilled")) return QStringLiteral("Payment completed.");
    if (status && status->status == QStringLiteral("expired"))
        return QStringLiteral("This checkout expired. You can start a new purchase.");
    return QStringLiteral("Payment is not confirmed yet.");
}

} // namespace credittopup

using namespace credittopup;

// The qualification is needed: inside the class the plain name finds this member, not the free
// function.
QString CreditPackRow::heardPrice() const { return credittopup::heardPrice(price); }

CreditTopUpSheetState::CreditTopUpSheetState(QObject* parent) : QObject(parent) {
    new FreshnessTriggers(
        [this] {
            if (m_purchase) m_purchase->startLoad();
        },
        this);
}

void CreditTopUpSheetState::setPurchase(CreditTopUpModel* purchase) {
    if (m_purchase == purchase) return;
    if (m_purchase) disconnect(m_purchase, nullptr, this, nullptr);
    m_purchase = purchase;
    if (purchase) {
        connect(purchase, &CreditTopUpModel::changed, this, [this] {
            // This runs at each change of the model, but watch ignores an expiry it already has,
            // so a wait under way is not restarted.
            if (m_purchase) m_expiryWatch.watch(m_purchase->priceExpiry());
            Q_EMIT changed();
        });
        if (purchase->notesModel())
            connect(&purchase->notesModel()->account(), &AccountState::billingChanged, this, &CreditTopUpSheetState::changed);
    }
    Q_EMIT changed();
}

void CreditTopUpSheetState::setSelected(const QString& value) {
    if (m_selected == value) return;
    m_selected = value;
    Q_EMIT changed();
}

// Signals even when the filtered text equals the old one: a letter typed after "500" leaves the
// stored text as it was, and the signal lets the field return to it.
void CreditTopUpSheetState::setCustomText(const QString& value) {
    m_customText = filteredAmountText(value);
    m_selected = customSelection;
    Q_EMIT changed();
}

void CreditTopUpSheetState::setNow(const QDateTime& value) {
    m_now = value;
    Q_EMIT changed();
}

void CreditTopUpSheetState::tick() { setNow(QDateTime::currentDateTimeUtc()); }

// Judges by the drawing time, not the clock, so the getters read in one redraw agree. The pointer
// leads into the model and must not be kept across a change of it. The dereference relies on
// catalogIsCurrent refusing when no catalogue is loaded.
const BillingCreditPacks* CreditTopUpSheetState::shownCatalog() const {
    if (!m_purchase || !m_purchase->catalogIsCurrent(m_now)) return nullptr;
    return &*m_purchase->catalog();
}

std::optional<qint64> CreditTopUpSheetState::available() const {
    if (!m_purchase || !m_purchase->notesModel() || !m_purchase->notesModel()->billing()) return std::nullopt;
    return m_purchase->notesModel()->billing()->credits.balance;
}

std::optional<qint64> CreditTopUpSheetState::amount() const {
    return credittopup::amount(shownCatalog(), m_selected, m_customText);
}

bool CreditTopUpSheetState::showsCatalog() const { return shownCatalog() != nullptr; }

// A reload behind a catalogue that may still be shown does not count as progress, so the packs
// stay in view.
bool CreditTopUpSheetState::showsProgress() const { return !shownCatalog() && m_purchase && m_purchase->busy(); }

QList<CreditPackRow> CreditTopUpSheetState::packRows() const {
    QList<CreditPackRow> rows;
    const auto* catalog = shownCatalog();
    if (!catalog) return rows;
    for (const auto& pack : catalog->packs)
        rows.append({pack.id, QString(VLPrice::count(pack.credits) + QStringLiteral(" credits")),
                     packPrice(*catalog, pack, m_now), pack.id == m_selected});
    return rows;
}

bool CreditTopUpSheetState::hasCustom() const {
    const auto* catalog = shownCatalog();
    return catalog && catalog->custom;
}

QString CreditTopUpSheetState::customPrice() const {
    return hasCustom() ? credittopup::customPrice(*shownCatalog(), m_customText, m_now) : QString();
}

// The instruction replaces the offer's caption while the custom amount is chosen but its text
// gives nothing to buy.
bool CreditTopUpSheetState::captionIsInstruction() const { return hasCustom() && m_selected == customSelection && !amount(); }

QString CreditTopUpSheetState::customCaption() const {
    if (!hasCustom()) return {};
    return captionIsInstruction() ? instructionText(*shownCatalog()->custom) : offerCaption(*shownCatalog());
}

QString CreditTopUpSheetState::amountHint() const {
    return hasCustom() ? credittopup::amountHint(*shownCatalog()->custom) : QString();
}

QString CreditTopUpSheetState::priceCaption() const {
    const auto* catalog = shownCatalog();
    if (!catalog || !catalog->display) return {};
    return BillingPriceDisplay::boundedText(catalog->display->caption).value_or(QString());
}

QList<CreditBalanceRow> CreditTopUpSheetState::balanceRows() const {
    QList<CreditBalanceRow> rows;
    if (!shownCatalog()) return rows;
    for (const auto& line : balanceLines(available(), m_purchase->status(), amount())) rows.append({line.label, line.value});
    return rows;
}

QString CreditTopUpSheetState::statusText() const {
    if (!m_purchase) return {};
    return statusLine(m_purchase->status(), m_purchase->hasCheckout()).value_or(QString());
}

bool CreditTopUpSheetState::showsRefreshPrices() const {
    return m_purchase && !m_purchase->busy() && !shownCatalog() && !m_purchase->unavailabilityReason();
}

bool CreditTopUpSheetState::showsNewPurchase() const {
    return m_purchase && m_purchase->status() && m_purchase->status()->isFinal();
}

QString CreditTopUpSheetState::checkoutTitle() const {
    return m_purchase && m_purchase->hasPurchase() ? QStringLiteral("Retry Checkout") : QStringLiteral("Continue to Checkout");
}

bool CreditTopUpSheetState::canCheckout() const { return m_purchase && amount() && !m_purchase->busy() && shownCatalog(); }

// The new text goes through setCustomText, so a step also selects the custom amount when a pack
// was chosen before.
void CreditTopUpSheetState::step(int direction) {
    const auto text = steppedText(shownCatalog(), m_purchase && m_purchase->hasPurchase(), m_customText, direction);
    if (text) setCustomText(*text);
}

void CreditTopUpSheetState::roundCustom() {
    if (const auto text = roundedText(shownCatalog(), m_customText)) setCustomText(*text);
}

void CreditTopUpSheetState::checkout() {
    const auto credits = amount();
    if (!credits || !m_purchase) return;
    // The credits travel as a double, which holds whole numbers exactly up to 2^53. A custom
    // amount goes out with an empty pack ID.
    m_purchase->startCheckout(double(*credits), m_selected == customSelection ? QString() : m_selected);
}

// Writes the members directly, because setCustomText would switch the selection to custom, and
// signals once at the end. A pending purchase wins over what is selected in the sheet.
void CreditTopUpSheetState::adoptLoaded() {
    if (!m_purchase) return;
    if (const auto& intent = m_purchase->intent()) {
        m_selected = intent->packID.value_or(customSelection);
        m_customText = filteredAmountText(QString::number(intent->credits));
    } else if (const auto* catalog = shownCatalog(); catalog && catalog->custom && amount()) {
        // With a custom offer, a selection that already gives an amount is kept, so a later load
        // does not undo the choice.
        return;
    } else {
        // An opening amount the custom offer refuses would open on its
        // refusal: the field starts at the offer's smallest amount, and the
        // first pack is chosen where there is one.
        if (catalog && catalog->custom) m_customText = QString::number(catalog->custom->minCredits);
        // With an offer of 1000 to 3000 and the text 5000, the text becomes 1000 and the first
        // pack is chosen; if there are no packs, the selection stays. Without a custom offer the
        // first pack is chosen, or an empty ID when there is none.
        if (!catalog || !catalog->custom || !catalog->packs.empty())
            m_selected = catalog && !catalog->packs.empty() ? catalog->packs.front().id : QString();
    }
    Q_EMIT changed();
}

} // namespace vellora
