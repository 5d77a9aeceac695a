/*
 * Presents the notes of the chosen section, or those matching a search, as rows for a list view.
 * Rows are positions in the host's note list, not copies, so they hold only for the list they were
 * read from. reload takes them from the note index or from the first page of a search, and
 * fetchMore adds later pages. A change to one note or draft is announced for its row alone, unless
 * noteChanged finds that the list itself differs. Where a note has a draft, its title, preview and
 * unsaved state come from the draft.
 */
#include "VelloraProduct/Library/LibraryListModel.h"

#include "VelloraProduct/Library/NotePreview.h"
#include "VelloraProduct/Notes/NotesHost.h"
#include "VelloraProduct/Window/ShortDate.h"

#include <algorithm>

namespace vellora {

LibraryListModel::LibraryListModel(NotesHost& notes, QObject* parent) : QAbstractListModel(parent), m_notes(notes) {
    connect(&notes, &NotesHost::notesChanged, this, &LibraryListModel::reload);
    connect(&notes, &NotesHost::sectionChanged, this, &LibraryListModel::reload);
    connect(&notes, &NotesHost::searchChanged, this, &LibraryListModel::reload);
    connect(&notes, &NotesHost::noteChanged, this, &LibraryListModel::noteChanged);
    connect(&notes, &NotesHost::draftChanged, this, &LibraryListModel::draftChanged);
    // Drafts replaced as a whole: only the rows' texts can have changed.
    connect(&notes, &NotesHost::draftsReplaced, this, [this] {
        // Forgotten so that a later draftChanged is not held back by an old record. With no rows
        // there is no valid index to signal, hence the early return.
        m_announced.clear();
        if (rows().empty()) return;
        Q_EMIT dataChanged(index(0), index(int(rows().size()) - 1), {TitleRole, PreviewRole, UnsavedRole});
    });
    reload();
}

const NoteDraft* LibraryListModel::draftOf(const LibraryNote& note) const {
    const auto& drafts = m_notes.drafts();
    const auto found = drafts.find(note.id);
    return found != drafts.end() ? &found->second : nullptr;
}

LibraryListModel::Shown LibraryListModel::shown(const LibraryNote& note) const {
    if (const NoteDraft* draft = draftOf(note)) return {draft->title, draft->body, draft->dirty()};
    return {note.title, note.body(), false};
}

void LibraryListModel::reload() {
    m_announced.clear();
    const auto& notes = m_notes.notes();
    auto source = m_notes.noteIndex().section(notes, m_notes.section());
    const bool searching = !m_notes.search().isEmpty();
    NoteSearch search;
    NoteIndex::Rows found;
    if (searching) {
        search = NoteSearch(m_notes.noteIndex(), notes, m_notes.section(), m_notes.search());
        found = search.next(notes, searchPage);
    }
    // The same positions over a list that was read again: the rows stay,
    // their texts may not.
    const bool same = (searching ? found : *source) == rows();
    // Moves its captures, so it may run only once. In a reset it must run between begin and end.
    // With unchanged rows it still has to run, because noteChanged compares m_source by identity
    // and fetchMore goes on from m_search.
    const auto adopt = [&] {
        m_source = std::move(source);
        m_found = std::move(found);
        m_searching = searching;
        m_search = std::move(search);
    };
    if (same) {
        adopt();
        if (!rows().empty()) Q_EMIT dataChanged(index(0), index(int(rows().size()) - 1));
        return;
    }
    beginResetModel();
    adopt();
    // Pinned notes come first in the order.
    const auto& shown = rows();
    // A binary search for the first note that is not pinned, valid only because of that order:
    // pinned, pinned, plain, plain gives 2.
    m_pinnedCount =
        int(std::partition_point(shown.begin(), shown.end(), [&](std::uint32_t at) { return notes[at].pinned; }) - shown.begin());
    endResetModel();
}

// Goes from id to position to row. The scan is linear, and -1 stands both for an unknown id and
// for a note outside the shown rows.
int LibraryListModel::rowOf(const QString& id) const {
    const auto at = m_notes.noteIndex().find(id);
    if (!at) return -1;
    const auto& shown = rows();
    const auto found = std::find(shown.begin(), shown.end(), std::uint32_t(*at));
    return found == shown.end() ? -1 : int(found - shown.begin());
}

void LibraryListModel::noteChanged(const QString& id) {
    // A note that moved between sections or in the order (the index let go
    // of the section's rows), or that now matches the search differently,
    // is a new list; anything else is its row's change.
    if (m_notes.noteIndex().section(m_notes.notes(), m_notes.section()) != m_source) {
        reload();
        return;
    }
    if (m_searching) {
        const auto at = m_notes.noteIndex().find(id);
        if (!at) return;
        const std::uint32_t position = std::uint32_t(*at);
        // A note the search has not reached has no row yet, so only the search is told. For one
        // already passed, a difference between matching now and being listed means a row must
        // appear or go, which takes a reload.
        if (!m_search.reached(position)) {
            m_search.recheck(position);
        } else if (m_search.matches(m_notes.notes()[position]) != (rowOf(id) >= 0)) {
            reload();
            return;
        }
    }
    if (const int row = rowOf(id); row >= 0) announce(id, row);
}

void LibraryListModel::draftChanged(const QString& id) {
    const int row = rowOf(id);
    if (row < 0) return;
    const auto kept = m_announced.constFind(id);
    // Skips the signal when title, body and dirty state equal what was last announced for this
    // note; with no record, the row is announced.
    if (kept != m_announced.cend() && *kept == shown(*noteAt(row))) return;
    announce(id, row);
}

void LibraryListModel::announce(const QString& id, int row) {
    const LibraryNote& note = *noteAt(row);
    m_announced.insert(id, shown(note));
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
}

int LibraryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows().size()); }

