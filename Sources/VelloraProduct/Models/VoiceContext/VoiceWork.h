#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace vellora {

class CloudRecordModel;
class CloudTalkModel;
class CloudVoiceOpenSessions;
class LocalTalkCoordinator;
class VoiceCaptureModel;
class VoiceOrganizationModel;
struct VoiceSession;

// The voice sub-models as each of them sees its siblings: local recording,
// local Talk, cloud Talk, cloud Record, the voice organization and the
// ledger of open cloud voice sessions, each built on first reading and kept.
// The notes model's voice work implements it and hands it to every voice
// model it builds; a voice model keeps it as long as it lives. Main thread
// only.
class VoiceWork {
public:
    VoiceWork(const VoiceWork&) = delete;
    VoiceWork& operator=(const VoiceWork&) = delete;

    virtual VoiceCaptureModel& voice() = 0;
    virtual LocalTalkCoordinator& talk() = 0;
    virtual CloudTalkModel& cloudTalk() = 0;
    virtual CloudRecordModel& cloudRecord() = 0;
    virtual VoiceOrganizationModel& organization() = 0;
    virtual CloudVoiceOpenSessions& openCloudVoice() = 0;

    // What one voice model reads of another or asks of it. A model reaches
    // a sibling below it in the folders directly (cloud recording and Talk
    // the local recording, both the open-session ledger); these go the other
    // way, so that no two voice folders include each other.
    virtual bool localTalkActive() = 0;
    virtual QCoro::Task<> showLocalTalk(VoiceSession session) = 0;
    virtual bool cloudTalkBusy() = 0;
    virtual std::optional<QString> cloudTalkStartBlocker() = 0;
    virtual bool cloudRecordBusy() = 0;
    virtual std::optional<QString> cloudRecordingSessionID() = 0;
    virtual void clearCloudRecordPresentation() = 0;

protected:
    VoiceWork() = default;
    ~VoiceWork() = default;
};

} // namespace vellora
