#include "VelloraProduct/Recording/SavedRecording.h"

#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"

namespace vellora {

std::unique_ptr<SavedRecordingEvents> SavedRecordingEvents::events(VoiceCaptureModel& voice, CloudRecordModel& cloud) {
    auto events = std::make_unique<SavedRecordingEvents>();
    auto* sink = events.get();
    QObject::connect(&voice, &VoiceCaptureModel::recordingSaved, sink,
                     [sink] { Q_EMIT sink->saved(SavedRecording::onThisMac); });
    QObject::connect(&cloud, &CloudRecordModel::recordingSaved, sink,
                     [sink] { Q_EMIT sink->saved(SavedRecording::cloud); });
    return events;
}

} // namespace vellora
