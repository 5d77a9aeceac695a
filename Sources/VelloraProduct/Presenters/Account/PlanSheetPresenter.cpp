/*
 * Turns the notes model's account and billing state into the texts, flags and single action of the
 * plan sheet. Model signals and clock ticks lead to rebuild(), which gathers inputs(), passes them
 * with m_now to the pure make(), sets the expiry watch anew and emits changed(). Offer prices are
 * judged against m_now, so time moves on for them only through setNow() or tick(). User actions
 * are handed to the model, and their effects come back through the signals followed in attach().
 */
#include "VelloraProduct/Presenters/Account/PlanSheetPresenter.h"

#include "VelloraProduct/Presenters/Account/FreshnessTriggers.h"

#include "VelloraCloudIntegration/BillingPriceDisplay.h"
#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/qml/Design/VLPrice.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

namespace {

const QString freePlan = QStringLiteral("free");

} // namespace

// Availability has three states: with talk = false the line ends in " (coming soon)", while true
// and empty both leave it bare. monthlyCredits is tested for presence, not value, so a known 0
// still takes the counted line.
QStringList PlanSheetContent::proFeatureLines(std::optional<qint64> monthlyCredits, std::optional<bool> talk,
                                              std::optional<bool> instantTranscription) {
    const auto soon = [](std::optional<bool> available) {
        // An empty optional compares unequal to false, so an unknown availability is not announced
        // as coming soon.
        return available == false ? QStringLiteral(" (coming soon)") : QString();
    };
    return {QStringLiteral("Everything in Free"),
            QStringLiteral("Cloud library saved to your account"),
            QStringLiteral("Cloud Record, transcribed for you"),
            QStringLiteral("Talk, a conversation that files your notes") + soon(talk),
            QStringLiteral("Instant transcription in the cloud") + soon(instantTranscription),
            monthlyCredits ? VLPrice::count(*monthlyCredits) + QStringLiteral(" credits every month")
                           : QStringLiteral("Monthly credits for cloud sessions")};
}

std::optional<QString> PlanSheetContent::subscriptionProblemOf(const std::optional<BillingStatus>& billing) {
    if (!billing || !billing->subscription) return std::nullopt;
    const QString& status = billing->subscription->status;
    if (status == QStringLiteral("past_due") || status == QStringLiteral("unpaid"))
        return QStringLiteral("Your last payment didn\u2019t go through. Update your payment method to keep Pro.");
    if (status == QStringLiteral("incomplete") || status == QStringLiteral("incomplete_expired"))
        return QStringLiteral("Your subscription isn\u2019t active yet. Finish checkout to start Pro.");
    // A cancelled subscription is worth a banner only while a paid plan still runs. Once the plan
    // is back to "free" there is nothing left to end.
    if (status == QStringLiteral("canceled") && billing->plan != freePlan)
        return QStringLiteral("Pro is cancelled and ends with the current period.");
    return std::nullopt;
}

// An offer that needs a price refresh, for example, sets needsRefresh and leaves unavailable false
// and note empty. The placeholder then asks for a refresh, and a signed-in free account that may
// upgrade gets the "refresh" action.
PlanSheetContent PlanSheetContent::make(const PlanSheetInputs& in, const QDateTime& now) {
    PlanSheetContent content;
    const auto& billing = in.billing;
    // Points into the caller's inputs, so it must not outlive this call.
    const BillingStatus::Offer* offer = billing && billing->offer ? &*billing->offer : nullptr;
    // Unknown billing counts as the free plan here; proCurrent and the upgrade action test billing
    // separately.
    const QString plan = billing ? billing->plan : freePlan;

    // The offer's state at this moment.
    bool needsRefresh = false;
    bool unavailable = false;
    std::optional<QString> note;
    if (offer) {
        if (const auto cents = offer->presentedAmount(now)) content.proPrice = VLPrice::text(*cents, offer->currency);
        // A stale offer's availability and note are left unread, so an outdated "unavailable"
        // cannot take away the refresh button.
        if (offer->requiresPriceRefresh(now)) {
            needsRefresh = true;
        } else {
            // An offer without display data counts as available.
            unavailable = offer->display && !offer->display->available;
            note = offer->display ? BillingPriceDisplay::boundedText(offer->display->note) : std::nullopt;
        }
    }

    content.freeCurrent = plan == freePlan && (in.isLocal || in.signedIn);
    content.proName = offer && !offer->name.isEmpty() ? offer->name : QStringLiteral("Vellora Pro");
    if (offer) content.proCadence = QStringLiteral("/ ") + offer->interval;
    if (unavailable)
        content.proPlaceholder = note.value_or(QStringLiteral("Vellora Pro is coming soon in your country."));
    else if (needsRefresh)
        content.proPlaceholder = BillingPriceDisplay::refreshMessage;
    else
        content.proPlaceholder = QStringLiteral("Price shown at checkout");
    // When the offer is unavailable the note already serves as the placeholder, and would
    // otherwise appear twice.
    content.proNote = unavailable ? std::nullopt : note;
    content.proCurrent = billing && billing->plan != freePlan;
    content.proFeatures = proFeatureLines(offer ? std::optional<qint64>(offer->monthlyCredits) : std::nullopt,
                                          in.cloudVoiceAvailable, in.instantTranscriptionAvailable);

    // The order decides: signing in comes before everything, and a paying account manages billing
    // even when the price is stale. An unavailable offer matches no branch and keeps the default
    // action, whose empty kind means no button. Without billing the upgrade button shows but is
    // disabled.
    if (!in.signedIn)
        content.action = {QStringLiteral("signIn"), QStringLiteral("Sign In to Upgrade\u2026"), true, true};
    else if (plan != freePlan || (billing && !billing->offersUpgrade()))
        content.action = {QStringLiteral("manage"), QStringLiteral("Manage Billing\u2026"), false, true};
    else if (needsRefresh)
        content.action = {QStringLiteral("refresh"), QStringLiteral("Refresh Price"), false, true};
    else if (!unavailable)
        content.action = {QStringLiteral("upgrade"), QStringLiteral("Upgrade to Pro\u2026"), true, billing.has_value()};
    // Comes after the choice so that it applies to whichever action was picked; the title stays.
    if (in.busy) content.action.enabled = false;

    content.subscriptionProblem = subscriptionProblemOf(billing);
    content.showsMeter = in.signedIn && billing.has_value();
    content.footer = in.signedIn ? QStringLiteral("Checkout and billing open in your browser.")
                                 : QStringLiteral("Prices appear after you sign in.");
    return content;
}

