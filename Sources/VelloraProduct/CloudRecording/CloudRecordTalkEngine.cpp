#include "VelloraProduct/CloudRecording/CloudRecordTalkEngine.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/VoiceCloudClient.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"

#include <QPointer>

namespace vellora {

namespace {

// The notes model's talk engine for its sweep; the availability is asked of
// the service directly and kept here.
class NotesTalkEngine final : public CloudRecordTalkEngine {
public:
    explicit NotesTalkEngine(NotesModel& notes) : m_notes(&notes) {}

    QCoro::Task<> finishOpenSessions() override {
        if (!m_notes) co_return;
        co_await m_notes->cloudTalk().finishOpenSessions();
    }

    QCoro::Task<> refreshAvailability(bool) override {
        QPointer<NotesModel> notes = m_notes;
        if (!notes || notes->isLocal() || !notes->session()) co_return;
        const auto state = m_state;
        try {
            const VoiceCloudClient client =
                notes->service().voiceCloud(*notes->session(), std::make_shared<NativeCloudVoiceTransport>());
            const std::optional<VoiceCloudAvailability> answer = co_await client.availability(false);
            state->problem.reset();
            state->availability = answer;
            if (!answer) state->enabled = false;
            else state->enabled = !(answer->reasons && answer->reasons->transcription == u"voice_cloud_transcription_off");
        } catch (const std::exception& error) {
            state->availability.reset();
            state->enabled.reset();
            state->problem = QString::fromUtf8(error.what());
            if (const auto* failure = dynamic_cast<const Error*>(&error)) state->problem = failure->description();
        }
    }

    std::optional<bool> cloudVoiceEnabled() const override { return m_state->enabled; }
    std::optional<VoiceCloudAvailability> serviceAvailability() const override { return m_state->availability; }
    std::optional<QString> availabilityProblem() const override { return m_state->problem; }
    void markNotAvailable() override {
        m_state->enabled = false;
        m_state->availability.reset();
    }

private:
    struct State {
        std::optional<bool> enabled;
        std::optional<VoiceCloudAvailability> availability;
        std::optional<QString> problem;
    };
    QPointer<NotesModel> m_notes;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

std::shared_ptr<CloudRecordTalkEngine> CloudRecordTalkEngine::of(NotesModel& notes) {
    return std::make_shared<NotesTalkEngine>(notes);
}

} // namespace vellora