bool LibraryListModel::canFetchMore(const QModelIndex& parent) const {
    // Only a search grows by pages; a plain section has all its rows from the start.
    return !parent.isValid() && m_searching && !m_search.atEnd();
}

void LibraryListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const NoteIndex::Rows more = m_search.next(m_notes.notes(), searchPage);
    // The page is fetched before beginInsertRows, which needs the exact range: 50 rows and 20 more
    // give 50 to 69. An empty page must not open an insertion, as its range would end before it
    // starts.
    if (more.empty()) return;
    const int first = int(m_found.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    m_found.insert(m_found.end(), more.begin(), more.end());
    endInsertRows();
    // The row above the new ones may no longer end its group.
    if (first > 0) Q_EMIT dataChanged(index(first - 1), index(first - 1), {LastInGroupRole});
}

const LibraryNote* LibraryListModel::noteAt(int row) const {
    const auto& shown = rows();
    if (row < 0 || row >= int(shown.size())) return nullptr;
    const auto& notes = m_notes.notes();
    const std::uint32_t at = shown[size_t(row)];
    // A position past the end of the host's present list yields null, for which data returns an
    // empty value.
    return at < notes.size() ? &notes[at] : nullptr;
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
    const LibraryNote* note = index.parent().isValid() ? nullptr : noteAt(index.row());
    if (!note) return {};
    const bool pinnedGroup = note->pinned;
    switch (role) {
    case IdRole:
        return note->id;
    case Qt::DisplayRole:
    case TitleRole: {
        const NoteDraft* draft = draftOf(*note);
        return draft ? draft->title : note->title;
    }
    case PreviewRole: {
        // A listed body is previewed from its UTF-8, without decoding it whole.
        const NoteDraft* draft = draftOf(*note);
        return draft ? notePreview(draft->body) : notePreview(note->bodyUtf8());
    }
    case PinnedRole:
        return note->pinned;
    case LabelsRole:
        // Shows two labels at most: a, b and c give "a, b".
        return QStringList(note->labels.mid(0, 2)).join(QStringLiteral(", "));
    case DateRole:
        return VLDate::shortDate(note->updatedAt(), now());
    case UnsavedRole: {
        const NoteDraft* draft = draftOf(*note);
        return draft && draft->dirty();
    }
    case GroupRole:
        // With nothing pinned the whole list has an empty group name; the names serve only to set
        // pinned rows apart from the rest.
        if (m_pinnedCount == 0) return QString();
        if (pinnedGroup) return QStringLiteral("Pinned");
        return m_notes.section() == QLatin1String("trash") ? QStringLiteral("Deleted") : QStringLiteral("Notes");
    case LastInGroupRole: {
        const int row = index.row();
        const LibraryNote* next = noteAt(row + 1);
        // The last loaded row counts as the end of its group until fetchMore adds one below it,
        // which is why that method signals this role again.
        return !next || next->pinned != pinnedGroup;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryListModel::roleNames() const {
    return {{IdRole, "noteId"},       {TitleRole, "title"},   {PreviewRole, "preview"},
            {PinnedRole, "pinned"},   {LabelsRole, "labels"}, {DateRole, "date"},
            {UnsavedRole, "unsaved"}, {GroupRole, "group"},   {LastInGroupRole, "lastInGroup"}};
}

} // namespace vellora
