#include "VelloraProduct/Presenters/Capture/CaptureOptionsView.h"

#include "VelloraProduct/Presenters/Capture/CaptureRules.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"

namespace vellora {

namespace {

CloudRecordRules::AccountIdentity identityOf(const NotesHost& notes) {
    if (!notes.session()) return {};
    return {notes.session()->user.id, notes.session()->tenant.id};
}

} // namespace

CaptureOptionsView::CaptureOptionsView(QObject* parent) : CloudRecordPresenter(parent) {}

void CaptureOptionsView::setTalk(bool talk) {
    if (m_talk == talk) return;
    m_talk = talk;
    Q_EMIT changed();
}

QString CaptureOptionsView::title() const {
    return m_talk ? QStringLiteral("Talk options") : QStringLiteral("Recording options");
}

QList<LanguageRow> CaptureOptionsView::languages() const { return CaptureRules::cloudLanguages(); }

// Every edit goes to the model at once and is stored by its own rule, which
// refuses while a recording is busy or the context is over the limit.
void CaptureOptionsView::setLanguage(const QString& language) {
    if (!source() || !editable() || language == this->language()) return;
    source()->setLanguage(language);
    start(CloudRecordSource::Operation::savePreferences);
}

void CaptureOptionsView::setInstructions(const QString& instructions) {
    if (!source() || !editable() || instructions == this->instructions()) return;
    source()->setInstructions(instructions);
    start(CloudRecordSource::Operation::savePreferences);
}

bool CaptureOptionsView::manageEnabled() const {
    const auto r = readings();
    return !r.accountBusy && !r.notesBusy && !r.isBusy;
}

void CaptureOptionsView::manage() {
    NotesHost* model = notes();
    if (!model || !manageEnabled()) return;
    [](QPointer<NotesHost> notes) -> QCoro::Task<> {
        const auto noted = identityOf(*notes);
        co_await notes->refreshBilling();
        if (!notes) co_return;
        if (!CloudRecordRules::manageGoesOn(noted, identityOf(*notes), notes->message(), notes->billing().has_value())) co_return;
        // Without a subscription the upgrade checkout, with one the billing page.
        co_await notes->openBilling(!notes->billing()->subscription.has_value());
    }(QPointer<NotesHost>(model));
}

} // namespace vellora
