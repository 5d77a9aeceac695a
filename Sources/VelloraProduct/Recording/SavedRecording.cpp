#include "VelloraProduct/Recording/SavedRecording.h"

#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"

namespace vellora {

namespace {

bool cloudSaved(const QPointer<CloudRecordModel>& cloud) {
    return cloud && cloud->phase() == CloudRecordModel::Phase::saved && cloud->notesSaved();
}

} // namespace

std::unique_ptr<SavedRecordingEvents> SavedRecordingEvents::events(VoiceCaptureModel& voice, CloudRecordModel& cloud) {
    auto events = std::make_unique<SavedRecordingEvents>();
    auto* sink = events.get();
    // The local model tells a note it saved itself apart from a stored one
    // it only shows, so its own signal is the event.
    QObject::connect(&voice, &VoiceCaptureModel::recordingSaved, sink, [sink] { Q_EMIT sink->saved(SavedRecording::onThisMac); });
    QPointer<CloudRecordModel> weakCloud(&cloud);
    auto remote = std::make_shared<SavedTransitions>(cloudSaved(weakCloud));
    QObject::connect(&cloud, &CloudRecordModel::changed, sink, [sink, remote, weakCloud] {
        if (remote->next(cloudSaved(weakCloud))) Q_EMIT sink->saved(SavedRecording::cloud);
    });
    return events;
}

} // namespace vellora
