#pragma once

#include "VelloraProduct/Presenters/Library/SessionsList.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The arrow keys of a sessions list: where the keyboard focus goes and
// whether the list scrolls to it. Headings are no stops; moves never wrap.
namespace SessionListFocus {
enum class Move { up, down, left, right };
struct Outcome {
    std::optional<QString> focused;
    bool scroll = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};
Outcome move(const QStringList& ids, const std::optional<QString>& focused, Move move);
} // namespace SessionListFocus

// The day groups of a sessions list as one flat list of headings and rows,
// for a lazily built list view. A new set of groups resets the model; the
// keyboard focus is the list's own view state.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the sessions page")
    Q_PROPERTY(QString focusedId READ focusedId NOTIFY focusChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    enum Role {
        HeadingRole = Qt::UserRole + 1, // a day heading, not a row
        FirstRole,                      // the first heading
        RowIdRole,
        TitleRole,
        SummaryRole, // " · 3 notes changed", or empty
        SymbolRole,
        QuietRole,
        StatusRole, // the status text, or empty
        TimeRole,
        AccessibleRole,
    };

    explicit SessionListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setGroups(std::vector<SessionDayGroup> groups, SessionCalendar calendar);
    const std::vector<SessionDayGroup>& groups() const noexcept { return m_groups; }
    QString focusedId() const { return m_focused.value_or(QString()); }
    bool enabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled);

    // 0 up, 1 down, 2 left, 3 right. Returns the list index to scroll to,
    // or -1 for none.
    Q_INVOKABLE int move(int direction);
    Q_INVOKABLE void setFocusedId(const QString& id);
    Q_INVOKABLE int indexOf(const QString& rowId) const;

Q_SIGNALS:
    void focusChanged();
    void enabledChanged();

private:
    struct Entry {
        int group = 0;
        int row = -1; // -1: the group's heading
    };
    std::vector<SessionDayGroup> m_groups;
    std::vector<Entry> m_entries;
    SessionCalendar m_calendar;
    std::optional<QString> m_focused;
    bool m_enabled = true;
};

} // namespace vellora
