/*
 * Holds what the workspace is showing and signals each part that really changes. The setters share
 * one path: assign() compares, stores and reports, and the setter emits its own signal only on a
 * difference. The new value is in place before the signal, so a slot that reads it back sees the
 * new state.
 */
#include "VelloraProduct/Notes/WorkspaceNavigation.h"

namespace vellora {

namespace {

// Stores `value` and tells whether it differed.
template <typename T>
bool assign(T& member, T value) {
    // Stopping on an equal value also ends loops in which a slot sets the same value again.
    if (member == value) return false;
    member = std::move(value);
    return true;
}

} // namespace

void WorkspaceNavigation::setSection(const QString& value) {
    if (assign(m_section, value)) Q_EMIT sectionChanged();
}

// No selection and an empty string are different values, so going from one to the other emits.
void WorkspaceNavigation::setSelection(std::optional<QString> value) {
    if (assign(m_selection, std::move(value))) Q_EMIT selectionChanged();
}

void WorkspaceNavigation::setSessionDetailID(std::optional<QString> value) {
    if (assign(m_sessionDetailID, std::move(value))) Q_EMIT sessionDetailIDChanged();
}

void WorkspaceNavigation::setSettingsPane(std::optional<SettingsPane> value) {
    if (assign(m_settingsPane, value)) Q_EMIT settingsPaneChanged();
}

void WorkspaceNavigation::setCaptureSurface(CaptureSurface value) {
    if (assign(m_captureSurface, value)) Q_EMIT captureSurfaceChanged();
}

void WorkspaceNavigation::setWindowLayout(WindowLayout value) {
    if (assign(m_windowLayout, value)) Q_EMIT windowLayoutChanged();
}

void WorkspaceNavigation::setTalkUsesWorkspace(bool value) {
    if (assign(m_talkUsesWorkspace, value)) Q_EMIT talkUsesWorkspaceChanged();
}

void WorkspaceNavigation::setTalkWorkspaceVisible(bool value) {
    if (assign(m_talkWorkspaceVisible, value)) Q_EMIT talkWorkspaceVisibleChanged();
}

} // namespace vellora
