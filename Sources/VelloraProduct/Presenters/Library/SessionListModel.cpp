/*
 * Flattens day groups into one list of headings and rows and moves the keyboard focus through the
 * rows. Each new set of groups is unrolled into entries that hold only a group and a row number,
 * and the roles are looked up through them when a view asks. Focus is kept as a row id, not a
 * position, so it outlives a reset; turning it back into a list position takes a scan of the
 * entries.
 */
#include "VelloraProduct/Presenters/Library/SessionListModel.h"

namespace vellora {

namespace SessionListFocus {
// Steps by position within `ids`, which must be in display order. With a, b, c and the focus on b,
// down gives c with a scroll; a second down stays on c without one.
Outcome move(const QStringList& ids, const std::optional<QString>& focused, Move move) {
    if (ids.isEmpty()) return {focused, false};
    const qsizetype at = focused ? ids.indexOf(*focused) : -1;
    // No focus yet, or one whose row has left the list: whichever key is pressed, the first row
    // takes the focus and no scroll is asked for.
    if (at < 0) return {ids.front(), false};
    switch (move) {
    case Move::up:
        return at == 0 ? Outcome{focused, false} : Outcome{ids.at(at - 1), true};
    case Move::down:
        return at == ids.size() - 1 ? Outcome{focused, false} : Outcome{ids.at(at + 1), true};
    case Move::left:
    case Move::right:
        return {focused, false};
    }
    return {focused, false};
}
} // namespace SessionListFocus

SessionListModel::SessionListModel(QObject* parent) : QAbstractListModel(parent) {}

int SessionListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so any valid parent counts zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Entry& entry = m_entries[static_cast<std::size_t>(index.row())];
    const SessionDayGroup& group = m_groups[static_cast<std::size_t>(entry.group)];
    // A heading answers the text roles it has no use for with an empty string, not an invalid
    // value, so a delegate reads the same type from both kinds of entry.
    if (entry.row < 0) {
        switch (role) {
        case HeadingRole:
            return true;
        case FirstRole:
            return entry.group == 0;
        case TitleRole:
            return group.title;
        case RowIdRole:
            return QString(QStringLiteral("heading:") + group.id);
        case QuietRole:
            return false;
        case SummaryRole:
        case SymbolRole:
        case StatusRole:
        case TimeRole:
        case AccessibleRole:
            return QString();
        default:
            return {};
        }
    }
    const SessionRowPresentation& row = group.rows[static_cast<std::size_t>(entry.row)];
    switch (role) {
    case HeadingRole:
        return false;
    case FirstRole:
        return false;
    case RowIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SummaryRole:
        return row.changeSummary() ? QString(QStringLiteral(" ") + *row.changeSummary()) : QString();
    case SymbolRole:
        return row.symbol();
    case QuietRole:
        return row.quiet();
    case StatusRole:
        return row.status ? rawValue(*row.status) : QString();
    case TimeRole:
        return row.time(m_calendar);
    case AccessibleRole:
        return row.accessibilityLabel(m_calendar);
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const {
    return {{HeadingRole, "heading"}, {FirstRole, "first"},
            {RowIdRole, "rowId"},     {TitleRole, "title"},
            {SummaryRole, "summary"}, {SymbolRole, "symbol"},
            {QuietRole, "quiet"},     {StatusRole, "status"},
            {TimeRole, "time"},       {AccessibleRole, "accessibleLabel"}};
}

// Two groups of two rows and one row become the entries (0,-1), (0,0), (0,1), (1,-1), (1,0). The
// focus is left alone, even if its row is gone.
void SessionListModel::setGroups(std::vector<SessionDayGroup> groups, SessionCalendar calendar) {
    // Groups, calendar and entries must change within one reset: an old entry used on new groups
    // could index past their end.
    beginResetModel();
    m_groups = std::move(groups);
    m_calendar = std::move(calendar);
    m_entries.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_entries.push_back({static_cast<int>(g), -1});
        for (std::size_t r = 0; r < m_groups[g].rows.size(); ++r) m_entries.push_back({static_cast<int>(g), static_cast<int>(r)});
    }
    endResetModel();
}

void SessionListModel::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

int SessionListModel::move(int direction) {
    QStringList ids;
    for (const auto& group : m_groups)
        for (const auto& row : group.rows) ids << row.id;
    // The mask keeps any number within the four moves, so 5 acts as 1, down. The cast relies on
    // the order of the enumerators.
    const auto outcome = SessionListFocus::move(ids, m_focused, static_cast<SessionListFocus::Move>(direction & 3));
    if (outcome.focused != m_focused) {
        m_focused = outcome.focused;
        Q_EMIT focusChanged();
    }
    // This position counts headings, unlike the one used for the move: in a list of two rows and
    // one row, stepping onto the second group's row returns 4.
    return outcome.scroll && m_focused ? indexOf(*m_focused) : -1;
}

// An empty id clears the focus. The id is not checked against the rows.
void SessionListModel::setFocusedId(const QString& id) {
    std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional(id);
    if (next == m_focused) return;
    m_focused = std::move(next);
    Q_EMIT focusChanged();
}

// Skips headings, so a heading's id gives -1, as an unknown one does.
int SessionListModel::indexOf(const QString& rowId) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.row >= 0
            && m_groups[static_cast<std::size_t>(entry.group)].rows[static_cast<std::size_t>(entry.row)].id == rowId)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace vellora
