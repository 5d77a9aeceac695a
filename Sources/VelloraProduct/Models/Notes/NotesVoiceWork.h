#pragma once

#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"

#include <QString>
#include <memory>

namespace vellora {

class CloudVoiceEventTarget;
class SavedRecordingEvents;
class VoiceContext;
// Defined with the busy notices, which read it.
enum class RunningVoiceWork;

// The voice sub-models of the notes model, plus the merged "recording
// saved" events. Each model is built on first reading and kept; each is
// handed the voice context and this object, the one place it reaches its
// siblings through. Owned by the notes model; main thread only.
class NotesVoiceWork final : public VoiceWork {
public:
    // `cloudVoiceFolder` holds the ledger of open cloud voice sessions.
    NotesVoiceWork(VoiceContext& context, QString cloudVoiceFolder);
    ~NotesVoiceWork();

    VoiceCaptureModel& voice() override;
    LocalTalkCoordinator& talk() override;
    CloudTalkModel& cloudTalk() override;
    CloudRecordModel& cloudRecord() override;
    VoiceOrganizationModel& organization() override;
    CloudVoiceOpenSessions& openCloudVoice() override;
    SavedRecordingEvents& recordingSaved();

    // Which voice work runs now, as the busy notices tell it apart.
    RunningVoiceWork running();

    bool localTalkActive() override;
    QCoro::Task<> showLocalTalk(VoiceSession session) override;
    bool cloudTalkBusy() override;
    std::optional<QString> cloudTalkStartBlocker() override;
    bool cloudRecordBusy() override;
    std::optional<QString> cloudRecordingSessionID() override;
    void clearCloudRecordPresentation() override;
    // The system events' view of the two cloud models and the account.
    std::unique_ptr<CloudVoiceEventTarget> systemEventTarget();
    // Forgets what the voice pages show of the current library (a library
    // or account change); the organization's only when asked.
    void clearWorkspacePresentation(bool organizationToo);

private:
    VoiceContext& m_context;
    QString m_cloudVoiceFolder;
    // Destroyed in reverse: the merged events before the models they follow.
    std::unique_ptr<VoiceCaptureModel> m_voice;
    std::unique_ptr<LocalTalkCoordinator> m_talk;
    std::unique_ptr<CloudTalkModel> m_cloudTalk;
    std::unique_ptr<CloudRecordModel> m_cloudRecord;
    std::unique_ptr<VoiceOrganizationModel> m_organization;
    std::unique_ptr<CloudVoiceOpenSessions> m_openCloudVoice;
    std::unique_ptr<SavedRecordingEvents> m_recordingSaved;
};

} // namespace vellora
