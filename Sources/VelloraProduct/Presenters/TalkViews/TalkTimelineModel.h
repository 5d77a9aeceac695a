#pragma once

#include "VelloraProduct/Models/Talk/TalkConversationRecords.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vellora {

// One block of a conversation's column: a line, or a run of changes that
// no line interrupts, keyed "line-<id>" or "change-<first change's id>".
struct TalkTimelineGroup {
    QString id;
    std::optional<TalkLine> line;
    std::vector<TalkChange> changes;

    // The entries in their order, each run of changes gathered into one group.
    static std::vector<TalkTimelineGroup> of(std::vector<TalkEntry> entries);
};

// How one change is drawn in the timeline: icon, headline, the notes it
// may open, the detail and the undo link. Pure.
struct TalkActivityRowPresentation {
    enum class Icon { working, failed, undone, read, unchanged, applied };
    struct Link {
        QString id;
        QString title;
        QString help;
        friend bool operator==(const Link&, const Link&) = default;
    };

    Icon icon = Icon::working;
    // The activity sentence with " · detail" or " · Undone" appended.
    QString headline;
    bool headlineSecondary = true;
    // The one note the headline opens ("Open the note"), as a button.
    std::optional<QString> headlineOpens;
    // Two or more openable notes.
    std::vector<Link> links;
    std::optional<QString> detail;
    bool undo = false;

    // `canOpen`: the timeline has an open action.
    static TalkActivityRowPresentation of(const TalkChange& change, bool live, bool real, bool canOpen);
    // The notes a change offers to open, in their order.
    static std::vector<TalkChange::NoteReference> openableNotes(const TalkChange& change);
    static QString symbol(Icon icon);
    // The colour token of the icon; empty for the progress indicator.
    static QString tint(Icon icon);

    friend bool operator==(const TalkActivityRowPresentation&, const TalkActivityRowPresentation&) = default;
};

// The timeline's groups as a list model for a ListView: a growing last line
// is one dataChanged, a new line or change one insertion, so a long
// conversation builds only the delegates on screen. Main thread only.
class TalkTimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the Talk views' presenters")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The note links and the undo link act; false for fixed pictures.
    Q_PROPERTY(bool real READ real NOTIFY flagsChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, UserRole, SpeakerRole, TextRole, PlaceholderRole, RowsRole };

    struct Flags {
        bool live = false;
        bool real = true;
        bool canOpen = true;
        friend bool operator==(const Flags&, const Flags&) = default;
    };

    explicit TalkTimelineModel(QObject* parent = nullptr);

    // Replaces the entries, telling the view only what differs.
    void setEntries(std::vector<TalkEntry> entries, Flags flags);
    const std::vector<TalkTimelineGroup>& groups() const noexcept { return m_groups; }
    const Flags& flags() const noexcept { return m_flags; }
    int count() const { return int(m_groups.size()); }
    bool real() const noexcept { return m_flags.real; }
    // The change of that identifier, when the timeline shows it.
    const TalkChange* change(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QVariantMap rowMap(const TalkChange& change, Flags flags);

Q_SIGNALS:
    void countChanged();
    void flagsChanged();

private:
    void changed(int first, int last);

    std::vector<TalkTimelineGroup> m_groups;
    Flags m_flags;
};

} // namespace vellora
