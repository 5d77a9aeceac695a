/*
 * Holds the one source of readings a view uses and relays its changes. The source is built from
 * the notes model on attach, until setSource gives one; from then on attach leaves it in place.
 * Without a source, readings are defaults and operations do nothing.
 */
#include "VelloraProduct/Presenters/Capture/CloudRecordPresenter.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"

namespace vellora {

CloudRecordPresenter::CloudRecordPresenter(QObject* parent) : NotesView(parent) {}

void CloudRecordPresenter::attach() {
    if (!m_sourceGiven) {
        disconnect(m_relay);
        m_source = m_notes ? std::make_shared<ModelCloudRecordSource>(*m_notes) : nullptr;
        if (m_source) m_relay = connect(m_source.get(), &CloudRecordSource::changed, this, &CloudRecordPresenter::changed);
        sourceReplaced();
    }
    Q_EMIT changed();
}

void CloudRecordPresenter::setSource(std::shared_ptr<CloudRecordSource> source) {
    // Cut first, so a replaced source that others still hold no longer signals this view.
    disconnect(m_relay);
    m_source = std::move(source);
    m_sourceGiven = true;
    if (m_source) m_relay = connect(m_source.get(), &CloudRecordSource::changed, this, &CloudRecordPresenter::changed);
    sourceReplaced();
    Q_EMIT changed();
}

void CloudRecordPresenter::setWindow(PresenterWindow* window) {
    if (m_window == window) return;
    m_window = window;
    if (window) setNotes(window->notesModel());
    Q_EMIT changed();
}

void CloudRecordPresenter::post(const QString& command) {
    if (m_window) m_window->post(command);
}

CloudRecordReadings CloudRecordPresenter::readings() const { return m_source ? m_source->readings() : CloudRecordReadings{}; }

// A second request before the turn is dropped along with its work; the first one's work runs.
void CloudRecordPresenter::soon(std::function<void()> work) {
    if (m_soonPending) return;
    m_soonPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            // Cleared before the work runs, so the work can itself call soon for another turn.
            m_soonPending = false;
            work();
        },
        Qt::QueuedConnection);
}

void CloudRecordPresenter::start(CloudRecordSource::Operation operation) {
    if (m_source) (void)m_source->run(operation);
}

} // namespace vellora
