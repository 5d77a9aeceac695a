/*
 * Supplies the sidebar's fixed rows, label rows, recent notes, Settings panes and arrow-key steps
 * as plain functions that take the current state and return what to show. RecentNotes is the one
 * stateful part: reset() ranks a whole list, changed() adjusts the ranking for one replaced note,
 * and both order entries through ahead(). It holds positions, not notes, so each call must be
 * given the list those positions refer to, and reset() must run again once notes are added,
 * removed or moved. The arrow functions return nothing when a step would leave the list, and
 * callers then stay where they are.
 */
#include "VelloraProduct/Presenters/Window/Sidebar.h"

#include <algorithm>

namespace vellora::Sidebar {

const std::array<Destination, 3>& destinations() {
    // Built on the first call and kept for the life of the program, so references to the rows stay
    // valid.
    static const std::array<Destination, 3> rows{{
        {SidebarDestination::newSession, QStringLiteral("newSession"), QStringLiteral("New Session"),
         QStringLiteral("square.and.pencil"), QStringLiteral("capture")},
        {SidebarDestination::notes, QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("doc.text"),
         QStringLiteral("notes")},
        {SidebarDestination::sessions, QStringLiteral("sessions"), QStringLiteral("Sessions"),
         QStringLiteral("clock.arrow.circlepath"), QStringLiteral("sessions")},
    }};
    return rows;
}

// Indexes by the enumerator's value, so the rows above must stay in the order SidebarDestination
// declares them: sessions is 2 and must be the third row.
const Destination& destination(SidebarDestination destination) { return destinations()[static_cast<std::size_t>(destination)]; }

std::optional<SidebarDestination> fromRawValue(const QString& raw) {
    for (const auto& row : destinations())
        if (row.rawValue == raw) return row.destination;
    return std::nullopt;
}

std::optional<SidebarDestination> owning(const QString& section) {
    // The Trash has no row of its own, so it lights up Notes, and arrow keys pressed there start
    // from Notes.
    if (section == QLatin1String("trash")) return SidebarDestination::notes;
    for (const auto& row : destinations())
        if (row.section == section) return row.destination;
    return std::nullopt;
}

namespace {
constexpr std::size_t recentCount = 5;
} // namespace

// One-off form of RecentNotes: ranks the list from scratch and returns copies of the notes, fewer
// than five when the list has fewer outside the Trash.
std::vector<LibraryNote> recent(const std::vector<LibraryNote>& notes) {
    RecentNotes kept;
    kept.reset(notes);
    std::vector<LibraryNote> result;
    for (const std::size_t at : kept.positions()) result.push_back(notes[at]);
    return result;
}

RecentNotes::Entry RecentNotes::entry(std::size_t at, const LibraryNote& note) {
    // The text of a stamp is compared only when it does not parse.
    const std::optional<qint64> updated = note.updatedInstant();
    // The text is kept only for a stamp that did not parse; for a parsed one it stays empty, and
    // ahead() never reads it.
    return {at, updated, updated ? QString() : note.updatedAt(), note.id};
}

// By the parsed update instant, ties by id descending; stamps that do not
// parse last, in descending text order.
bool RecentNotes::ahead(const Entry& a, const Entry& b) {
    // Settled before any value is compared, so that a parsed stamp never meets an unparsed one
    // further down and the order stays consistent for the binary search in insert().
    if (a.updated.has_value() != b.updated.has_value()) return a.updated.has_value();
    if (a.updated && *a.updated != *b.updated) return *a.updated > *b.updated;
    if (!a.updated && a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    if (a.id != b.id) return a.id > b.id;
    // Position is the last resort, so two different entries never rank as equal, even with the
    // same id.
    return a.at < b.at;
}

// Keeps m_top sorted by ahead() and at most five long. With five kept, an entry that belongs at
// index 2 makes six and the last is dropped; one that belongs at index 5 is turned away before
// anything moves.
void RecentNotes::insert(Entry entry) {
    const auto place = std::upper_bound(m_top.begin(), m_top.end(), entry, ahead);
    if (place - m_top.begin() >= std::ptrdiff_t(recentCount)) return;
    m_top.insert(place, std::move(entry));
    if (m_top.size() > recentCount) m_top.pop_back();
}

void RecentNotes::reset(const std::vector<LibraryNote>& notes) {
    m_top.clear();
    // From the end: notes listed in the order they were made have rising
    // identifiers, so among many sharing one instant (one change to many
    // notes) the first met is the one ahead, and the rest are passed over
    // without building an entry each.
    for (std::size_t i = notes.size(); i-- > 0;) {
        if (notes[i].isDeleted()) continue;
        if (m_top.size() == recentCount) {
            // Most notes are behind the fifth: compare before building an
            // entry.
            const Entry& last = m_top.back();
            const auto updated = notes[i].updatedInstant();
            // Skips only what is surely behind the fifth. If the fifth has instant 100 and id "m",
            // a note at 90, one at 100 with id "c" or one without a parsed instant is passed over.
            // When the fifth itself has no parsed instant, the texts have to be compared, so the
            // note goes on to insert().
            if (last.updated && (!updated || *updated < *last.updated || (*updated == *last.updated && notes[i].id < last.id)))
                continue;
        }
        insert(entry(i, notes[i]));
    }
}

// Expects the list to have the same length and order as at the last reset(), with only the note at
// `at` replaced. A position past the end is ignored.
bool RecentNotes::changed(std::size_t at, const std::vector<LibraryNote>& notes) {
    if (at >= notes.size()) return false;
    const LibraryNote& note = notes[at];
    Entry now = entry(at, note);
    const auto kept = std::find_if(m_top.begin(), m_top.end(), [&](const Entry& e) { return e.at == at; });
    if (kept == m_top.end()) {
        if (note.isDeleted()) return false;
        // A note from outside can only push its way in past the fifth. While fewer than five are
        // kept, there is room for it whatever its stamp.
        if (m_top.size() == recentCount && !ahead(now, m_top.back())) return false;
        insert(std::move(now));
        return true;
    }
    const Entry before = *kept;
    m_top.erase(kept);
    // Still ahead of every note outside the five unless it fell back: then
    // the sixth is unknown and the list is read again.
    if (!note.isDeleted() && !ahead(before, now))
        insert(std::move(now));
    else
        reset(notes);
    // True even when the order is the same, since the replaced note may have a new title.
    return true;
}

std::vector<std::size_t> RecentNotes::positions() const {
    std::vector<std::size_t> result;
    for (const Entry& e : m_top) result.push_back(e.at);
    return result;
}

std::optional<QString> recentSelection(const QString& section, const std::optional<QString>& selection,
                                       const std::vector<LibraryNote>& recent) {
    // Only the notes page counts: a note selected in the Trash or under a label is not marked as
    // recent.
    if (section != QLatin1String("notes") || !selection) return std::nullopt;
    for (const auto& note : recent)
        if (note.id == *selection) return selection;
    return std::nullopt;
}

std::vector<notes::NoteLabel> shownLabels(const std::vector<notes::NoteLabel>& labels, bool expanded) {
    if (expanded || labels.size() <= 5) return labels;
    return {labels.begin(), labels.begin() + 5};
}

// Goes with the limit in shownLabels(): five labels are all shown already, while a sixth is the
// first one hidden. Change the two together.
bool offersShowAll(const std::vector<notes::NoteLabel>& labels) { return labels.size() >= 6; }

namespace {
// Left and right count as a step of 0, so they land on the entry they started from.
int step(Move move) {
    switch (move) {
    case Move::up:
        return -1;
    case Move::down:
        return 1;
    default:
        return 0;
    }
}
} // namespace

// Walks the fixed rows followed by the visible labels as one list. With a single label Work the
// keys are capture, notes, sessions, label:Work, so down from "trash", which counts as notes,
// gives sessions. Settings, or a label hidden while the list is collapsed, is not among the keys
// and gives nothing.
std::optional<QString> arrowTarget(const QString& section, const std::vector<notes::NoteLabel>& shown, Move move) {
    std::vector<QString> keys;
    for (const auto& row : destinations()) keys.push_back(row.section);
    for (const auto& label : shown) keys.push_back(QStringLiteral("label:") + label.name);
    const auto owner = owning(section);
    const QString current = owner ? destination(*owner).section : section;
    const auto found = std::find(keys.begin(), keys.end(), current);
    if (found == keys.end()) return std::nullopt;
    const auto target = (found - keys.begin()) + step(move);
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(keys.size())) return std::nullopt;
    return keys[static_cast<std::size_t>(target)];
}

std::vector<SettingsPane> availablePanes(bool local) {
    using P = SettingsPane;
    if (local) return {P::general, P::audio, P::models, P::instructions, P::account};
    return {P::general, P::talk, P::usage, P::account};
}

// A choice the library does not offer falls back to the first pane: talk chosen with a local
// library shows general. Both lists in availablePanes() must keep at least one pane for front() to
// be valid.
SettingsPane currentPane(const std::optional<SettingsPane>& chosen, bool local) {
    const auto panes = availablePanes(local);
    if (chosen && std::find(panes.begin(), panes.end(), *chosen) != panes.end()) return *chosen;
    return panes.front();
}

std::optional<SettingsPane> arrowPane(SettingsPane current, bool local, Move move) {
    const auto panes = availablePanes(local);
    const auto found = std::find(panes.begin(), panes.end(), current);
    if (found == panes.end()) return std::nullopt;
    // In the cloud list account has index 3, so down gives 4, the size of the list, and no pane;
    // there is no wrapping round to the top.
    const auto target = (found - panes.begin()) + step(move);
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(panes.size())) return std::nullopt;
    return panes[static_cast<std::size_t>(target)];
}