PlanSheetState::PlanSheetState(QObject* parent) : NotesView(parent) {
    // Passing this as the parent hands over ownership, so no member is kept.
    new FreshnessTriggers([this] { refreshBilling(); }, this);
}

// Each braced list needs signals of one class and signature, because auto deduces a single type; a
// signal of another type needs its own follow(). The closing rebuild() also runs without a model
// and then shows the signed-out, local defaults.
void PlanSheetState::attach() {
    if (m_notes) {
        for (auto signal : {&AccountState::billingChanged, &AccountState::sessionChanged, &AccountState::isLocalChanged})
            follow(&m_notes->account(), signal, &PlanSheetState::rebuild);
        for (auto signal : {&NotesHost::accountBusyChanged, &NotesHost::busyChanged, &NotesHost::messageChanged})
            follow(m_notes.data(), signal, &PlanSheetState::rebuild);
        follow(&m_notes->cloudTalk(), &CloudTalkModel::changed, &PlanSheetState::rebuild);
    }
    rebuild();
}

void PlanSheetState::setNow(const QDateTime& value) {
    m_now = value;
    rebuild();
}

void PlanSheetState::tick() { setNow(QDateTime::currentDateTimeUtc()); }

PlanSheetInputs PlanSheetState::inputs() const {
    PlanSheetInputs in;
    if (!m_notes) return in;
    // Billing for another price region is withheld, so its prices and credits are not shown.
    if (m_notes->billingPriceRegionMatches()) in.billing = m_notes->billing();
    in.signedIn = m_notes->hasSession();
    in.isLocal = m_notes->isLocal();
    in.busy = busy();
    in.message = m_notes->message();
    const CloudTalkModel& talk = m_notes->cloudTalk();
    in.cloudVoiceAvailable = talk.cloudVoiceEnabled();
    // Tests whether the voice availability is known, not whether it is true.
    if (in.cloudVoiceAvailable) in.instantTranscriptionAvailable = talk.instantTranscriptionAvailable();
    return in;
}

void PlanSheetState::rebuild() {
    m_content = PlanSheetContent::make(inputs(), m_now);
    // Read without the region check: a status of another region also expires.
    const auto* billing = m_notes && m_notes->billing() ? &*m_notes->billing() : nullptr;
    m_expiryWatch.watch(billing && billing->offer && billing->offer->display ? billing->offer->display->expiry() : std::nullopt);
    // Comes last because the properties share this signal and readers fetch m_content as soon as
    // it fires.
    Q_EMIT changed();
}

QString PlanSheetState::message() const { return m_notes ? m_notes->message() : QString(); }

bool PlanSheetState::busy() const { return m_notes && (m_notes->accountBusy() || m_notes->busy()); }

// Reads the model afresh instead of m_content. Zero can also mean unknown billing, which
// showsMeter() tells apart.
double PlanSheetState::balance() const {
    const auto in = inputs();
    return in.billing ? double(in.billing->credits.balance) : 0;
}

double PlanSheetState::monthlyGrant() const {
    const auto in = inputs();
    return in.billing ? double(in.billing->credits.monthlyGrant) : 0;
}

void PlanSheetState::upgrade() {
    if (m_notes) m_notes->openBilling(true);
}

void PlanSheetState::manage() {
    if (m_notes) m_notes->openBilling(false);
}

void PlanSheetState::refresh() {
    if (!m_notes) return;
    // The model is a parameter, not a capture, because parameters are copied into the coroutine
    // frame while captures die with the temporary lambda. The model may vanish during
    // restoreSession(), hence the second check.
    [](QPointer<NotesHost> notes) -> QCoro::Task<> {
        if (notes->accountUnconfirmed()) co_await notes->restoreSession();
        if (notes) co_await notes->refreshBilling();
    }(m_notes);
}

void PlanSheetState::signIn() { NotificationCenter::defaultCenter().post(NotesWindowCommand::showSignIn); }

// Unlike refresh(), this does not restore an unconfirmed session first. The freshness triggers and
// the expiry watch call it.
void PlanSheetState::refreshBilling() {
    if (m_notes) m_notes->refreshBilling();
}

} // namespace vellora
