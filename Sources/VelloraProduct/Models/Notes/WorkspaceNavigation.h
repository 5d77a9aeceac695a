#pragma once

#include "VelloraProduct/Models/Notes/CaptureSurface.h"
#include "VelloraProduct/Models/Notes/SettingsPane.h"
#include "VelloraProduct/Models/Notes/WindowLayout.h"

#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

// Where the main window is: the library section, the selected note, the
// session shown in detail, the settings pane asked for, the capture panel,
// the window's layout and the Talk side panel. Plain state with setters that
// emit only on change; the notes model owns it and re-emits its signals under
// its own names. Main thread only.
class WorkspaceNavigation final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& section() const noexcept { return m_section; }
    void setSection(const QString& value);
    const std::optional<QString>& selection() const noexcept { return m_selection; }
    void setSelection(std::optional<QString> value);
    const std::optional<QString>& sessionDetailID() const noexcept { return m_sessionDetailID; }
    void setSessionDetailID(std::optional<QString> value);
    const std::optional<SettingsPane>& settingsPane() const noexcept { return m_settingsPane; }
    void setSettingsPane(std::optional<SettingsPane> value);
    CaptureSurface captureSurface() const noexcept { return m_captureSurface; }
    void setCaptureSurface(CaptureSurface value);
    WindowLayout windowLayout() const noexcept { return m_windowLayout; }
    void setWindowLayout(WindowLayout value);
    // The Talk side panel: whether the conversation belongs to the main
    // window's workspace, and whether the panel is shown there.
    bool talkUsesWorkspace() const noexcept { return m_talkUsesWorkspace; }
    void setTalkUsesWorkspace(bool value);
    bool talkWorkspaceVisible() const noexcept { return m_talkWorkspaceVisible; }
    void setTalkWorkspaceVisible(bool value);

Q_SIGNALS:
    void sectionChanged();
    void selectionChanged();
    void sessionDetailIDChanged();
    void settingsPaneChanged();
    void captureSurfaceChanged();
    void windowLayoutChanged();
    void talkUsesWorkspaceChanged();
    void talkWorkspaceVisibleChanged();

private:
    QString m_section = QStringLiteral("notes");
    std::optional<QString> m_selection;
    std::optional<QString> m_sessionDetailID;
    std::optional<SettingsPane> m_settingsPane;
    CaptureSurface m_captureSurface = CaptureSurface::hidden;
    WindowLayout m_windowLayout = WindowLayout::full();
    bool m_talkUsesWorkspace = false;
    bool m_talkWorkspaceVisible = false;
};

} // namespace vellora