namespace {
struct PaneRow {
    SettingsPane pane;
    const char* key;
    const char* title;
    const char* symbol;
};
// row() indexes this table by the pane's numeric value, so its order must match the declaration of
// SettingsPane. The keys are also what paneFromKey() reads back, so each must stay unique.
constexpr PaneRow paneRows[] = {
    {SettingsPane::general, "general", "General", "gearshape"},
    {SettingsPane::audio, "audio", "Audio", "mic"},
    {SettingsPane::models, "models", "Models", "cpu"},
    {SettingsPane::instructions, "instructions", "Agent Instructions", "list.bullet.rectangle"},
    {SettingsPane::talk, "talk", "Talk", "waveform"},
    {SettingsPane::usage, "usage", "Usage", "chart.bar"},
    {SettingsPane::account, "account", "Account", "person.crop.circle"},
};
const PaneRow& row(SettingsPane pane) { return paneRows[static_cast<int>(pane)]; }
} // namespace

QString paneTitle(SettingsPane pane) { return QString::fromLatin1(row(pane).title); }
QString paneSymbol(SettingsPane pane) { return QString::fromLatin1(row(pane).symbol); }
QString paneKey(SettingsPane pane) { return QString::fromLatin1(row(pane).key); }
// Matches the key exactly, case included, whether or not the current library offers that pane;
// currentPane() settles that.
std::optional<SettingsPane> paneFromKey(const QString& key) {
    for (const auto& r : paneRows)
        if (key == QLatin1String(r.key)) return r.pane;
    return std::nullopt;
}

} // namespace vellora::Sidebar
