/*
 * Holds the conversation on show and its status text, and emits changed after each accepted call
 * so that bound properties are read again.
 */
#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraProduct/Notes/NotesModel.h"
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

void LocalTalkCoordinator::select(const VoiceSession& session) {
    // A session that fails a condition leaves the shown one in place and emits nothing; status and
    // seconds stay as they were either way.
    if (hasActiveWork() || !m_notes.isLocal() || session.mode != VoiceSessionMode::talk ||
        session.execution != VoiceExecution::local)
        return;
    m_session = session;
    Q_EMIT changed();
}

void RetiredLocalTalkModel::removeAtLaunch(const QString&) {}

} // namespace vellora
