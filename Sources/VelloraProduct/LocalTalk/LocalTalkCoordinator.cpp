#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraProduct/Recording/VoiceCaptureModel.h"

namespace vellora {

LocalTalkCoordinator::LocalTalkCoordinator(NotesModel& notes) : m_notes(notes) {}

QString LocalTalkCoordinator::timerText() const { return elapsedTimerText(m_seconds); }

void LocalTalkCoordinator::newSession() {
    if (hasActiveWork()) return;
    m_session.reset();
    m_seconds = 0;
    m_status = QStringLiteral("Ready to talk");
    Q_EMIT changed();
}

void RetiredLocalTalkModel::removeAtLaunch(const QString&) {}

} // namespace vellora
