#pragma once

#include "VelloraProduct/Presenters/Window/Sidebar.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace vellora {

class NotesModel;
class NotesWindowCommand;

// The window's sidebar, for the workspace and for Settings: the
// destinations, the labels (five, or all when expanded), the five most
// recent notes and the Settings panes, with the clicks and arrow keys that
// move between them. Remembers only whether the labels are expanded and the
// section Settings returns to. Main thread only.
class SidebarPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the window's view")
    // The lists change only with what they list (the labels, the five
    // recent notes), not with the section: a Repeater re-makes every row of
    // a list that changes.
    Q_PROPERTY(QList<vellora::LabelRow> labelRows READ labelRows NOTIFY labelRowsChanged)
    Q_PROPERTY(QString showAllTitle READ showAllTitle NOTIFY showAllTitleChanged)
    Q_PROPERTY(QList<vellora::RecentRow> recentRows READ recentRows NOTIFY recentRowsChanged)
    Q_PROPERTY(vellora::SidebarSelection selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QList<vellora::SettingsRow> settingsRows READ settingsRows NOTIFY settingsRowsChanged)
    Q_PROPERTY(QString selectedPane READ selectedPane NOTIFY selectedPaneChanged)

public:
    SidebarPresenter(NotesModel& model, NotesWindowCommand& commands);

    static QList<DestinationRow> destinations();
    QList<LabelRow> labelRows() const;
    QString showAllTitle() const;
    QList<RecentRow> recentRows() const;
    SidebarSelection selection() const;
    QList<SettingsRow> settingsRows() const;
    // The key of the settings pane shown.
    QString selectedPane() const;

    void open(const QString& section);
    void openRecent(const QString& id);
    // Arrow keys: 0 up, 1 down, 2 left, 3 right.
    void arrow(int move);
    void settingsArrow(int move);
    void choosePane(const QString& key);
    void backToApp();
    void toggleLabels();
    // The Go menu's rows through the keyboard, as the menu does.
    void goTo(int position);

Q_SIGNALS:
    void labelRowsChanged();
    void recentRowsChanged();
    void selectionChanged();
    void showAllTitleChanged();
    void settingsRowsChanged();
    void selectedPaneChanged();

private:
    void sectionMoved();
    std::vector<LibraryNote> recentNotes() const;

    NotesModel& m_model;
    NotesWindowCommand& m_commands;
    QString m_lastSection;
    QString m_sectionBeforeSettings = QStringLiteral("capture");
    bool m_labelsExpanded = false;
    Sidebar::RecentNotes m_recent;
    // The recent rows as last told.
    QList<RecentRow> m_shownRecentRows;
};

} // namespace vellora
