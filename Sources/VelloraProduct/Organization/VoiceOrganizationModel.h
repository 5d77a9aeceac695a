#pragma once

#include <QObject>

namespace vellora {

class NotesModel;

// The note organization model, in its initial form: no agent instructions
// are being edited. Main thread only; holds the notes model without owning it.
class VoiceOrganizationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool instructionsDirty READ instructionsDirty NOTIFY changed)
public:
    explicit VoiceOrganizationModel(NotesModel& notes);

    // The agent instructions being edited differ from the saved ones.
    bool instructionsDirty() const noexcept { return m_instructionsDirty; }

    // Forgets the presented instructions, their draft, history and counts.
    void clearWorkspacePresentation();

Q_SIGNALS:
    void changed();

private:
    NotesModel& m_notes;
    bool m_instructionsDirty = false;
};

} // namespace vellora
