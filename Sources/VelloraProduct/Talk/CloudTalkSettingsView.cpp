/*
 * Condenses the engine's availability, auto-stop time and balances into one snapshot for a
 * settings pane, and passes a few choices back to the engine. Changes of the engine or of billing
 * come out as changed(), after which a reader takes a new snapshot. The loading task needs both a
 * shown pane and a model, and these may come in either order, so attach() and appear() schedule
 * the same task.
 */
#include "VelloraProduct/Talk/CloudTalkSettingsView.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"

#include <QTimer>

namespace vellora {

CloudTalkSettingsView::CloudTalkSettingsView(QObject* parent) : NotesView(parent) {}

CloudTalkSettingsView::~CloudTalkSettingsView() = default;

void CloudTalkSettingsView::attach() {
    if (m_notes) {
        follow(&m_notes->cloudTalk(), &CloudTalkModel::changed, &CloudTalkSettingsView::changed);
        follow(m_notes.data(), &NotesModel::billingChanged, &CloudTalkSettingsView::changed);
    }
    Q_EMIT changed();
    // The host hands the model in after the pane has appeared.
    if (m_shown) scheduleAppearanceTask();
}

TalkSettingsSnapshot CloudTalkSettingsView::snapshot() const {
    TalkSettingsSnapshot s;
    if (!m_notes) return s;
    const CloudTalkModel& talk = m_notes->cloudTalk();
    const auto& availability = talk.serviceAvailability();
    // A missing service answer and an answer without a Talk policy both read as not supported;
    // checkingAvailability tells whether a check is still under way.
    s.policySupported = availability && availability->talkPolicy && availability->talkPolicy->isSupported();
    s.checkingAvailability = talk.checkingAvailability();
    s.autoStopSeconds = talk.autoStopSeconds();
    s.busy = talk.isBusy();
    s.engineBalance = talk.balance();
    if (const auto& billing = m_notes->billing()) s.billingBalance = billing->credits.balance;
    return s;
}

void CloudTalkSettingsView::chooseAutoStop(int index) {
    const std::optional<qint64> seconds = TalkSettingsPresentation::autoStopSeconds(index);
    if (!m_notes || !seconds) return;
    CloudTalkModel& talk = m_notes->cloudTalk();
    // While the engine is busy the choice is dropped, not kept for later. An unchanged value is
    // not saved again.
    if (talk.isBusy() || talk.autoStopSeconds() == *seconds) return;
    talk.setAutoStopSeconds(*seconds);
    talk.savePreferences();
}

void CloudTalkSettingsView::checkAgain() {
    if (m_notes) m_notes->cloudTalk().refreshAvailability(true);
}

void CloudTalkSettingsView::viewUsage() {
    if (m_notes) m_notes->setSettingsPane(SettingsPane::usage);
}

void CloudTalkSettingsView::appear() {
    m_shown = true;
    scheduleAppearanceTask();
}

// On the next pass of the event loop: what the task publishes at once would
// otherwise reach the page while it is still choosing this pane.
void CloudTalkSettingsView::scheduleAppearanceTask() {
    QTimer::singleShot(0, this, [this] {
        // The pane may have disappeared between the scheduling and this call, so the flag is
        // tested again.
        if (m_shown) startAppearanceTask();
    });
}

void CloudTalkSettingsView::startAppearanceTask() {
    if (!m_notes) return;
    m_appearance = TaskHandle::start([notes = QPointer<NotesModel>(m_notes)](std::stop_token stop) -> QCoro::Task<> {
        if (!notes || stop.stop_requested()) co_return;
        CloudTalkModel& talk = notes->cloudTalk();
        talk.loadPreferences();
        co_await talk.refreshAvailability(false);
    });
}

void CloudTalkSettingsView::disappear() {
    // Clearing the flag stops a start that is still queued in the event loop; cancel() reaches
    // only a task already started.
    m_shown = false;
    m_appearance.cancel();
}

} // namespace vellora
