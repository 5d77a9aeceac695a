#include "VelloraProduct/Models/CloudRecording/CloudRecordTalkEngine.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QPointer>

namespace vellora {

namespace {

// The notes model's cloud talk engine as the recording sees it: its one
// sweep and its one availability check, shared with Talk, so that a check
// or a refusal seen by either holds for both.
class NotesTalkEngine final : public CloudRecordTalkEngine {
public:
    NotesTalkEngine(VoiceContext& context, VoiceWork& voice) : m_alive(context.object()), m_voice(&voice) {}

    QCoro::Task<> finishOpenSessions() override {
        if (!m_alive) co_return;
        co_await m_voice->cloudTalk().finishOpenSessions();
    }

    QCoro::Task<> refreshAvailability(bool force) override {
        if (!m_alive) co_return;
        co_await m_voice->cloudTalk().refreshAvailability(force);
    }

    std::optional<bool> cloudVoiceEnabled() const override {
        return m_alive ? m_voice->cloudTalk().cloudVoiceEnabled() : std::nullopt;
    }
    std::optional<VoiceCloudAvailability> serviceAvailability() const override {
        return m_alive ? m_voice->cloudTalk().serviceAvailability() : std::nullopt;
    }
    std::optional<QString> availabilityProblem() const override {
        return m_alive ? m_voice->cloudTalk().availabilityProblem() : std::nullopt;
    }
    void markNotAvailable() override {
        if (m_alive) m_voice->cloudTalk().markCloudVoiceNotAvailable();
    }

private:
    // The voice work lives as long as the notes model.
    QPointer<QObject> m_alive;
    VoiceWork* m_voice;
};

} // namespace

std::shared_ptr<CloudRecordTalkEngine> CloudRecordTalkEngine::of(VoiceContext& context, VoiceWork& voice) {
    return std::make_shared<NotesTalkEngine>(context, voice);
}

} // namespace vellora
