#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace vellora {

// Where a saved recording's note went.
enum class SavedRecording { onThisMac, cloud };

// One event each time a reading becomes true after having been false; the
// value current when the watch begins is never an event, even when true.
class SavedTransitions {
public:
    explicit SavedTransitions(bool initial) : m_last(initial) {}
    // Takes the next value; true when it is an event.
    bool next(bool value) {
        const bool event = value && !m_last;
        m_last = value;
        return event;
    }

private:
    bool m_last;
};

// The merged events of the local and the cloud recording model, in the order
// they happen: one `onThisMac` for each note the local model saved (not for
// a stored note it shows), one `cloud` for each entry of the cloud model into
// its saved phase with its note saved. The voice work merges them. Main
// thread only.
class SavedRecordingEvents : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void saved(vellora::SavedRecording where);
};

} // namespace vellora
