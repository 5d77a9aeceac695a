#include "VelloraProduct/CloudRecording/CloudRecordTalkEngine.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"

#include <QPointer>

namespace vellora {

namespace {

// The notes model's cloud talk engine as the recording sees it: its one
// sweep and its one availability check, shared with Talk, so that a check
// or a refusal seen by either holds for both.
class NotesTalkEngine final : public CloudRecordTalkEngine {
public:
    explicit NotesTalkEngine(NotesModel& notes) : m_notes(&notes) {}

    QCoro::Task<> finishOpenSessions() override {
        if (!m_notes) co_return;
        co_await m_notes->cloudTalk().finishOpenSessions();
    }

    QCoro::Task<> refreshAvailability(bool force) override {
        if (!m_notes) co_return;
        co_await m_notes->cloudTalk().refreshAvailability(force);
    }

    std::optional<bool> cloudVoiceEnabled() const override {
        return m_notes ? m_notes->cloudTalk().cloudVoiceEnabled() : std::nullopt;
    }
    std::optional<VoiceCloudAvailability> serviceAvailability() const override {
        return m_notes ? m_notes->cloudTalk().serviceAvailability() : std::nullopt;
    }
    std::optional<QString> availabilityProblem() const override {
        return m_notes ? m_notes->cloudTalk().availabilityProblem() : std::nullopt;
    }
    void markNotAvailable() override {
        if (m_notes) m_notes->cloudTalk().markCloudVoiceNotAvailable();
    }

private:
    QPointer<NotesModel> m_notes;
};

} // namespace

std::shared_ptr<CloudRecordTalkEngine> CloudRecordTalkEngine::of(NotesModel& notes) {
    return std::make_shared<NotesTalkEngine>(notes);
}

} // namespace vellora
