/*
 * Builds the voice models on demand and links them to each other and to the library. A getter
 * creates its model at the first call and returns the same one afterwards, so even a question such
 * as cloudTalkBusy() can build a model. Two signal paths are set up the same way: library changes
 * reach the organization model once that exists, and the saved signals of the local and cloud
 * recorders meet in one sink once recordingSaved() is read.
 */
#include "VelloraProduct/Models/Notes/NotesVoiceWork.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceSystemEvents.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/VoiceBusyNotice.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Models/Recording/SavedRecording.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"

namespace vellora {

namespace {

// Joins two sources for the system events: account readings come from the context, cloud work from
// the voice models. Both are held by reference, so the target must not be used after either is
// gone.
class SystemEventTarget final : public CloudVoiceEventTarget {
public:
    SystemEventTarget(VoiceContext& context, NotesVoiceWork& work) : m_context(context), m_work(work) {}
    bool isLocal() const override { return m_context.isLocal(); }
    bool hasSession() const override { return m_context.session().has_value(); }
    bool sessionConfirmed() const override { return m_context.sessionConfirmed(); }
    bool cloudTalkBusy() override { return m_work.cloudTalk().isBusy(); }
    bool cloudRecordBusy() override { return m_work.cloudRecord().isBusy(); }
    QCoro::Task<> cloudTalkWillSleep() override { return m_work.cloudTalk().systemWillSleep(); }
    QCoro::Task<> cloudRecordWillSleep() override { return m_work.cloudRecord().systemWillSleep(); }
    QCoro::Task<> finishOpenSessions() override { return m_work.cloudTalk().finishOpenSessions(); }
    QCoro::Task<> networkReturned() override { return m_context.networkReturned(); }

private:
    VoiceContext& m_context;
    NotesVoiceWork& m_work;
};

} // namespace

NotesVoiceWork::NotesVoiceWork(VoiceContext& context, QString cloudVoiceFolder)
    : m_context(context), m_cloudVoiceFolder(std::move(cloudVoiceFolder)) {}

// Defined here, where the model types are complete; the header forward declares types that its
// unique_ptr members must be able to delete.
NotesVoiceWork::~NotesVoiceWork() = default;

VoiceCaptureModel& NotesVoiceWork::voice() {
    // The member is set after the model's constructor returns. A constructor that called its own
    // getter would find it still null and build another model without end; the same holds for the
    // getters below.
    if (!m_voice) m_voice = std::make_unique<VoiceCaptureModel>(m_context, *this);
    return *m_voice;
}

LocalTalkCoordinator& NotesVoiceWork::talk() {
    if (!m_talk) m_talk = std::make_unique<LocalTalkCoordinator>(m_context, *this);
    return *m_talk;
}

CloudTalkModel& NotesVoiceWork::cloudTalk() {
    if (!m_cloudTalk) m_cloudTalk = std::make_unique<CloudTalkModel>(m_context, *this);
    return *m_cloudTalk;
}

CloudRecordModel& NotesVoiceWork::cloudRecord() {
    if (!m_cloudRecord) m_cloudRecord = std::make_unique<CloudRecordModel>(m_context, *this, CloudRecordModel::Configuration{});
    return *m_cloudRecord;
}

VoiceOrganizationModel& NotesVoiceWork::organization() {
    if (!m_organization) {
        // Connecting inside the creation branch makes the link once. The model is the receiver, so
        // Qt drops the connection when the model is destroyed.
        m_organization = std::make_unique<VoiceOrganizationModel>(m_context, *this);
        // Saving the instructions depends on the library's work and mode.
        QObject::connect(&m_context, &VoiceContext::libraryWorkChanged, m_organization.get(),
                         &VoiceOrganizationModel::settingsChanged);
    }
    return *m_organization;
}

CloudVoiceOpenSessions& NotesVoiceWork::openCloudVoice() {
    // The folder is read at this first call; later calls return the ledger built from it.
    if (!m_openCloudVoice) m_openCloudVoice = std::make_unique<CloudVoiceOpenSessions>(m_cloudVoiceFolder);
    return *m_openCloudVoice;
}

SavedRecordingEvents& NotesVoiceWork::recordingSaved() {
    // The early return keeps the connections below from being made twice, which would announce one
    // saved recording two times.
    if (m_recordingSaved) return *m_recordingSaved;
    m_recordingSaved = std::make_unique<SavedRecordingEvents>();
    // The lambdas capture the plain pointer, and the same object is their connection context, so
    // they are disconnected before the pointer can dangle.
    SavedRecordingEvents* sink = m_recordingSaved.get();
    // The local model tells a note it saved itself apart from a stored one
    // it only shows, so its own signal is the event.
    QObject::connect(&voice(), &VoiceCaptureModel::recordingSaved, sink,
                     [sink] { Q_EMIT sink->saved(SavedRecording::onThisMac); });
    // So does the cloud model: a past recording opened from Sessions shows
    // its saved phase too, but saved nothing.
    QObject::connect(&cloudRecord(), &CloudRecordModel::recordingSaved, sink,
                     [sink] { Q_EMIT sink->saved(SavedRecording::cloud); });
    return *m_recordingSaved;
}

RunningVoiceWork NotesVoiceWork::running() {
    // This check comes before the cloud ones, so the cloud answers below are reached when the
    // capture model reports busy during cloud work too.
    if (!voice().isBusy()) return RunningVoiceWork::none;
    CloudTalkModel& conversation = cloudTalk();
    // The order settles the answer: a conversation comes before a cloud recording, and a local
    // recording is what remains. With the capture model busy, cloud talk idle and cloud record
    // busy, the result is cloudRecording.
    if (conversation.isBusy())
        return conversation.phase() == CloudTalkModel::Phase::finalizing ? RunningVoiceWork::conversationEnding
                                                                         : RunningVoiceWork::conversation;
    if (cloudRecord().isBusy()) return RunningVoiceWork::cloudRecording;
    return RunningVoiceWork::recording;
}

bool NotesVoiceWork::localTalkActive() { return talk().hasActiveWork(); }

QCoro::Task<> NotesVoiceWork::showLocalTalk(VoiceSession session) { return talk().select(std::move(session)); }

bool NotesVoiceWork::cloudTalkBusy() { return cloudTalk().isBusy(); }

std::optional<QString> NotesVoiceWork::cloudTalkStartBlocker() { return cloudTalk().startBlocker(); }

bool NotesVoiceWork::cloudRecordBusy() { return cloudRecord().isBusy(); }

std::optional<QString> NotesVoiceWork::cloudRecordingSessionID() { return cloudRecord().runningSessionID(); }

void NotesVoiceWork::clearCloudRecordPresentation() { cloudRecord().clearWorkspacePresentation(); }

std::unique_ptr<CloudVoiceEventTarget> NotesVoiceWork::systemEventTarget() {
    return std::make_unique<SystemEventTarget>(m_context, *this);
}

void NotesVoiceWork::clearWorkspacePresentation(bool organizationToo) {
    voice().clearWorkspacePresentation();
    // A talk session with active work is left in place; starting a new one here would replace it
    // in the middle of its work.
    if (!talk().hasActiveWork()) talk().newSession();
    cloudTalk().clearWorkspacePresentation();
    if (organizationToo) organization().clearWorkspacePresentation();
}

} // namespace vellora
