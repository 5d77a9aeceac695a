/*
 * Turns the notes model's library, navigation and account into the rows and selection the sidebar
 * binds to, and turns clicks and keys into navigation changes. The getters compute their values
 * afresh on each read, while the constructor connects the model's signals to the matching change
 * signals. Actions write to the navigation or the model and do not touch the shown selection
 * themselves; it follows through those signals. The recent notes are the exception to computing
 * afresh: their ranking is kept in m_recent and must be updated before the rows or the selection
 * are announced.
 */
#include "VelloraProduct/Presenters/Window/SidebarPresenter.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

namespace {

// Must match the prefix Sidebar::arrowTarget() puts before a label's name, since selection() cuts
// it off again.
const QString labelPrefix = QStringLiteral("label:");

} // namespace

SidebarPresenter::SidebarPresenter(NotesModel& model, NotesWindowCommand& commands)
    : m_model(model), m_commands(commands), m_lastSection(model.navigation().section()) {
    // Filled before the rows are taken, as recentRows() reads the positions kept here. The rows
    // taken next are the baseline that later changes are compared with.
    m_recent.reset(m_model.notes());
    m_shownRecentRows = recentRows();
    const LibraryDrafts& library = m_model.library();
    const WorkspaceNavigation& navigation = m_model.navigation();
    // The five recent notes decide whether a selected note is shown as a
    // recent row or under Notes, so the selection follows them too. The
    // rows are told only when they read otherwise: the sidebar makes every
    // row again for a new list, and most changes of the library (a label
    // renamed on notes further down, a list read again) leave the five as
    // they were.
    const auto recentMoved = [this] {
        // A row holds only id and title, so a new update instant on the note already at the top
        // changes no row and only the selection is announced.
        QList<RecentRow> rows = recentRows();
        if (rows != m_shownRecentRows) {
            m_shownRecentRows = std::move(rows);
            Q_EMIT recentRowsChanged();
        }
        Q_EMIT selectionChanged();
    };
    // The whole list may have changed, so the old positions mean nothing and the ranking is
    // rebuilt before anything is told.
    connect(&library, &LibraryDrafts::notesChanged, this, [this, recentMoved] {
        m_recent.reset(m_model.notes());
        recentMoved();
    });
    // Only one note changed: an id that is not in the index, or a note that stays outside the
    // five, ends here without a signal.
    connect(&library, &LibraryDrafts::noteChanged, this, [this, recentMoved](const QString& id) {
        const auto at = m_model.noteIndex().find(id);
        if (at && m_recent.changed(*at, m_model.notes())) recentMoved();
    });
    connect(&navigation, &WorkspaceNavigation::sectionChanged, this, &SidebarPresenter::sectionMoved);
    for (auto signal : {&WorkspaceNavigation::sectionChanged, &WorkspaceNavigation::selectionChanged})
        connect(&navigation, signal, this, &SidebarPresenter::selectionChanged);
    connect(&library, &LibraryDrafts::labelsChanged, this, &SidebarPresenter::labelRowsChanged);
    connect(&library, &LibraryDrafts::labelsChanged, this, &SidebarPresenter::showAllTitleChanged);
    // The panes offered follow where the library runs; the one shown also
    // follows the choice.
    connect(&m_model.account(), &AccountState::isLocalChanged, this, &SidebarPresenter::settingsRowsChanged);
    connect(&m_model.account(), &AccountState::isLocalChanged, this, &SidebarPresenter::selectedPaneChanged);
    connect(&navigation, &WorkspaceNavigation::settingsPaneChanged, this, &SidebarPresenter::selectedPaneChanged);
}

// The signal does not say which section was left, so the previous one is remembered here on each
// move. Going from capture to settings stores "capture" for backToApp() and, with a local library,
// opens the Models pane; going from sessions stores "sessions" and leaves the pane as it was. A
// move from settings to settings must not overwrite the stored section, or the way back would lead
// to Settings itself.
void SidebarPresenter::sectionMoved() {
    const QString previous = m_lastSection;
    const QString now = m_model.navigation().section();
    m_lastSection = now;
    if (now == QLatin1String("settings") && previous != QLatin1String("settings")) {
        m_sectionBeforeSettings = previous;
        if (previous == QLatin1String("capture") && m_model.isLocal()) m_model.navigation().setSettingsPane(SettingsPane::models);
    }
}

// Positions past the end are dropped: a getter may be read after the list has shrunk but before
// m_recent has been reset.
std::vector<LibraryNote> SidebarPresenter::recentNotes() const {
    std::vector<LibraryNote> recent;
    for (const std::size_t at : m_recent.positions())
        if (at < m_model.notes().size()) recent.push_back(m_model.notes()[at]);
    return recent;
}

QList<DestinationRow> SidebarPresenter::destinations() {
    QList<DestinationRow> rows;
    for (const auto& destination : Sidebar::destinations())
        rows.append({destination.title, destination.symbol, destination.section});
    return rows;
}

QList<LabelRow> SidebarPresenter::labelRows() const {
    QList<LabelRow> rows;
    for (const auto& label : Sidebar::shownLabels(m_model.labels(), m_labelsExpanded)) rows.append({label.name});
    return rows;
}

// Empty when there are five labels or fewer, even while expanded, as there is nothing to hide or
// reveal.
QString SidebarPresenter::showAllTitle() const {
    if (!Sidebar::offersShowAll(m_model.labels())) return {};
    return m_labelsExpanded ? QStringLiteral("Show Less") : QStringLiteral("Show All");
}

