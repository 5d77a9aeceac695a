/*
 * Turns a conversation's entries into the rows of a list model and tells the view only what
 * differs between two versions. setEntries first folds the entries into keyed groups, then walks
 * old and new groups side by side, emitting changes, insertions and removals while it edits
 * m_groups. data() answers from m_groups and m_flags, building the activity rows of a group afresh
 * through rowMap on each request. Since views call data() while those signals run, the stored
 * groups and flags must match each signal at the moment it is emitted.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkTimelineModel.h"

#include <QSet>
#include <QVariantList>

namespace vellora {

using State = TalkChange::State;

std::vector<TalkTimelineGroup> TalkTimelineGroup::of(std::vector<TalkEntry> entries) {
    std::vector<TalkTimelineGroup> groups;
    groups.reserve(entries.size());
    for (TalkEntry& entry : entries) {
        if (auto* line = std::get_if<TalkLine>(&entry.value)) {
            // Braced initializers are evaluated left to right, so the id is read before the line
            // is moved out; the change group below relies on the same order.
            groups.push_back({QStringLiteral("line-") + QString::number(line->id), std::move(*line), {}});
            continue;
        }
        auto& change = std::get<TalkChange>(entry.value);
        if (!groups.empty() && !groups.back().line)
            groups.back().changes.push_back(std::move(change));
        else
            groups.push_back({QStringLiteral("change-") + change.id, std::nullopt, {std::move(change)}});
    }
    return groups;
}

// ---- Rows ----------------------------------------------------------------------

namespace {
// undoUnavailable counts as done: the change took effect and merely can't be taken back.
bool isDone(State state) { return state == State::applied || state == State::undoUnavailable; }
} // namespace

// A finished write that altered something offers its own notes; a change with no tool is treated
// as a write. Otherwise the note to check, if there is one, is the single offer, titled "the note"
// when the subject carries no title.
std::vector<TalkChange::NoteReference> TalkActivityRowPresentation::openableNotes(const TalkChange& change) {
    if (isDone(change.state) && (!change.tool || change.tool->writes()) && !change.unchanged) return change.notes;
    if (const auto id = change.noteToCheck())
        return {{*id, change.subject.noteTitle.value_or(QStringLiteral("the note")), std::nullopt, false}};
    return {};
}

TalkActivityRowPresentation TalkActivityRowPresentation::of(const TalkChange& change, bool live, bool real, bool canOpen) {
    TalkActivityRowPresentation row;
    switch (change.state) {
    case State::running:
        row.icon = Icon::working;
        break;
    case State::failed:
        row.icon = Icon::failed;
        break;
    case State::undone:
        row.icon = Icon::undone;
        break;
    case State::applied:
    case State::undoUnavailable:
        // The read test comes first, so a read that is also marked unchanged still gets the read
        // icon.
        row.icon = change.isRead() ? Icon::read : change.unchanged ? Icon::unchanged : Icon::applied;
        break;
    }
    row.headlineSecondary = row.icon != Icon::applied;
    row.headline = change.activity();
    // A failure puts its detail in the headline, while a finished change gets it as separate text
    // below, so it never appears twice. On a running or undone change neither place is filled from
    // it.
    if (change.state == State::failed && change.detail) row.headline += QStringLiteral(" \u00b7 ") + *change.detail;
    if (change.state == State::undone) row.headline += QStringLiteral(" \u00b7 Undone");
    const auto notes = openableNotes(change);
    // A single note makes the headline itself the link and leaves the link list empty; two or more
    // fill the list and leave the headline plain.
    if (notes.size() == 1 && real && canOpen) row.headlineOpens = notes.front().id;
    if (notes.size() >= 2)
        for (const auto& note : notes)
            row.links.push_back({note.id, note.title, QStringLiteral("Open \u201c") + note.title + QStringLiteral("\u201d")});
    if (change.detail && isDone(change.state)) row.detail = change.detail;
    row.undo = change.canUndo() && live;
    return row;
}

QString TalkActivityRowPresentation::symbol(Icon icon) {
    switch (icon) {
    case Icon::working:
        // A running change has no symbol or tint; rowMap's "working" entry tells the view to show
        // progress instead.
        return {};
    case Icon::failed:
        return QStringLiteral("exclamationmark.circle");
    case Icon::undone:
        return QStringLiteral("arrow.uturn.backward");
    case Icon::read:
        return QStringLiteral("magnifyingglass");
    case Icon::unchanged:
        return QStringLiteral("equal.circle");
    case Icon::applied:
        return QStringLiteral("checkmark.circle");
    }
    return {};
}

QString TalkActivityRowPresentation::tint(Icon icon) {
    switch (icon) {
    case Icon::working:
        return {};
    case Icon::failed:
        return QStringLiteral("warning");
    case Icon::applied:
        return QStringLiteral("success");
    case Icon::undone:
    case Icon::read:
    case Icon::unchanged:
        return QStringLiteral("textSecondary");
    }
    return {};
}

// ---- The model -----------------------------------------------------------------

namespace {

bool sameSubject(const TalkToolSubject& a, const TalkToolSubject& b) {
    return a.noteTitle == b.noteTitle && a.newTitle == b.newTitle && a.labels == b.labels && a.label == b.label
           && a.newLabel == b.newLabel && a.query == b.query && a.pinned == b.pinned && a.noteID == b.noteID;
}

// What a row draws from a change, compared exactly (the subject's own
// equality folds canonically equivalent texts, which a row shows apart).
bool sameShown(const TalkChange& a, const TalkChange& b) {
    // setEntries keeps the old group when this says equal, so a field that a row starts to draw
    // must be compared here too, or its updates won't reach the view.
    return a.id == b.id && a.tool == b.tool && a.name == b.name && a.state == b.state && a.notes == b.notes
           && a.detail == b.detail && a.undoing == b.undoing && a.unchanged == b.unchanged && a.interrupted == b.interrupted
           && a.unanswered == b.unanswered && sameSubject(a.subject, b.subject);
}

bool sameShown(const TalkTimelineGroup& a, const TalkTimelineGroup& b) {
    // A line never equals a run of changes. Two runs are compared with the four-iterator
    // std::equal, which also reports runs of different length as unequal.
    if (a.line || b.line) return a.line && b.line && a.line->speaker == b.line->speaker && a.line->text == b.line->text;
    return std::equal(a.changes.begin(), a.changes.end(), b.changes.begin(), b.changes.end(),
                      [](const TalkChange& x, const TalkChange& y) { return sameShown(x, y); });
}

} // namespace

TalkTimelineModel::TalkTimelineModel(QObject* parent) : QAbstractListModel(parent) {}

void TalkTimelineModel::changed(int first, int last) {
    // An empty range emits nothing, which lets flush run when no row is pending.
    if (first <= last) Q_EMIT dataChanged(index(first), index(last));
}

void TalkTimelineModel::setEntries(std::vector<TalkEntry> entries, Flags flags) {
    std::vector<TalkTimelineGroup> fresh = TalkTimelineGroup::of(std::move(entries));
    const bool flagsMoved = flags != m_flags;
    // Set before any signal goes out, because a view may call data() from within one and rowMap
    // reads these flags.
    m_flags = flags;
    const int before = count();

    // One walk over both lists: equal keys keep their delegate, unknown keys
    // are inserted, vanished keys removed; anything reordered resets.
    std::optional<QSet<QString>> oldKeys;
    // Filled only at the first mismatch of keys, so the frequent update where just the last line
    // grows builds no sets.
    std::optional<QSet<QString>> freshKeys;
    int firstChanged = 0;
    int lastChanged = -1;
    // Neighbouring changed rows are gathered into one dataChanged. If rows 2, 3 and 5 change, row
    // 5 finds lastChanged at 3, so 2 to 3 is sent and a new range starts at 5.
    auto flush = [&] {
        changed(firstChanged, lastChanged);
        lastChanged = -1;
    };
    size_t i = 0;
    size_t j = 0;
    while (j < fresh.size()) {
        if (i < m_groups.size() && m_groups[i].id == fresh[j].id) {
            // Moved flags refresh each surviving row even when its content is equal, since links
            // and undo depend on them.
            if (flagsMoved || !sameShown(m_groups[i], fresh[j])) {
                m_groups[i] = std::move(fresh[j]);
                if (lastChanged < 0)
                    firstChanged = int(i);
                else if (lastChanged != int(i) - 1) {
                    flush();
                    firstChanged = int(i);
                }
                lastChanged = int(i);
            }
            ++i;
            ++j;
            continue;
        }
        // Pending row numbers refer to the list as it stands, so they must be sent before an
        // insertion or removal shifts them.
        flush();
        // Rows before i and entries before j are already settled; the sets only have to answer for
        // the keys from there on.
        if (!oldKeys) {
            oldKeys.emplace();
            for (const auto& group : m_groups) oldKeys->insert(group.id);
            freshKeys.emplace();
            for (const auto& group : fresh) freshKeys->insert(group.id);
        }
        if (i < m_groups.size() && !freshKeys->contains(m_groups[i].id)) {
            beginRemoveRows({}, int(i), int(i));
            m_groups.erase(m_groups.begin() + qsizetype(i));
            endRemoveRows();
            // Neither index advances: the next old row has slid into position i and is compared
            // with the same new entry.
            continue;
        }
        if (!oldKeys->contains(fresh[j].id)) {
            beginInsertRows({}, int(i), int(i));
            m_groups.insert(m_groups.begin() + qsizetype(i), std::move(fresh[j]));
            endInsertRows();
            ++i;
            ++j;
            continue;
        }
        // Both keys exist in both lists but in another order, as when a, b becomes b, a. The rows
        // before i are already right, so only the rest is swapped for the remaining new groups,
        // and i is set to the end so that the trailing removal below finds nothing.
        beginResetModel();
        m_groups.erase(m_groups.begin() + qsizetype(i), m_groups.end());
        for (; j < fresh.size(); ++j) m_groups.push_back(std::move(fresh[j]));
        endResetModel();
        i = m_groups.size();
        break;
    }
    // Sends the last pending range while its row numbers still hold, then the old rows left past
    // the end of the new list go in one removal.
    flush();
    if (i < m_groups.size()) {
        beginRemoveRows({}, int(i), int(m_groups.size()) - 1);
        m_groups.erase(m_groups.begin() + qsizetype(i), m_groups.end());
        endRemoveRows();
    }
    if (flagsMoved) Q_EMIT flagsChanged();
    // Sent once after the walk, and not at all when insertions and removals cancel out.
    if (count() != before) Q_EMIT countChanged();
}

// The pointer refers into m_groups, so it must not be kept across a call to setEntries.
const TalkChange* TalkTimelineModel::change(const QString& id) const {
    for (const auto& group : m_groups)
        for (const auto& change : group.changes)
            if (change.id == id) return &change;
    return nullptr;
}

// A flat list has no children, so a valid parent gets zero rows, as Qt expects of list models.
int TalkTimelineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariantMap TalkTimelineModel::rowMap(const TalkChange& change, Flags flags) {
    const auto row = TalkActivityRowPresentation::of(change, flags.live, flags.real, flags.canOpen);
    QVariantList links;
    for (const auto& link : row.links)
        links.append(QVariantMap{
            {QStringLiteral("id"), link.id}, {QStringLiteral("title"), link.title}, {QStringLiteral("help"), link.help}});
    return {{QStringLiteral("id"), change.id},
            {QStringLiteral("working"), row.icon == TalkActivityRowPresentation::Icon::working},
            {QStringLiteral("symbol"), TalkActivityRowPresentation::symbol(row.icon)},
            {QStringLiteral("tint"), TalkActivityRowPresentation::tint(row.icon)},
            {QStringLiteral("headline"), row.headline},
            {QStringLiteral("headlineSecondary"), row.headlineSecondary},
            {QStringLiteral("opens"), row.headlineOpens.value_or(QString())},
            {QStringLiteral("links"), links},
            {QStringLiteral("detail"), row.detail.value_or(QString())},
            {QStringLiteral("undo"), row.undo}};
}

QVariant TalkTimelineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const TalkTimelineGroup& group = m_groups[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return group.id;
    case KindRole:
        return group.line ? QStringLiteral("line") : QStringLiteral("activity");
    // This is the model's own role, Qt::UserRole + 3, not Qt's constant of the same name.
    case UserRole:
        return group.line && group.line->speaker == VoiceTranscriptSpeaker::user;
    case SpeakerRole:
        if (!group.line) return QString();
        return group.line->speaker == VoiceTranscriptSpeaker::user ? QStringLiteral("You") : QStringLiteral("Vellora");
    case TextRole:
        if (!group.line) return QString();
        // A line without text yet shows an ellipsis, and PlaceholderRole is true for the same
        // condition so the view can tell it from spoken text.
        return group.line->text.isEmpty() ? QStringLiteral("\u2026") : group.line->text;
    case PlaceholderRole:
        return group.line && group.line->text.isEmpty();
    case RowsRole: {
        QVariantList rows;
        for (const auto& change : group.changes) rows.append(rowMap(change, m_flags));
        return rows;
    }
    }
    return {};
}

QHash<int, QByteArray> TalkTimelineModel::roleNames() const {
    return {{KeyRole, "key"},         {KindRole, "kind"}, {UserRole, "user"},
            {SpeakerRole, "speaker"}, {TextRole, "text"}, {PlaceholderRole, "placeholder"},
            {RowsRole, "rows"}};
}

} // namespace vellora
