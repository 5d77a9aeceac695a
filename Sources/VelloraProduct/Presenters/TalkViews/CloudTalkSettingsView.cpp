/*
 * Connects the Talk settings pane to a CloudTalkSource held in a slot: the source's readings feed
 * the face, and the user's choices become operations on it. `appear` and `disappear` bracket the
 * pane's time on screen and control one task that loads the preferences and then refreshes the
 * availability. If the notes model arrives while the pane is already shown, `attach` schedules
 * that task again.
 */
#include "VelloraProduct/Presenters/TalkViews/CloudTalkSettingsView.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"

#include <QTimer>

namespace vellora {

CloudTalkSettingsView::CloudTalkSettingsView(QObject* parent) : NotesView(parent) {}

CloudTalkSettingsView::~CloudTalkSettingsView() = default;

void CloudTalkSettingsView::attach() {
    m_source.follow(m_notes);
    Q_EMIT changed();
    // The host hands the model in after the pane has appeared.
    if (m_shown) scheduleAppearanceTask();
}

void CloudTalkSettingsView::setSource(std::shared_ptr<CloudTalkSource> source) {
    m_source.give(std::move(source));
    Q_EMIT changed();
}

void CloudTalkSettingsView::chooseAutoStop(int index) {
    const std::optional<qint64> seconds = TalkSettingsPresentation::autoStopSeconds(index);
    CloudTalkSource* source = m_source.get();
    // An index that stands for no auto-stop choice gives no seconds and is ignored.
    if (!source || !seconds) return;
    const CloudTalkReadings r = source->readings();
    // A busy conversation keeps its setting, and choosing the value already set (say 60 over 60)
    // causes no save.
    if (CloudTalkRules::isBusy(r.phase) || r.autoStopSeconds == *seconds) return;
    // Set before the save, since the save operation carries no value of its own.
    source->setAutoStopSeconds(*seconds);
    (void)source->run(CloudTalkSource::Operation::savePreferences);
}

void CloudTalkSettingsView::checkAgain() {
    if (CloudTalkSource* source = m_source.get()) (void)source->run(CloudTalkSource::Operation::checkAvailability);
}

void CloudTalkSettingsView::viewUsage() {
    if (m_notes) m_notes->navigation().setSettingsPane(SettingsPane::usage);
}

void CloudTalkSettingsView::appear() {
    m_shown = true;
    scheduleAppearanceTask();
}

// On the next pass of the event loop: what the task publishes at once would
// otherwise reach the page while it is still choosing this pane.
void CloudTalkSettingsView::scheduleAppearanceTask() {
    QTimer::singleShot(0, this, [this] {
        // Checked again because `disappear` may have run since the timer was set.
        if (m_shown) startAppearanceTask();
    });
}

void CloudTalkSettingsView::startAppearanceTask() {
    const std::shared_ptr<CloudTalkSource> source = m_source.handle();
    if (!source) return;
    m_appearance = TaskHandle::start([source](std::stop_token stop) -> QCoro::Task<> {
        if (stop.stop_requested()) co_return;
        // Awaited one after the other, so the availability is asked for only once the preferences
        // operation has finished.
        co_await source->run(CloudTalkSource::Operation::loadPreferences);
        co_await source->run(CloudTalkSource::Operation::refreshAvailability);
    });
}

void CloudTalkSettingsView::disappear() {
    // Cleared first: a start still waiting in the event loop then does nothing, while the cancel
    // below deals with a task already started.
    m_shown = false;
    m_appearance.cancel();
}

} // namespace vellora
