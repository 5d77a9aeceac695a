#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace vellora {

// Where a saved recording's note went.
enum class SavedRecording { onThisMac, cloud };

// The merged events of the local and the cloud recording model, in the order
// they happen: one `onThisMac` for each note the local model saved (not for
// a stored note it shows), one `cloud` for each note the cloud model saved
// (not for a past recording opened in its saved phase). The voice work
// merges them. Main thread only.
class SavedRecordingEvents : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void saved(vellora::SavedRecording where);
};

} // namespace vellora
