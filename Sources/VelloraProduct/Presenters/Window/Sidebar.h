#pragma once

#include "VelloraProduct/Store/LibraryNote.h"
#include "NotesLib/NoteLabel.h"
#include "VelloraProduct/Models/Notes/SettingsPane.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vellora {

// The three fixed rows at the top of the sidebar.
enum class SidebarDestination { newSession, notes, sessions };

namespace Sidebar {

struct Destination {
    SidebarDestination destination;
    QString rawValue;
    QString title;
    QString symbol;
    QString section;
};

const std::array<Destination, 3>& destinations();
const Destination& destination(SidebarDestination destination);
std::optional<SidebarDestination> fromRawValue(const QString& raw);
// The row that owns a section: "trash" belongs to Notes; settings and label
// sections to no row.
std::optional<SidebarDestination> owning(const QString& section);

// The five most recently updated notes not in the Trash: by the parsed
// update instant, ties by id descending; stamps that do not parse last, in
// descending text order.
std::vector<LibraryNote> recent(const std::vector<LibraryNote>& notes);

// The same five kept as the list changes, from the instants each note
// parsed when it was read: a change of one note costs that note, and a scan of the
// instants only when one of the five falls back or goes to the Trash.
class RecentNotes {
public:
    void reset(const std::vector<LibraryNote>& notes);
    // The note at `at` was replaced; true when the five or their texts changed.
    bool changed(std::size_t at, const std::vector<LibraryNote>& notes);
    // Positions in the list, most recent first.
    std::vector<std::size_t> positions() const;

private:
    struct Entry {
        std::size_t at;
        std::optional<qint64> updated;
        QString updatedAt;
        QString id;
    };
    static Entry entry(std::size_t at, const LibraryNote& note);
    static bool ahead(const Entry& a, const Entry& b);
    void insert(Entry entry);

    std::vector<Entry> m_top;
};
// The open note when it is one of `recent` on the notes page.
std::optional<QString> recentSelection(const QString& section, const std::optional<QString>& selection,
                                       const std::vector<LibraryNote>& recent);
// All labels when expanded, otherwise the first five.
std::vector<notes::NoteLabel> shownLabels(const std::vector<notes::NoteLabel>& labels, bool expanded);
bool offersShowAll(const std::vector<notes::NoteLabel>& labels);

enum class Move { up, down, left, right };
// The section an arrow key opens in the navigation list, none when it does
// nothing (not in the list, or past either end).
std::optional<QString> arrowTarget(const QString& section, const std::vector<notes::NoteLabel>& shown, Move move);

// Settings panes: those of the library, the one shown, and arrow keys.
std::vector<SettingsPane> availablePanes(bool local);
SettingsPane currentPane(const std::optional<SettingsPane>& chosen, bool local);
std::optional<SettingsPane> arrowPane(SettingsPane current, bool local, Move move);
QString paneTitle(SettingsPane pane);
QString paneSymbol(SettingsPane pane);
QString paneKey(SettingsPane pane);
std::optional<SettingsPane> paneFromKey(const QString& key);

} // namespace Sidebar
} // namespace vellora
