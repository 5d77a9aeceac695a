#pragma once

#include "VelloraProduct/Presenters/Library/RowChanges.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Models/Notes/NoteIndex.h"
#include "VelloraProduct/Models/Notes/NoteSearch.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace vellora {

class NotesHost;
struct NoteDraft;

// The rows of the library list: exactly the notes model's visible notes, in
// its order, held as positions in its list. While the window shows another
// page than the list's (Capture, Sessions, Settings), the rows stay those of
// the list's section shown last ("notes" at first), so that a list made
// ahead has its rows when the list opens. Previews and dates are computed
// in data() for the rows asked for; a change of one note or of its draft is
// that row's dataChanged, and a draft change that leaves the row showing
// what it last announced is none. A new list (a search key, another
// section, a list read again) is told as the rows removed, moved and
// inserted, matched by identifier, so that a view keeps the delegates of
// the rows that stay.
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library page")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        PreviewRole,
        PinnedRole,
        LabelsRole,
        DateRole,
        UnsavedRole,
        GroupRole,       // "Pinned", "Notes", "Deleted"; empty without pinned notes
        LastInGroupRole, // no separator under the row
    };

    explicit LibraryListModel(NotesHost& notes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // While searching, the matches come a page at a time as the view
    // scrolls: a key never waits for every match of a large library.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    static constexpr int searchPage = 200;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const LibraryNote* noteAt(int row) const;
    // The time the dates are shown against; the current time by default.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    void reload();
    // The section the rows are of while the window shows `section`.
    QString listed(const QString& section) const;
    // Takes the new rows through the steps from the shown ones.
    void change(const NoteIndex::Rows& next, bool listReplaced);
    void apply(const std::vector<RowChange>& steps, const NoteIndex::Rows& next);
    void noteChanged(const QString& id);
    void draftChanged(const QString& id);
    void announce(const QString& id, int row);
    int rowOf(const QString& id) const;
    struct Shown {
        QString title;
        QString body;
        bool unsaved = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown(const LibraryNote& note) const;
    // The note's draft, when it has one: the row shows it in place of the note.
    const NoteDraft* draftOf(const LibraryNote& note) const;

    NotesHost& m_notes;
    QString m_section = QStringLiteral("notes");
    // The rows shown, as positions in the model's notes: the section's own
    // rows (shared with the index, never copied), or the matches found so far.
    const NoteIndex::Rows& rows() const { return m_changing ? m_passing : m_searching ? m_found : *m_source; }
    std::shared_ptr<const NoteIndex::Rows> m_source = std::make_shared<const NoteIndex::Rows>();
    NoteIndex::Rows m_found;
    bool m_searching = false;
    NoteSearch m_search;               // the search that found them, continued by fetchMore
    QHash<QString, Shown> m_announced; // what changed rows were last announced showing
    // The identifiers of the rows of a list about to be replaced, which find
    // them again in the new one.
    std::vector<QString> m_ids;
    // The rows between the steps of a change, while it is told.
    bool m_changing = false;
    NoteIndex::Rows m_passing;
    bool m_listReplaced = false;
    // The order the rows were last taken in.
    std::shared_ptr<const NoteIndex::Rows> m_orderRanks;
    int m_pinnedCount = 0;
};

} // namespace vellora
