#pragma once

#include "VelloraSessionCore/VoiceSession.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

class NotesModel;

// The local recording model, in its initial form: nothing records yet, so
// nothing is ever busy, the phase stays ready and no recording may start.
// Main thread only; holds the notes model without owning it.
class VoiceCaptureModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool isRecordingBusy READ isRecordingBusy NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    enum class Phase { ready, preparing, capturing, transcribing, saved, failed };
    Q_ENUM(Phase)

    explicit VoiceCaptureModel(NotesModel& notes);

    // Any voice work: a local recording, local talk work, a cloud
    // conversation or a cloud recording.
    bool isBusy() const;
    // Preparing, capturing or transcribing.
    bool isRecordingBusy() const;
    bool canStart() const { return false; }
    Phase phase() const noexcept { return m_phase; }
    // Whether the local speech model is ready for use.
    bool modelReady() const noexcept { return false; }
    // The recording language setting as stored.
    const QString& language() const noexcept { return m_language; }
    VoiceSessionMode mode() const noexcept { return m_mode; }
    void setMode(VoiceSessionMode mode);
    // The session the record page shows, if any.
    const std::optional<VoiceSession>& selected() const noexcept { return m_selected; }
    QString timerText() const;
    const QString& status() const noexcept { return m_status; }

    QCoro::Task<> start();
    QCoro::Task<> stop();

    // Forgets what the recording pages show for the previous account or
    // library, unless voice work runs.
    void clearWorkspacePresentation();

Q_SIGNALS:
    // Sent just after any published reading changed.
    void changed();
    // Sent when a recording's note was saved.
    void recordingSaved();

private:
    NotesModel& m_notes;
    Phase m_phase = Phase::ready;
    VoiceSessionMode m_mode = VoiceSessionMode::record;
    std::optional<VoiceSession> m_selected;
    qint64 m_seconds = 0;
    QString m_status = QStringLiteral("Ready to record");
    QString m_language;
};

// "%02d:%02d" of whole minutes and remaining seconds.
QString elapsedTimerText(qint64 seconds);

} // namespace vellora
