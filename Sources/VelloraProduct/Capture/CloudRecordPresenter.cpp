/*
 * Joins the cloud recording views to a source of readings, to the notes model and to the window
 * whose commands they post. A source built here over the notes model serves until setSource gives
 * another. Setting a window also sets its notes, and the current source's changes pass on through
 * one relayed connection.
 */
#include "VelloraProduct/Capture/CloudRecordPresenter.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Window/NotesWindowView.h"

namespace vellora {

CloudRecordPresenter::CloudRecordPresenter(QObject* parent) : QObject(parent) {}

QObject* CloudRecordPresenter::notesObject() const { return m_notes.data(); }

void CloudRecordPresenter::setNotes(QObject* notes) {
    auto* model = qobject_cast<NotesModel*>(notes);
    if (m_notes == model) return;
    m_notes = model;
    if (!m_sourceGiven) {
        // The relay is cut before the new source is connected, so a replaced source that is still
        // held elsewhere no longer reaches the views.
        disconnect(m_relay);
        m_source = model ? std::make_shared<ModelCloudRecordSource>(*model) : nullptr;
        if (m_source) m_relay = connect(m_source.get(), &CloudRecordSource::changed, this, &CloudRecordPresenter::changed);
        sourceReplaced();
    }
    Q_EMIT changed();
}

void CloudRecordPresenter::setSource(std::shared_ptr<CloudRecordSource> source) {
    disconnect(m_relay);
    m_source = std::move(source);
    // Set even for a null source: from then on setNotes changes the notes only and builds no
    // source.
    m_sourceGiven = true;
    if (m_source) m_relay = connect(m_source.get(), &CloudRecordSource::changed, this, &CloudRecordPresenter::changed);
    sourceReplaced();
    Q_EMIT changed();
}

QObject* CloudRecordPresenter::windowObject() const { return m_window.data(); }

void CloudRecordPresenter::setWindow(QObject* window) {
    auto* view = qobject_cast<NotesWindowView*>(window);
    if (m_window == view) return;
    m_window = view;
    if (view) setNotes(view->notesModel());
    Q_EMIT changed();
}

void CloudRecordPresenter::post(const QString& command) {
    if (m_window) m_window->commands()->post(command);
}

CloudRecordReadings CloudRecordPresenter::readings() const { return m_source ? m_source->readings() : CloudRecordReadings{}; }

void CloudRecordPresenter::soon(std::function<void()> work) {
    // While one call waits in the event loop, later work is dropped, not queued. The flag falls
    // before the work runs, so the work may itself call soon again.
    if (m_soonPending) return;
    m_soonPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            m_soonPending = false;
            work();
        },
        Qt::QueuedConnection);
}

void CloudRecordPresenter::start(CloudRecordSource::Operation operation) {
    if (m_source) (void)m_source->run(operation);
}

} // namespace vellora
