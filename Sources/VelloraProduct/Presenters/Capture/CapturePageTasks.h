#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class NotesHost;

// The capture page's two background tasks, each keyed by one reading: while
// the library is on this computer, the speech-model check and then the
// history reload; while the page asks for it, the Talk availability request.
// A task starts when the page is shown with its key true and whenever the
// key turns true again; a key that changes, or the page going away, drops
// the task's remaining steps (the model operations coalesce on their own).
// Main thread only.
class CapturePageTasks {
public:
    CapturePageTasks() = default;
    ~CapturePageTasks();
    CapturePageTasks(const CapturePageTasks&) = delete;
    CapturePageTasks& operator=(const CapturePageTasks&) = delete;

    // The models the tasks run on; null stops them. Both keys are read anew.
    void attach(NotesHost* notes, std::function<bool()> asksTalkAvailability);
    // Reads both keys again and starts the task of a key that turned true.
    void update();

private:
    struct Task {
        std::optional<bool> key;
        // Advanced whenever the key changes or the page goes away; a running
        // task that finds another value stops.
        std::shared_ptr<quint64> generation = std::make_shared<quint64>(0);
    };

    void modelKeyChanged(bool isLocal);
    void availabilityKeyChanged(bool asks);

    QPointer<NotesHost> m_notes;
    std::function<bool()> m_asksTalkAvailability;
    Task m_model;
    Task m_availability;
};

} // namespace vellora
