/*
 * Clearing resets the edit flag, then emits changed() even if it was already false.
 */
#include "VelloraProduct/Organization/VoiceOrganizationModel.h"

namespace vellora {

VoiceOrganizationModel::VoiceOrganizationModel(NotesModel& notes) : m_notes(notes) {}

void VoiceOrganizationModel::clearWorkspacePresentation() {
    m_instructionsDirty = false;
    Q_EMIT changed();
}

} // namespace vellora
