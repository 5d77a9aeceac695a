#include "VelloraProduct/Library/LibraryListModel.h"

#include "VelloraProduct/Library/NotePreview.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Window/ShortDate.h"

namespace vellora {

LibraryListModel::LibraryListModel(NotesModel& notes, QObject* parent) : QAbstractListModel(parent), m_notes(notes) {
    connect(&notes, &NotesModel::notesChanged, this, &LibraryListModel::reload);
    connect(&notes, &NotesModel::sectionChanged, this, &LibraryListModel::reload);
    connect(&notes, &NotesModel::searchChanged, this, &LibraryListModel::reload);
    connect(&notes, &NotesModel::draftsChanged, this, &LibraryListModel::draftsChanged);
    reload();
}

LibraryListModel::Shown LibraryListModel::shown(const notes::Note& note) const {
    const auto& drafts = m_notes.drafts();
    if (const auto found = drafts.find(note.id); found != drafts.end())
        return {found->second.title, found->second.body, found->second.dirty()};
    return {note.title, note.bodyMarkdown, false};
}

void LibraryListModel::reload() {
    std::vector<notes::Note> rows = m_notes.visibleNotes();
    const bool sameOrder = rows.size() == m_rows.size() &&
                           std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                      [](const notes::Note& a, const notes::Note& b) { return a.id == b.id; });
    if (!sameOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        m_rowOf.clear();
        m_rowOf.reserve(qsizetype(m_rows.size()));
        m_pinnedCount = 0;
        for (int i = 0; i < int(m_rows.size()); ++i) {
            m_rowOf.insert(m_rows[size_t(i)].id, i);
            if (m_rows[size_t(i)].pinned) ++m_pinnedCount;
        }
        endResetModel();
    } else {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i]) continue;
            m_rows[i] = std::move(rows[i]);
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at);
        }
    }
    m_drafted.clear();
    for (const auto& [id, draft] : m_notes.drafts())
        if (m_rowOf.contains(id)) m_drafted.insert(id, {draft.title, draft.body, draft.dirty()});
}

void LibraryListModel::draftsChanged() {
    const auto& drafts = m_notes.drafts();
    QSet<QString> ids;
    for (const auto& [id, draft] : drafts)
        if (m_rowOf.contains(id)) ids.insert(id);
    for (auto it = m_drafted.cbegin(); it != m_drafted.cend(); ++it) ids.insert(it.key());
    for (const QString& id : std::as_const(ids)) {
        const int row = m_rowOf.value(id, -1);
        if (row < 0) continue;
        const notes::Note& note = m_rows[size_t(row)];
        const Shown before = m_drafted.value(id, Shown{note.title, note.bodyMarkdown, false});
        const Shown now = shown(note);
        if (drafts.count(id)) m_drafted.insert(id, now);
        else m_drafted.remove(id);
        if (now == before) continue;
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at, {TitleRole, PreviewRole, UnsavedRole});
    }
}

int LibraryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

const notes::Note* LibraryListModel::noteAt(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
    const notes::Note* note = index.parent().isValid() ? nullptr : noteAt(index.row());
    if (!note) return {};
    const bool pinnedGroup = note->pinned;
    switch (role) {
    case IdRole: return note->id;
    case Qt::DisplayRole:
    case TitleRole: return shown(*note).title;
    case PreviewRole: return notePreview(shown(*note).body);
    case PinnedRole: return note->pinned;
    case LabelsRole: return QStringList(note->labels.mid(0, 2)).join(QStringLiteral(", "));
    case DateRole: return VLDate::shortDate(note->updatedAt, now());
    case UnsavedRole: return shown(*note).unsaved;
    case GroupRole:
        if (m_pinnedCount == 0) return QString();
        if (pinnedGroup) return QStringLiteral("Pinned");
        return m_notes.section() == QLatin1String("trash") ? QStringLiteral("Deleted") : QStringLiteral("Notes");
    case LastInGroupRole: {
        const int row = index.row();
        return row + 1 == int(m_rows.size()) || m_rows[size_t(row) + 1].pinned != pinnedGroup;
    }
    default: return {};
    }
}

QHash<int, QByteArray> LibraryListModel::roleNames() const {
    return {{IdRole, "noteId"},        {TitleRole, "title"},   {PreviewRole, "preview"},
            {PinnedRole, "pinned"},    {LabelsRole, "labels"}, {DateRole, "date"},
            {UnsavedRole, "unsaved"},  {GroupRole, "group"},   {LastInGroupRole, "lastInGroup"}};
}

} // namespace vellora
