#pragma once

#include <QObject>
#include <memory>

namespace vellora {

class CloudRecordModel;
class VoiceCaptureModel;

// Where a saved recording's note went.
enum class SavedRecording { onThisMac, cloud };

// The merged events of the local and the cloud recording model: `saved` is
// sent whenever either saves a recording's note. Never fails.
class SavedRecordingEvents : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<SavedRecordingEvents> events(VoiceCaptureModel& voice, CloudRecordModel& cloud);

Q_SIGNALS:
    void saved(vellora::SavedRecording where);
};

} // namespace vellora