QList<RecentRow> SidebarPresenter::recentRows() const {
    QList<RecentRow> rows;
    // "Untitled" is put in for display only; the note keeps its empty title.
    for (const auto& note : recentNotes()) rows.append({note.id, note.title.isEmpty() ? QStringLiteral("Untitled") : note.title});
    return rows;
}

// At most one kind of row is marked. An open note among the five marks its recent row and leaves
// Notes unmarked; an older note marks Notes instead. In "trash" no recent row matches, so Notes is
// marked, and "label:Work" has no owning row and gives the label "Work".
SidebarSelection SidebarPresenter::selection() const {
    const QString& section = m_model.navigation().section();
    SidebarSelection selected;
    selected.recent = Sidebar::recentSelection(section, m_model.navigation().selection(), recentNotes()).value_or(QString());
    if (const auto owner = Sidebar::owning(section);
        owner && !(*owner == SidebarDestination::notes && !selected.recent.isEmpty()))
        selected.destination = Sidebar::destination(*owner).section;
    if (section.startsWith(labelPrefix)) selected.label = section.mid(labelPrefix.size());
    return selected;
}

QList<SettingsRow> SidebarPresenter::settingsRows() const {
    QList<SettingsRow> rows;
    for (const SettingsPane pane : Sidebar::availablePanes(m_model.isLocal()))
        rows.append({Sidebar::paneKey(pane), Sidebar::paneTitle(pane), Sidebar::paneSymbol(pane)});
    return rows;
}

QString SidebarPresenter::selectedPane() const {
    // Resolves a choice the library does not offer to the first pane for display, without writing
    // that back to the navigation.
    return Sidebar::paneKey(Sidebar::currentPane(m_model.navigation().settingsPane(), m_model.isLocal()));
}

void SidebarPresenter::open(const QString& section) {
    // Does nothing only when the bare section is already showing. With a note selected or a
    // session's detail open, clicking the same row still goes through show().
    if (m_model.navigation().section() == section && !m_model.navigation().selection() && !m_model.navigation().sessionDetailID())
        return;
    m_model.navigation().show(section);
}

// An id that is no longer in the index is ignored.
void SidebarPresenter::openRecent(const QString& id) {
    const auto at = m_model.noteIndex().find(id);
    if (!at) return;
    // Taken as a copy, because the navigation calls below send signals, and a reference into the
    // list would depend on no handler changing it.
    const LibraryNote note = m_model.notes()[*at];
    m_model.navigation().setSearch(QString());
    m_model.navigation().setSessionDetailID(std::nullopt);
    m_model.navigation().setSection(QStringLiteral("notes"));
    m_model.select(note);
}

namespace {
// Checked before the cast, as the number comes from outside; 0 to 3 follow the declaration order
// of Sidebar::Move.
std::optional<Sidebar::Move> moveOf(int move) {
    if (move < 0 || move > 3) return std::nullopt;
    return static_cast<Sidebar::Move>(move);
}
} // namespace

void SidebarPresenter::arrow(int move) {
    const auto m = moveOf(move);
    if (!m) return;
    // The same labels as labelRows() shows, so the arrow keys cannot step onto a hidden one.
    const auto shown = Sidebar::shownLabels(m_model.labels(), m_labelsExpanded);
    if (const auto target = Sidebar::arrowTarget(m_model.navigation().section(), shown, *m)) open(*target);
}

void SidebarPresenter::settingsArrow(int move) {
    const auto m = moveOf(move);
    if (!m) return;
    // Starts from the pane shown, not the one stored: with talk stored and a local library,
    // General is shown and down leads to Audio.
    const SettingsPane current = Sidebar::currentPane(m_model.navigation().settingsPane(), m_model.isLocal());
    if (const auto pane = Sidebar::arrowPane(current, m_model.isLocal(), *m)) m_model.navigation().setSettingsPane(*pane);
}

void SidebarPresenter::choosePane(const QString& key) {
    if (const auto pane = Sidebar::paneFromKey(key)) m_model.navigation().setSettingsPane(*pane);
}

// Leads to "capture" if no move into Settings has been seen yet.
void SidebarPresenter::backToApp() { m_model.navigation().setSection(m_sectionBeforeSettings); }

void SidebarPresenter::toggleLabels() {
    // Flipped before the signals, since their receivers read the title and the rows straight away.
    m_labelsExpanded = !m_labelsExpanded;
    Q_EMIT showAllTitleChanged();
    Q_EMIT labelRowsChanged();
}

// Ignored while a deletion or a workspace switch is running or the sign-in is showing.
void SidebarPresenter::goTo(int position) {
    if (m_model.deletionInFlight() || m_model.switchingWorkspace() || m_model.showsSignIn()) return;
    static const QString sections[] = {QStringLiteral("capture"), QStringLiteral("notes"), QStringLiteral("sessions"),
                                       QStringLiteral("trash")};
    // Guards the array access below. Position 3 is the Trash, which arrow() cannot reach because
    // it has no row.
    if (position < 0 || position > 3) return;
    // The main window is asked for before the section changes, as the compact layout is the one in
    // use.
    if (m_model.navigation().windowLayout().compact) m_commands.post(NotesWindowCommand::showMainWindow);
    m_model.navigation().show(sections[position]);
}

} // namespace vellora
