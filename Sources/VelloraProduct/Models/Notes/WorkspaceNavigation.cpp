/*
 * Each setter hands its member and the new value to assignIfChanged and emits the matching signal
 * only when that reports a change, so repeating a value wakes no listener. The combined page move
 * goes through the same setters, which makes it a series of separate signals and not one atomic
 * change.
 */
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"

#include "VelloraSupport/AssignIfChanged.h"

namespace vellora {

void WorkspaceNavigation::setSection(const QString& value) {
    if (assignIfChanged(m_section, value)) Q_EMIT sectionChanged();
}

// Listeners to sectionChanged run while the old selection, session detail and search are still in
// place. With the default PageMove the first two are then cleared and the search is kept.
void WorkspaceNavigation::show(const QString& section, PageMove clears) {
    setSection(section);
    if (clears.selection) setSelection(std::nullopt);
    if (clears.sessionDetail) setSessionDetailID(std::nullopt);
    if (clears.search) setSearch(QString());
}

void WorkspaceNavigation::setSearch(const QString& value) {
    if (assignIfChanged(m_search, value)) Q_EMIT searchChanged();
}

void WorkspaceNavigation::setSelection(std::optional<QString> value) {
    if (assignIfChanged(m_selection, std::move(value))) Q_EMIT selectionChanged();
}

void WorkspaceNavigation::setSessionDetailID(std::optional<QString> value) {
    if (assignIfChanged(m_sessionDetailID, std::move(value))) Q_EMIT sessionDetailIDChanged();
}

void WorkspaceNavigation::setSettingsPane(std::optional<SettingsPane> value) {
    if (assignIfChanged(m_settingsPane, value)) Q_EMIT settingsPaneChanged();
}

void WorkspaceNavigation::setCaptureSurface(CaptureSurface value) {
    if (assignIfChanged(m_captureSurface, value)) Q_EMIT captureSurfaceChanged();
}

// Layout equality ignores the kind of a full layout, so {false, record} and {false, talk} count as
// the same layout.
void WorkspaceNavigation::setWindowLayout(WindowLayout value) {
    if (assignIfChanged(m_windowLayout, value)) Q_EMIT windowLayoutChanged();
}

void WorkspaceNavigation::setTalkUsesWorkspace(bool value) {
    if (assignIfChanged(m_talkUsesWorkspace, value)) Q_EMIT talkUsesWorkspaceChanged();
}

void WorkspaceNavigation::setTalkWorkspaceVisible(bool value) {
    if (assignIfChanged(m_talkWorkspaceVisible, value)) Q_EMIT talkWorkspaceVisibleChanged();
}

} // namespace vellora
