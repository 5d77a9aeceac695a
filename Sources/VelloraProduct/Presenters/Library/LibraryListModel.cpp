#include "VelloraProduct/Presenters/Library/LibraryListModel.h"

#include "VelloraProduct/Presenters/Library/NotePreview.h"
#include "VelloraProduct/Presenters/Library/RowChanges.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

namespace vellora {

namespace {

// Every role of a row but `except`; the title stands for the display role
// too.
QList<int> everyRoleBut(int except) {
    QList<int> roles{Qt::DisplayRole};
    for (int role = LibraryListModel::IdRole; role <= LibraryListModel::LastInGroupRole; ++role)
        if (role != except) roles << role;
    return roles;
}

} // namespace

LibraryListModel::LibraryListModel(NotesHost& notes, QObject* parent) : QAbstractListModel(parent), m_notes(notes) {
    // The rows of a list about to be replaced are found again in the new
    // one by their identifiers, kept only until then.
    connect(&notes.library(), &LibraryDrafts::notesAboutToBeReplaced, this, [this] {
        const auto& notes = m_notes.notes();
        m_ids.clear();
        // The same notes at the same places are found by their positions.
        if (m_notes.library().replacementKeepsPlaces()) return;
        m_ids.reserve(rows().size());
        for (const std::uint32_t at : rows()) m_ids.push_back(at < notes.size() ? notes[at].id : QString());
    });
    connect(&notes.library(), &LibraryDrafts::notesChanged, this, [this] {
        m_listReplaced = true;
        m_placesKept = m_notes.library().replacementKeepsPlaces();
        reload();
    });
    connect(&notes.navigation(), &WorkspaceNavigation::sectionChanged, this, [this] {
        // Another page than the list's keeps the rows it showed.
        if (listed(m_notes.navigation().section()) == m_section) return;
        reload();
        Q_EMIT anotherListShown();
    });
    connect(&notes.navigation(), &WorkspaceNavigation::searchChanged, this, [this] {
        reload();
        Q_EMIT anotherListShown();
    });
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

void LibraryListModel::reload(std::uint32_t changedNote) {
    const QScopedValueRollback telling(m_telling, true);
    m_announced.clear();
    const Groups before = groups();
    m_section = listed(m_notes.navigation().section());
    const auto& notes = m_notes.notes();
    auto source = m_notes.noteIndex().section(notes, m_section);
    const bool searching = !m_notes.navigation().search().isEmpty();
    NoteSearch search;
    NoteIndex::Rows found;
    if (searching) {
        search = NoteSearch(m_notes.noteIndex(), notes, m_section, m_notes.navigation().search());
        found = search.next(notes, searchPage);
    }
    const bool listReplaced = std::exchange(m_listReplaced, false);
    const bool placesKept = std::exchange(m_placesKept, false);
    Passage passage = change(searching ? found : *source, listReplaced && !placesKept);
    m_source = std::move(source);
    m_found = std::move(found);
    m_searching = searching;
    m_search = std::move(search);
    // Pinned notes come first in the order.
    const auto& shown = rows();
    m_pinnedCount =
        int(std::partition_point(shown.begin(), shown.end(), [&](std::uint32_t at) { return notes[at].pinned; }) - shown.begin());
    if (shown.empty()) return;
    // A list read again may read differently in any row.
    if (listReplaced) {
        Q_EMIT dataChanged(index(0), index(int(shown.size()) - 1));
        return;
    }
    tellChanged(before, std::move(passage), changedNote);
}

LibraryListModel::Groups LibraryListModel::groups() const {
    const auto& shown = rows();
    Groups groups{m_pinnedCount, int(shown.size()), m_section == QLatin1String("trash")};
    if (groups.pinned > 0) groups.lastPinned = shown[size_t(groups.pinned - 1)];
    if (groups.count > 0) groups.last = shown.back();
    return groups;
}

QString LibraryListModel::groupName(const Groups& groups, bool pinned) {
    if (groups.pinned == 0) return QString();
    if (pinned) return QStringLiteral("Pinned");
    return groups.trash ? QStringLiteral("Deleted") : QStringLiteral("Notes");
}

void LibraryListModel::tellChanged(const Groups& before, Passage passage, std::uint32_t changedNote) {
    auto& inPlace = passage.inPlace;
    const auto& notes = m_notes.notes();
    const auto& shown = rows();
    const Groups after = groups();
    const auto endsGroup = [](const Groups& groups, int row) { return row == groups.pinned - 1 || row == groups.count - 1; };
    // Headers that come or go, or another section's name for the others.
    const bool groupsRenamed = (before.pinned == 0) != (after.pinned == 0) || (after.pinned > 0 && before.trash != after.trash);
    // Only the others' group is renamed when the headers stay.
    if (groupsRenamed) {
        const int first = (before.pinned == 0) != (after.pinned == 0) ? 0 : after.pinned;
        if (first < after.count) Q_EMIT dataChanged(index(first), index(after.count - 1), {GroupRole});
    }

    // The rows given other notes, told every role in runs of neighbouring
    // rows: another note reads differently in nearly every role, and
    // finding the few that stay costs more than the view's reading them
    // again (measured on a search key and a switch at 100,000 notes).
    std::sort(inPlace.begin(), inPlace.end(), [](const InPlace& a, const InPlace& b) { return a.row < b.row; });
    const QList<int> roles = groupsRenamed ? everyRoleBut(GroupRole) : QList<int>();
    for (std::size_t k = 0; k < inPlace.size();) {
        std::size_t end = k + 1;
        while (end < inPlace.size() && inPlace[end].row == inPlace[end - 1].row + 1) ++end;
        Q_EMIT dataChanged(index(inPlace[k].row), index(inPlace[end - 1].row), roles);
        k = end;
    }

    // The rows that stayed read as before, but for the separator of a row
    // that starts or stops ending its group.
    const auto& ranks = *m_orderRanks;
    const auto rowOfNote = [&](std::uint32_t note) {
        if (note >= notes.size()) return -1;
        const auto found = std::lower_bound(shown.begin(), shown.end(), ranks[note],
                                            [&](std::uint32_t at, std::uint32_t rank) { return ranks[at] < rank; });
        return found != shown.end() && *found == note ? int(found - shown.begin()) : -1;
    };
    // A row that took another note or came in is read whole already.
    const auto toldWhole = [&](int row) {
        return std::binary_search(inPlace.begin(), inPlace.end(), InPlace{row, 0},
                                  [](const InPlace& a, const InPlace& b) { return a.row < b.row; })
               || std::any_of(passage.inserted.begin(), passage.inserted.end(),
                              [&](const auto& range) { return range.first <= row && row <= range.second; });
    };
    const int candidates[] = {after.pinned - 1, after.count - 1, rowOfNote(before.lastPinned), rowOfNote(before.last)};
    for (std::size_t k = 0; k < std::size(candidates); ++k) {
        const int row = candidates[k];
        if (row < 0 || std::find(candidates, candidates + k, row) != candidates + k) continue;
        if (toldWhole(row)) continue;
        const std::uint32_t note = shown[size_t(row)];
        const bool wasLast = note == before.lastPinned || note == before.last;
        if (wasLast != endsGroup(after, row)) Q_EMIT dataChanged(index(row), index(row), {LastInGroupRole});
    }
    // The note whose change made the new list, where it stayed in its row.
    const int changedRow = rowOfNote(changedNote);
    if (changedRow >= 0 && !toldWhole(changedRow)) Q_EMIT dataChanged(index(changedRow), index(changedRow), roles);
}

LibraryListModel::Passage LibraryListModel::change(const NoteIndex::Rows& next, bool listReplaced) {
    // Most steps a change is told in before it becomes two blocks: a view
    // handles a few hundred changes at once faster than it rebuilds its rows.
    constexpr std::size_t maxSteps = 64;
    constexpr std::uint32_t none = ~std::uint32_t(0);
    const auto& notes = m_notes.notes();
    // Rows of the same list in the same order: found by runs of the order.
    auto ranks = m_notes.noteIndex().orderRanks(notes);
    const bool sameOrder = rows().empty() || (!listReplaced && ranks == m_orderRanks);
    m_orderRanks = ranks;
    if (sameOrder) return apply(orderedRowChanges(rows(), next, *ranks, maxSteps), next);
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
            if (row < m_ids.size() && !m_ids[row].isNull()) {
                // A list read again holds most notes where they were (the
                // store lists them in identifier order): only the others are
                // looked up.
                const bool stayed = shown[row] < notes.size() && notes[shown[row]].id == m_ids[row];
                at = stayed ? std::optional<std::size_t>(shown[row]) : m_notes.noteIndex().find(m_ids[row]);
            }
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
    return apply(rowChanges(target, int(next.size()), maxSteps), next);
}

LibraryListModel::Passage LibraryListModel::apply(const std::vector<RowChange>& steps, const NoteIndex::Rows& next) {
    Passage passage;
    // A change in the list's order passes through the former and the new
    // rows themselves, never copied: the new ones up to a row, the former
    // ones after it. Rows the caller found again (moves) are a copy.
    if (!m_changing) {
        m_splice = Splice{&rows(), &next};
        m_changing = true;
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const RowChange& step = steps[k];
        // Rows that go where others come (a search key, another section)
        // change in place, up to a few screens of them: the view keeps the
        // delegates it shows there and gives them the new rows, rather than
        // taking them down and putting them up again. Past that the view
        // holds no delegates, and a change it walks row by row costs more
        // than a block removed or inserted. What the rows now read is told
        // once the whole change is done and the groups are known.
        constexpr int inPlaceRows = 256;
        if (step.kind == RowChange::Kind::remove && k + 1 < steps.size() && steps[k + 1].kind == RowChange::Kind::insert
            && steps[k + 1].first == step.first) {
            const RowChange& coming = steps[++k];
            const int shared = std::min(std::min(step.last, coming.last) - step.first + 1, inPlaceRows);
            for (int row = step.first; row < step.first + shared; ++row) {
                passage.inPlace.push_back({row, passingAt(size_t(row))});
                passReplace(row, next);
            }
            if (step.last >= step.first + shared) {
                beginRemoveRows({}, step.first + shared, step.last);
                passRemove(step.first + shared, step.last);
                endRemoveRows();
            }
            if (coming.last >= step.first + shared) {
                passage.inserted.emplace_back(step.first + shared, coming.last);
                beginInsertRows({}, step.first + shared, coming.last);
                passInsert(step.first + shared, coming.last, next);
                endInsertRows();
            }
            continue;
        }
        switch (step.kind) {
        case RowChange::Kind::remove:
            beginRemoveRows({}, step.first, step.last);
            passRemove(step.first, step.last);
            endRemoveRows();
            break;
        case RowChange::Kind::move: {
            Q_ASSERT(!m_splice);
            beginMoveRows({}, step.first, step.first, {}, step.to);
            const std::uint32_t moved = m_passing[size_t(step.first)];
            m_passing.erase(m_passing.begin() + step.first);
            m_passing.insert(m_passing.begin() + (step.to > step.first ? step.to - 1 : step.to), moved);
            endMoveRows();
            break;
        }
        case RowChange::Kind::insert:
            passage.inserted.emplace_back(step.first, step.last);
            beginInsertRows({}, step.first, step.last);
            passInsert(step.first, step.last, next);
            endInsertRows();
            break;
        }
    }
    Q_ASSERT(passingCount() == next.size());
    m_changing = false;
    m_splice.reset();
    m_passing = {};
    return passage;
}

std::size_t LibraryListModel::passingCount() const {
    if (!m_splice) return m_passing.size();
    return m_splice->fromNext + m_splice->former->size() - m_splice->fromFormer;
}

std::uint32_t LibraryListModel::passingAt(std::size_t row) const {
    if (!m_splice) return m_passing[row];
    return row < m_splice->fromNext ? (*m_splice->next)[row]
                                    : (*m_splice->former)[m_splice->fromFormer + row - m_splice->fromNext];
}

void LibraryListModel::passTo(int row) {
    // The rows between the last step and this one are the same in both.
    const std::size_t kept = size_t(row) - m_splice->fromNext;
    m_splice->fromNext += kept;
    m_splice->fromFormer += kept;
}

void LibraryListModel::passReplace(int row, const NoteIndex::Rows& next) {
    if (!m_splice) {
        m_passing[size_t(row)] = next[size_t(row)];
        return;
    }
    passTo(row);
    ++m_splice->fromNext;
    ++m_splice->fromFormer;
}

void LibraryListModel::passRemove(int first, int last) {
    if (!m_splice) {
        m_passing.erase(m_passing.begin() + first, m_passing.begin() + last + 1);
        return;
    }
    passTo(first);
    m_splice->fromFormer += size_t(last - first + 1);
}

void LibraryListModel::passInsert(int first, int last, const NoteIndex::Rows& next) {
    if (!m_splice) {
        m_passing.insert(m_passing.begin() + first, next.begin() + first, next.begin() + last + 1);
        return;
    }
    passTo(first);
    m_splice->fromNext += size_t(last - first + 1);
}

QString LibraryListModel::date(const LibraryNote& note) const { return m_dates.of(note, now()); }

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
    // is a new list, the note's own row told whole; anything else is its
    // row's change.
    const auto at = m_notes.noteIndex().find(id);
    const std::uint32_t position = at ? std::uint32_t(*at) : noNote;
    const auto anew = [&] {
        reload(position);
        if (const int row = rowOf(id); row >= 0) announce(id, row);
    };
    if (m_notes.noteIndex().section(m_notes.notes(), m_section) != m_source) {
        anew();
        return;
    }
    if (m_searching) {
        if (!at) return;
        if (!m_search.reached(position)) {
            m_search.recheck(position);
        } else if (m_search.matches(m_notes.notes()[position]) != (rowOf(id) >= 0)) {
            anew();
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

int LibraryListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(m_changing ? passingCount() : rows().size());
}

bool LibraryListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_searching && !m_search.atEnd();
}

void LibraryListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Asked from within the signals of rows being told, the page waits for
    // the telling's end: taken now, it would bring rows the rest of the
    // telling does not know of.
    if (m_telling) {
        fetchSoon();
        return;
    }
    const QScopedValueRollback telling(m_telling, true);
    const NoteIndex::Rows more = m_search.next(m_notes.notes(), searchPage);
    if (more.empty()) return;
    const int first = int(m_found.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    m_found.insert(m_found.end(), more.begin(), more.end());
    endInsertRows();
    // The row above the new ones ended the list, and so its group; it no
    // longer does when the first new row is of its group.
    if (first > 0 && !endsItsGroup(first - 1)) Q_EMIT dataChanged(index(first - 1), index(first - 1), {LastInGroupRole});
}

bool LibraryListModel::endsItsGroup(int row) const {
    const LibraryNote* note = noteAt(row);
    const LibraryNote* next = noteAt(row + 1);
    return note && (!next || next->pinned != note->pinned);
}

void LibraryListModel::fetchSoon() const {
    if (!canFetchMore({}) || std::exchange(m_fetchQueued, true)) return;
    auto* self = const_cast<LibraryListModel*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->m_fetchQueued = false;
            self->fetchMore({});
        },
        Qt::QueuedConnection);
}

const LibraryNote* LibraryListModel::noteAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    const auto& notes = m_notes.notes();
    const std::uint32_t at = m_changing ? passingAt(size_t(row)) : rows()[size_t(row)];
    return at < notes.size() ? &notes[at] : nullptr;
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
    const LibraryNote* note = index.parent().isValid() ? nullptr : noteAt(index.row());
    if (!note) return {};
    // The view asks for more rows only when it is given a model or a reset:
    // one that reads a row near the end of a search's matches so far
    // scrolls towards it, and the next page comes after this reading.
    if (m_searching && index.row() >= rowCount() - nearTheEnd) fetchSoon();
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
        return date(*note);
    case UnsavedRole: {
        const NoteDraft* draft = draftOf(*note);
        return draft && draft->dirty();
    }
    case GroupRole:
        return groupName({m_pinnedCount, 0, m_section == QLatin1String("trash")}, note->pinned);
    case LastInGroupRole:
        return endsItsGroup(index.row());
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
