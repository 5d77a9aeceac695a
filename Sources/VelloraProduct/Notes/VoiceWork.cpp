/*
 * Builds the voice sub-models on first request, keeps them for its own lifetime and answers
 * questions that span several of them. Each accessor creates its object once and returns the same
 * one afterwards. Most are handed this object as well as the context, so they can reach their
 * siblings through the same accessors. running() and clearWorkspacePresentation() go through those
 * accessors too, so calling them can itself create sub-models.
 */
#include "VelloraProduct/VoiceContext/VoiceWork.h"

#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Notes/VoiceBusyNotice.h"
#include "VelloraProduct/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Recording/SavedRecording.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraProduct/VoiceContext/VoiceContext.h"

namespace vellora {

VoiceWork::VoiceWork(VoiceContext& context, QString cloudVoiceFolder)
    : m_context(context), m_cloudVoiceFolder(std::move(cloudVoiceFolder)) {}

VoiceWork::~VoiceWork() = default;

// m_voice is set only after the constructor returns, so a sub-model must not ask for itself while
// it is being constructed: the pointer would still be null and creation would start over. The same
// holds for the other accessors that pass *this.
VoiceCaptureModel& VoiceWork::voice() {
    if (!m_voice) m_voice = std::make_unique<VoiceCaptureModel>(m_context, *this);
    return *m_voice;
}

LocalTalkCoordinator& VoiceWork::talk() {
    if (!m_talk) m_talk = std::make_unique<LocalTalkCoordinator>(m_context, *this);
    return *m_talk;
}

CloudTalkModel& VoiceWork::cloudTalk() {
    if (!m_cloudTalk) m_cloudTalk = std::make_unique<CloudTalkModel>(m_context, *this);
    return *m_cloudTalk;
}

CloudRecordModel& VoiceWork::cloudRecord() {
    if (!m_cloudRecord) m_cloudRecord = std::make_unique<CloudRecordModel>(m_context, *this, CloudRecordModel::Configuration{});
    return *m_cloudRecord;
}

VoiceOrganizationModel& VoiceWork::organization() {
    // The connection belongs in the creation branch: made on each call, it would pile up and run
    // settingsChanged several times per signal. With the model as receiver, it ends when the model
    // is destroyed.
    if (!m_organization) {
        m_organization = std::make_unique<VoiceOrganizationModel>(m_context, *this);
        // Saving the instructions depends on the library's work and mode.
        QObject::connect(&m_context, &VoiceContext::libraryWorkChanged, m_organization.get(),
                         &VoiceOrganizationModel::settingsChanged);
    }
    return *m_organization;
}

CloudVoiceOpenSessions& VoiceWork::openCloudVoice() {
    if (!m_openCloudVoice) m_openCloudVoice = std::make_unique<CloudVoiceOpenSessions>(m_cloudVoiceFolder);
    return *m_openCloudVoice;
}

SavedRecordingEvents& VoiceWork::recordingSaved() {
    // Both sources are created here if they do not exist yet.
    if (!m_recordingSaved) m_recordingSaved = SavedRecordingEvents::events(voice(), cloudRecord());
    return *m_recordingSaved;
}

// The order of the tests decides the answer. voice() is the gate: when it is idle the result is
// none and the cloud models are neither asked nor created. A busy conversation comes before a busy
// cloud recording, and plain recording is what remains. For example, with voice() busy and
// cloudTalk() busy in its finalizing phase, the result is conversationEnding.
RunningVoiceWork VoiceWork::running() {
    if (!voice().isBusy()) return RunningVoiceWork::none;
    CloudTalkModel& conversation = cloudTalk();
    if (conversation.isBusy())
        return conversation.phase() == CloudTalkModel::Phase::finalizing ? RunningVoiceWork::conversationEnding
                                                                         : RunningVoiceWork::conversation;
    if (cloudRecord().isBusy()) return RunningVoiceWork::cloudRecording;
    return RunningVoiceWork::recording;
}

void VoiceWork::clearWorkspacePresentation(bool organizationToo) {
    voice().clearWorkspacePresentation();
    // A local talk with active work keeps its session; only an idle one is replaced by a new
    // session.
    if (!talk().hasActiveWork()) talk().newSession();
    cloudTalk().clearWorkspacePresentation();
    if (organizationToo) organization().clearWorkspacePresentation();
}

} // namespace vellora
