#pragma once

#include "VelloraProduct/Presenters/Library/RowChanges.h"
#include "VelloraProduct/Presenters/Library/RowDates.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Models/Notes/NoteIndex.h"
#include "VelloraProduct/Models/Notes/NoteSearch.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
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
// the rows that stay; a row that takes another note in place is told
// whole, and a row that stays only when its group or its separator reads
// differently, with that role alone.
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
    static constexpr int searchPage = 64;
    // How near the end of the matches so far a row read brings the next page.
    static constexpr int nearTheEnd = 16;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const LibraryNote* noteAt(int row) const;
    // The time the dates are shown against; the current time by default.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

Q_SIGNALS:
    // A search or another section took the rows, told as the rows that stay
    // and those around them: a view that keeps a staying row where it was
    // would leave the new rows before it above its top.
    void anotherListShown();

private:
    static constexpr std::uint32_t noNote = ~std::uint32_t(0);
    // Takes the rows of the section and search shown now; `changedNote`,
    // when a note's change made a new list, reads differently from what
    // its former row showed.
    void reload(std::uint32_t changedNote = noNote);
    // The section the rows are of while the window shows `section`.
    QString listed(const QString& section) const;
    // A row given another note in place during a change, and the note it
    // showed before.
    struct InPlace {
        int row;
        std::uint32_t before;
    };
    // What a change left to tell: the rows that took other notes in place,
    // and the rows inserted (read whole by a view), both as the new list
    // numbers them.
    struct Passage {
        std::vector<InPlace> inPlace;
        std::vector<std::pair<int, int>> inserted;
    };
    // Takes the new rows through the steps from the shown ones.
    Passage change(const NoteIndex::Rows& next, bool listReplaced);
    Passage apply(const std::vector<RowChange>& steps, const NoteIndex::Rows& next);
    // How the shown rows fall into groups: what a row's group and its
    // separator are read from.
    struct Groups {
        int pinned = 0;
        int count = 0;
        bool trash = false;
        std::uint32_t lastPinned = noNote; // the notes that end their groups
        std::uint32_t last = noNote;
    };
    Groups groups() const;
    // Tells the rows that read differently after a change of the same list
    // from the groups `before`.
    void tellChanged(const Groups& before, Passage passage, std::uint32_t changedNote);
    void noteChanged(const QString& id);
    void draftChanged(const QString& id);
    void announce(const QString& id, int row);
    int rowOf(const QString& id) const;
    // Fetches the next page of matches once the events queued now are done.
    void fetchSoon() const;
    // No row of its group under it: the separator under the row is left out.
    bool endsItsGroup(int row) const;
    struct Shown {
        QString title;
        QString body;
        bool unsaved = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown(const LibraryNote& note) const;
    static QString groupName(const Groups& groups, bool pinned);
    QString date(const LibraryNote& note) const;
    // The note's draft, when it has one: the row shows it in place of the note.
    const NoteDraft* draftOf(const LibraryNote& note) const;

    NotesHost& m_notes;
    QString m_section = QStringLiteral("notes");
    // The rows shown, as positions in the model's notes: the section's own
    // rows (shared with the index, never copied), or the matches found so far.
    const NoteIndex::Rows& rows() const { return m_searching ? m_found : *m_source; }
    std::shared_ptr<const NoteIndex::Rows> m_source = std::make_shared<const NoteIndex::Rows>();
    NoteIndex::Rows m_found;
    bool m_searching = false;
    NoteSearch m_search;               // the search that found them, continued by fetchMore
    QHash<QString, Shown> m_announced; // what changed rows were last announced showing
    // The identifiers of the rows of a list about to be replaced, which find
    // them again in the new one.
    std::vector<QString> m_ids;
    // The rows between the steps of a change, while it is told: a copy
    // (`m_passing`), or the new rows up to `fromNext` followed by the former
    // ones from `fromFormer` on.
    bool m_changing = false;
    bool m_telling = false; // from a new list's or page's making to its last row told
    mutable bool m_fetchQueued = false;
    NoteIndex::Rows m_passing;
    struct Splice {
        const NoteIndex::Rows* former;
        const NoteIndex::Rows* next;
        std::size_t fromNext = 0;
        std::size_t fromFormer = 0;
    };
    std::optional<Splice> m_splice;
    std::size_t passingCount() const;
    std::uint32_t passingAt(std::size_t row) const;
    void passTo(int row);
    void passReplace(int row, const NoteIndex::Rows& next);
    void passRemove(int first, int last);
    void passInsert(int first, int last, const NoteIndex::Rows& next);
    bool m_listReplaced = false;
    bool m_placesKept = false; // the list replaced holds its notes at the same positions
    // The order the rows were last taken in.
    std::shared_ptr<const NoteIndex::Rows> m_orderRanks;
    int m_pinnedCount = 0;
    mutable RowDates m_dates;
};

} // namespace vellora
