/*
 * Tracks what the local recording pages show and when voice work counts as running. The phase
 * alone decides whether the recorder is busy; isBusy() widens that to the talk and cloud models
 * reached through the notes model. What changes here is written first and announced once through
 * changed().
 */
#include "VelloraProduct/Recording/VoiceCaptureModel.h"

#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"

namespace vellora {

QString elapsedTimerText(qint64 seconds) {
    // Minutes never roll over into hours: 3725 seconds reads "62:05". A negative count reads
    // "00:00".
    if (seconds < 0) seconds = 0;
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

VoiceCaptureModel::VoiceCaptureModel(NotesModel& notes) : m_notes(notes) {}

bool VoiceCaptureModel::isRecordingBusy() const {
    return m_phase == Phase::preparing || m_phase == Phase::capturing || m_phase == Phase::transcribing;
}

bool VoiceCaptureModel::isBusy() const {
    return isRecordingBusy() || m_notes.talk().hasActiveWork() || m_notes.cloudTalk().isBusy() ||
           m_notes.cloudRecord().isBusy();
}

void VoiceCaptureModel::setMode(VoiceSessionMode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    Q_EMIT changed();
}

QString VoiceCaptureModel::timerText() const { return elapsedTimerText(m_seconds); }

QCoro::Task<> VoiceCaptureModel::start() { co_return; }
QCoro::Task<> VoiceCaptureModel::stop() { co_return; }

void VoiceCaptureModel::clearWorkspacePresentation() {
    // Clearing while voice work runs would wipe the page that shows it, so the call then does
    // nothing. The chosen mode survives a clear.
    if (isBusy()) return;
    m_notes.cloudRecord().clearPresentation();
    m_selected.reset();
    m_seconds = 0;
    m_phase = Phase::ready;
    m_status = QStringLiteral("Ready to record");
    Q_EMIT changed();
}

} // namespace vellora
