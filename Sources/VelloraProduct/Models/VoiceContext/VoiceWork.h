#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace vellora {

class CloudRecordModel;
class CloudTalkModel;
class CloudVoiceEventTarget;
class CloudVoiceOpenSessions;
class LocalTalkCoordinator;
class SavedRecordingEvents;
class VoiceCaptureModel;
class VoiceContext;
class VoiceOrganizationModel;
struct VoiceSession;
// Defined with the busy notices, which read it.
enum class RunningVoiceWork;

// The voice sub-models of the notes model: local recording, local Talk, cloud
// Talk, cloud Record, the voice organization and the ledger of open cloud
// voice sessions, plus the merged "recording saved" events. Each is built on
// first reading and kept; each is handed the voice context and this object,
// the one place it reaches its siblings through. Owned by the notes model;
// main thread only.
class VoiceWork final {
public:
    // `cloudVoiceFolder` holds the ledger of open cloud voice sessions.
    VoiceWork(VoiceContext& context, QString cloudVoiceFolder);
    ~VoiceWork();
    VoiceWork(const VoiceWork&) = delete;
    VoiceWork& operator=(const VoiceWork&) = delete;

    VoiceCaptureModel& voice();
    LocalTalkCoordinator& talk();
    CloudTalkModel& cloudTalk();
    CloudRecordModel& cloudRecord();
    VoiceOrganizationModel& organization();
    CloudVoiceOpenSessions& openCloudVoice();
    SavedRecordingEvents& recordingSaved();

    // Which voice work runs now, as the busy notices tell it apart.
    RunningVoiceWork running();

    // What one voice model reads of another or asks of it. A model reaches
    // a sibling below it in the folders directly (cloud recording and Talk
    // the local recording, both the open-session ledger); these go the other
    // way, so that no two voice folders include each other.
    bool localTalkActive();
    QCoro::Task<> showLocalTalk(VoiceSession session);
    bool cloudTalkBusy();
    std::optional<QString> cloudTalkStartBlocker();
    bool cloudRecordBusy();
    std::optional<QString> cloudRecordingSessionID();
    void clearCloudRecordPresentation();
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
