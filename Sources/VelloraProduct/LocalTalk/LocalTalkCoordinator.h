#pragma once

#include "VelloraSessionCore/VoiceSession.h"

#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

class NotesModel;

// The local conversation coordinator, in its initial form: no conversation
// runs, so it never holds work. Main thread only; holds the notes model
// without owning it.
class LocalTalkCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveWork READ hasActiveWork NOTIFY changed)
    Q_PROPERTY(QString timerText READ timerText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    enum class Phase { ready, preparing, listening, stopping, paused, failed };
    Q_ENUM(Phase)

    explicit LocalTalkCoordinator(NotesModel& notes);

    Phase phase() const noexcept { return Phase::ready; }
    bool hasActiveWork() const noexcept { return false; }
    bool isBusy() const noexcept { return hasActiveWork(); }
    // The conversation shown, if any.
    const std::optional<VoiceSession>& session() const noexcept { return m_session; }
    QString timerText() const;
    const QString& status() const noexcept { return m_status; }

    // Without active work: clears the shown conversation, status "Ready to talk".
    void newSession();
    // Shows a saved local conversation; only without active work, in the
    // local library, for a talk session held on this computer.
    void select(const VoiceSession& session);

Q_SIGNALS:
    void changed();

private:
    NotesModel& m_notes;
    std::optional<VoiceSession> m_session;
    qint64 m_seconds = 0;
    QString m_status = QStringLiteral("Ready to talk");
};

// The folder of the retired conversation model; in this form there is none
// to remove, so the launch step returns at once.
struct RetiredLocalTalkModel {
    static void removeAtLaunch(const QString& bundleID);
};

} // namespace vellora
