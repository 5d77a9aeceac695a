#pragma once

#include "VelloraProduct/Presenters/Capture/CloudRecordSource.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace vellora {

class NotesHost;

// The common part of the cloud recording views' presenters: the notes
// model they are given and the source of readings over it (the running
// models unless a test or a fixed screen sets another). Main thread only.
class CloudRecordPresenter : public NotesView {
    Q_OBJECT
    // The window, for its commands and its fixture; gives the notes model too.
    Q_PROPERTY(vellora::PresenterWindow* window READ windowView WRITE setWindow NOTIFY changed)

public:
    explicit CloudRecordPresenter(QObject* parent = nullptr);

    void setWindow(PresenterWindow* window);
    PresenterWindow* windowView() const { return m_window; }
    // Replaces the source; the views then read and call only it.
    void setSource(std::shared_ptr<CloudRecordSource> source);
    CloudRecordSource* source() const { return m_source.get(); }
    CloudRecordReadings readings() const;

Q_SIGNALS:
    void changed();

protected:
    // Starts an operation that outlives the view; nothing is awaited here.
    void start(CloudRecordSource::Operation operation);
    // Posts an app-wide command to the window, when there is one.
    void post(const QString& command);
    // Runs `work` on the next turn of the event loop, once however often it
    // is asked for before then. A view's on-screen work starts so, after the
    // change that showed the view: the model publishes at once, and doing so
    // inside the binding that is showing (or loading) the view is a loop.
    void soon(std::function<void()> work);
    // Work given to soon() has not run yet.
    bool soonPending() const noexcept { return m_soonPending; }
    virtual void sourceReplaced() {}
    // For continuations that outlive the view.
    std::shared_ptr<CloudRecordSource> sourceHandle() const { return m_source; }

private:
    void attach() override;

    QPointer<PresenterWindow> m_window;
    std::shared_ptr<CloudRecordSource> m_source;
    bool m_sourceGiven = false;
    bool m_soonPending = false;
    QMetaObject::Connection m_relay;
};

} // namespace vellora
