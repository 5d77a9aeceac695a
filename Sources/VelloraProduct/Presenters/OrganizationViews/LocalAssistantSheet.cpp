/*
 * Writes an assistant's result back into a note only while the snapshot taken for the sheet still
 * matches the draft, and keeps a sentence to show when it cannot. It also starts the instruction
 * load for a view that comes on screen.
 */
#include "VelloraProduct/Presenters/OrganizationViews/LocalAssistantSheet.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"

namespace vellora {

void LocalAssistantSheet::refuse(const QString& sentence) {
    m_applyError = sentence;
    Q_EMIT changed();
}

bool LocalAssistantSheet::apply(bool replace, const QString& result) {
    NotesHost* notes = m_notes;
    // The generation and the body must both match, and the note must still be selected, local and
    // not deleted, so a result never lands on text it was not made from.
    const auto unchanged = [&] {
        if (!notes || !notes->isLocal() || notes->navigation().selection() != m_noteID) return false;
        const auto found = notes->drafts().find(m_noteID);
        if (found == notes->drafts().end()) return false;
        const NoteDraft& draft = found->second;
        return draft.generation == m_sourceGeneration && draft.body == m_sourceBody && !draft.base.isDeleted();
    };
    if (!unchanged()) {
        refuse(changedMessage);
        return false;
    }
    // Source "A" and result "B" give "A", an empty line, then "B".
    const QString body = replace ? result : m_sourceBody + QStringLiteral("\n\n") + result;
    if (!notes->edit(NoteField::Body, body)) {
        refuse(busyMessage);
        return false;
    }
    return true;
}

VoiceOrganizationModel* VoiceInstructionSettingsModel::organization() const {
    return m_notes ? &m_notes->organization() : nullptr;
}

void VoiceInstructionSettingsModel::appeared() {
    if (VoiceOrganizationModel* model = organization()) model->loadInstructions();
}

} // namespace vellora
