#pragma once

#include "VelloraProduct/Models/Notes/CaptureSurface.h"
#include "VelloraProduct/Models/Notes/SettingsPane.h"
#include "VelloraProduct/Models/Notes/WindowLayout.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace vellora {

// What a page move takes away as it changes the section: the selected note
// and the session shown in detail unless kept, the search only when asked.
struct PageMove {
    bool selection = true;
    bool sessionDetail = true;
    bool search = false;
};

// Where the main window is: the library section and its search, the selected
// note, the session shown in detail, the settings pane asked for, the capture panel,
// the window's layout and the Talk side panel. Plain state with setters that
// emit only on change; the notes model owns it and hands it out as
// `navigation`. Main thread only.
class WorkspaceNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the notes model")
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString selection READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString sessionDetailID READ sessionDetailIDText NOTIFY sessionDetailIDChanged)
    Q_PROPERTY(bool talkUsesWorkspace READ talkUsesWorkspace WRITE setTalkUsesWorkspace NOTIFY talkUsesWorkspaceChanged)
    Q_PROPERTY(
        bool talkWorkspaceVisible READ talkWorkspaceVisible WRITE setTalkWorkspaceVisible NOTIFY talkWorkspaceVisibleChanged)

public:
    using QObject::QObject;

    const QString& section() const noexcept { return m_section; }
    void setSection(const QString& value);
    // The user moves to `section`: the section first, then the selection,
    // the session detail and the search as `clears` says.
    void show(const QString& section, PageMove clears = {});
    const QString& search() const noexcept { return m_search; }
    void setSearch(const QString& value);
    const std::optional<QString>& selection() const noexcept { return m_selection; }
    QString selectionText() const { return m_selection.value_or(QString()); }
    void setSelection(std::optional<QString> value);
    const std::optional<QString>& sessionDetailID() const noexcept { return m_sessionDetailID; }
    QString sessionDetailIDText() const { return m_sessionDetailID.value_or(QString()); }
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
    void searchChanged();
    void selectionChanged();
    void sessionDetailIDChanged();
    void settingsPaneChanged();
    void captureSurfaceChanged();
    void windowLayoutChanged();
    void talkUsesWorkspaceChanged();
    void talkWorkspaceVisibleChanged();

private:
    QString m_section = QStringLiteral("notes");
    QString m_search;
    std::optional<QString> m_selection;
    std::optional<QString> m_sessionDetailID;
    std::optional<SettingsPane> m_settingsPane;
    CaptureSurface m_captureSurface = CaptureSurface::hidden;
    WindowLayout m_windowLayout = WindowLayout::full();
    bool m_talkUsesWorkspace = false;
    bool m_talkWorkspaceVisible = false;
};

} // namespace vellora
