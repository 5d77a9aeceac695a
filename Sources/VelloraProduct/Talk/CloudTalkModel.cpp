/*
 * Answers the talk panel's questions from a single phase value and a count of seconds, and leaves
 * the decision whether a conversation may start to the notes model's availability. Resetting the
 * panel is refused while a conversation is busy.
 */
#include "VelloraProduct/Talk/CloudTalkModel.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Talk/TalkAvailability.h"

namespace vellora {

CloudTalkModel::CloudTalkModel(NotesModel& notes) : m_notes(notes) {}

bool CloudTalkModel::isBusy() const noexcept {
    return m_phase == Phase::connecting || m_phase == Phase::live || m_phase == Phase::finalizing;
}

bool CloudTalkModel::isRunning() const noexcept { return m_phase == Phase::connecting || m_phase == Phase::live; }

QString CloudTalkModel::timerText() const { return elapsedTimerText(m_seconds); }

void CloudTalkModel::clearWorkspacePresentation() {
    // Finalizing counts as busy too, so the timer and phase stay until the conversation has ended
    // or failed.
    if (isBusy()) return;
    m_seconds = 0;
    m_phase = Phase::idle;
    Q_EMIT changed();
}

QCoro::Task<> CloudTalkModel::finishOpenSessions() { co_return; }

std::optional<QString> CloudTalkModel::startBlocker() const {
    const TalkAvailability availability = m_notes.talkAvailability();
    if (availability.canStart()) return std::nullopt;
    return availability.message();
}

} // namespace vellora
