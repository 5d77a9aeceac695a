#pragma once

#include "VelloraProduct/Talk/LiveVoicePeerFactory.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

class NotesModel;

// The cloud recording model, in its initial form: no recording runs, no peer
// factory until the application sets one. Its folder "CloudRecordings" lies
// beside the local library folder. Main thread only; holds the notes model
// without owning it.
class CloudRecordModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
public:
    enum class Phase { ready, preparing, capturing, uploading, working, processing, saved, attention, cancelled };
    Q_ENUM(Phase)

    explicit CloudRecordModel(NotesModel& notes);

    // `changed` announces each change.
    Phase phase() const noexcept { return m_phase; }
    // Preparing, capturing, uploading or working.
    bool isBusy() const noexcept {
        return m_phase == Phase::preparing || m_phase == Phase::capturing || m_phase == Phase::uploading ||
               m_phase == Phase::working;
    }
    // The recording shown produced a note.
    bool notesSaved() const noexcept { return false; }
    const QString& directory() const noexcept { return m_directory; }

    const std::optional<LiveVoicePeerFactory>& peerFactory() const noexcept { return m_peerFactory; }
    void setPeerFactory(LiveVoicePeerFactory factory) { m_peerFactory = std::move(factory); }

    // Forgets what the cloud recording pages show and returns to ready.
    void clearPresentation();
    void clearWorkspacePresentation() { clearPresentation(); }
    // Called once the saved account was confirmed and the library loaded.
    QCoro::Task<> accountConfirmed();

    // Before a system sleep: ends what this model runs (nothing in this form).
    QCoro::Task<> systemWillSleep() { co_return; }

Q_SIGNALS:
    void changed();
    void recordingSaved();

private:
    NotesModel& m_notes;
    Phase m_phase = Phase::ready;
    QString m_directory;
    std::optional<LiveVoicePeerFactory> m_peerFactory;
};

} // namespace vellora
