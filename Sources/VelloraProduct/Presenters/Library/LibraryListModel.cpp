#include "VelloraProduct/Presenters/Library/LibraryListModel.h"

#include "VelloraProduct/Presenters/Library/NotePreview.h"
#include "VelloraProduct/Presenters/Library/RowChanges.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include <algorithm>
#include <utility>

namespace vellora {

LibraryListModel::LibraryListModel(NotesHost& notes, QObject* parent) : QAbstractListModel(parent), m_notes(notes) {
    // The rows of a list about to be replaced are found again in the new
    // one by their identifiers, kept only until then.
    connect(&notes.library(), &LibraryDrafts::notesAboutToBeReplaced, this, [this] {
        const auto& notes = m_notes.notes();
        m_ids.clear();
        m_ids.reserve(rows().size());
        for (const std::uint32_t at : rows()) m_ids.push_back(at < notes.size() ? notes[at].id : QString());
    });
    connect(&notes.library(), &LibraryDrafts::notesChanged, this, [this] {
        m_listReplaced = true;
        reload();
    });
    connect(&notes.navigation(), &WorkspaceNavigation::sectionChanged, this, [this] {
        // Another page than the list's keeps the rows it showed.
        if (listed(m_notes.section()) != m_section) reload();
    });
    connect(&notes.navigation(), &WorkspaceNavigation::searchChanged, this, &LibraryListModel::reload);
    connect(&notes.library(), &LibraryDrafts::noteChanged, this, &LibraryListModel::noteChanged);
    connect(&notes.library(), &LibraryDrafts::draftChanged, this, &LibraryListModel::draftChanged);
    // Drafts replaced as a whole: only the rows' texts can have changed.
    connect(&notes.library(), &LibraryDrafts::draftsReplaced, this, [this] {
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

QString LibraryListModel::listed(const QString& section) const {
    const bool ofTheList =
        section == QLatin1String("notes") || section == QLatin1String("trash") || section.startsWith(QLatin1String("label:"));
    return ofTheList ? section : m_section;
}

void LibraryListModel::reload() {
    m_announced.clear();
    m_section = listed(m_notes.section());
    const auto& notes = m_notes.notes();
    auto source = m_notes.noteIndex().section(notes, m_section);
    const bool searching = !m_notes.search().isEmpty();
    NoteSearch search;
    NoteIndex::Rows found;
    if (searching) {
        search = NoteSearch(m_notes.noteIndex(), notes, m_section, m_notes.search());
        found = search.next(notes, searchPage);
    }
    change(searching ? found : *source, std::exchange(m_listReplaced, false));
    m_source = std::move(source);
    m_found = std::move(found);
    m_searching = searching;
    m_search = std::move(search);
    // Pinned notes come first in the order.
    const auto& shown = rows();
    m_pinnedCount =
        int(std::partition_point(shown.begin(), shown.end(), [&](std::uint32_t at) { return notes[at].pinned; }) - shown.begin());
    // The rows that stayed may read differently (a list read again, another
    // group, the row that ends it).
    if (!shown.empty()) Q_EMIT dataChanged(index(0), index(int(shown.size()) - 1));
}

void LibraryListModel::change(const NoteIndex::Rows& next, bool listReplaced) {
    // Most steps a change is told in before it becomes two blocks: a view
    // handles a few hundred changes at once faster than it rebuilds its rows.
    constexpr std::size_t maxSteps = 64;
    constexpr std::uint32_t none = ~std::uint32_t(0);
    const auto& notes = m_notes.notes();
    // Rows of the same list in the same order: found by runs of the order.
    auto ranks = m_notes.noteIndex().orderRanks(notes);
    const bool sameOrder = rows().empty() || (!listReplaced && ranks == m_orderRanks);
    m_orderRanks = ranks;
    if (sameOrder) {
        apply(orderedRowChanges(rows(), next, *ranks, maxSteps), next);
        return;
    }
    std::vector<std::uint32_t> placeOf(notes.size(), none);
    for (std::size_t place = 0; place < next.size(); ++place) placeOf[next[place]] = std::uint32_t(place);
    // Each shown row where it now is in the list: by its position while the
    // list is the same one, by its identifier in a list read again. A place
    // is taken once, so a repeated identifier keeps one row.
    const auto& shown = rows();
    NoteIndex::Rows passing(shown.size(), none);
    std::vector<int> target(shown.size(), -1);
    for (std::size_t row = 0; row < shown.size(); ++row) {
        std::optional<std::size_t> at;
        if (listReplaced) {
            if (row < m_ids.size() && !m_ids[row].isNull()) at = m_notes.noteIndex().find(m_ids[row]);
        } else if (shown[row] < notes.size()) {
            at = shown[row];
        }
        if (!at) continue;
        passing[row] = std::uint32_t(*at);
        if (placeOf[*at] == none) continue;
        target[row] = int(placeOf[*at]);
        placeOf[*at] = none;
    }
    m_passing = std::move(passing);
    m_changing = true;
    m_ids = {};
    apply(rowChanges(target, int(next.size()), maxSteps), next);
}

void LibraryListModel::apply(const std::vector<RowChange>& steps, const NoteIndex::Rows& next) {
    // The rows as they stand, unless the caller found them again already.
    if (!m_changing) {
        m_passing = rows();
        m_changing = true;
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const RowChange& step = steps[k];
        // Rows that go where others come (a search key, another section)
        // change in place, up to a few screens of them: the view keeps the
        // delegates it shows there and gives them the new rows, rather than
        // taking them down and putting them up again. Past that the view
        // holds no delegates, and a change it walks row by row costs more
        // than a block removed or inserted.
        constexpr int inPlaceRows = 256;
        if (step.kind == RowChange::Kind::remove && k + 1 < steps.size() && steps[k + 1].kind == RowChange::Kind::insert
            && steps[k + 1].first == step.first) {
            const RowChange& coming = steps[++k];
            const int shared = std::min(std::min(step.last, coming.last) - step.first + 1, inPlaceRows);
            std::copy(next.begin() + step.first, next.begin() + step.first + shared, m_passing.begin() + step.first);
            Q_EMIT dataChanged(index(step.first), index(step.first + shared - 1));
            if (step.last >= step.first + shared) {
                beginRemoveRows({}, step.first + shared, step.last);
                m_passing.erase(m_passing.begin() + step.first + shared, m_passing.begin() + step.last + 1);
                endRemoveRows();
            }
            if (coming.last >= step.first + shared) {
                beginInsertRows({}, step.first + shared, coming.last);
                m_passing.insert(m_passing.begin() + step.first + shared, next.begin() + step.first + shared,
                                 next.begin() + coming.last + 1);
                endInsertRows();
            }
            continue;
        }
        switch (step.kind) {
        case RowChange::Kind::remove:
            beginRemoveRows({}, step.first, step.last);
            m_passing.erase(m_passing.begin() + step.first, m_passing.begin() + step.last + 1);
            endRemoveRows();
            break;
        case RowChange::Kind::move: {
            beginMoveRows({}, step.first, step.first, {}, step.to);
            const std::uint32_t moved = m_passing[size_t(step.first)];
            m_passing.erase(m_passing.begin() + step.first);
            m_passing.insert(m_passing.begin() + (step.to > step.first ? step.to - 1 : step.to), moved);
            endMoveRows();
            break;
        }
        case RowChange::Kind::insert:
            beginInsertRows({}, step.first, step.last);
            m_passing.insert(m_passing.begin() + step.first, next.begin() + step.first, next.begin() + step.last + 1);
            endInsertRows();
            break;
        }
    }
    Q_ASSERT(m_passing == next);
    m_changing = false;
    m_passing = {};
}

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
    if (m_notes.noteIndex().section(m_notes.notes(), m_section) != m_source) {
        reload();
        return;
    }
    if (m_searching) {
        const auto at = m_notes.noteIndex().find(id);
        if (!at) return;
        const std::uint32_t position = std::uint32_t(*at);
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
    return !parent.isValid() && m_searching && !m_search.atEnd();
}

void LibraryListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const NoteIndex::Rows more = m_search.next(m_notes.notes(), searchPage);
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
        return QStringList(note->labels.mid(0, 2)).join(QStringLiteral(", "));
    case DateRole:
        return VLDate::shortDate(note->updatedAt(), now());
    case UnsavedRole: {
        const NoteDraft* draft = draftOf(*note);
        return draft && draft->dirty();
    }
    case GroupRole:
        if (m_pinnedCount == 0) return QString();
        if (pinnedGroup) return QStringLiteral("Pinned");
        return m_section == QLatin1String("trash") ? QStringLiteral("Deleted") : QStringLiteral("Notes");
    case LastInGroupRole: {
        const int row = index.row();
        const LibraryNote* next = noteAt(row + 1);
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
