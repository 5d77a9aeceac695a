#pragma once

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/Notes/NoteDraft.h"
#include "VelloraProduct/Models/Notes/NoteField.h"
#include "VelloraProduct/Models/Notes/NoteIndex.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace vellora {

class AccountState;
class SharedTaskNotifier;

// What the saves of drafts reach outside the library: the local library's
// worker (made on first use), the cut-off of running loads (a saved note is
// newer than what they read) and the user sentence of a failure, which may
// also ask for sign-in; `landed` hears of each save that reached the library.
struct DraftSaveHooks {
    std::function<LocalNotesWorker&()> localNotes;
    std::function<void()> cutOffLoads;
    std::function<QString(const std::exception&)> failureSentence;
    std::function<void()> landed;
};

// The library as the window shows it: the listed notes and their index, the
// labels, the drafts of opened or edited notes and their saving, the notes
// whose save or action runs and the conflict shown. Changes tell exactly what
// changed (see the signals); the notes model owns it, hands it out as
// `library` and runs the loads that feed it. Main thread only.
class LibraryDrafts final : public QObject {
    Q_OBJECT

public:
    using Drafts = std::map<QString, NoteDraft>;

    // Saves go to the local store or the cloud as `account` says; the
    // account outlives this library.
    LibraryDrafts(const AccountState& account, ProductService service, DraftSaveHooks hooks);
    ~LibraryDrafts() override;

    const std::vector<LibraryNote>& notes() const noexcept { return *m_notes; }
    // The list as it is now, held for a reader on another thread: the list
    // it reads never changes (a change while it is held is made to a copy,
    // which notes() is from then on).
    std::shared_ptr<const std::vector<LibraryNote>> listedNotes() const noexcept { return m_notes; }
    // The list's parsed instants, identifiers and section orders.
    const NoteIndex& noteIndex() const noexcept { return m_index; }
    // Takes the list a load read. When it lists the same notes in the same
    // order as now, with few of them changed (a load after one note's
    // action), only those are replaced, each told by noteChanged; otherwise
    // the list is replaced whole and told so.
    void setNotes(std::vector<LibraryNote> value);
    // As setNotes(value), with what NoteIndex::prepare() made of `value`
    // for the list replaced whole.
    void setNotes(std::vector<LibraryNote> value, std::optional<NoteIndex::Prepared> prepared);
    // Whether the list replaced whole last (from notesAboutToBeReplaced on)
    // holds the same identifiers at the same positions as the former one.
    bool replacementKeepsPlaces() const noexcept { return m_replacementKeepsPlaces; }
    // Replaces the listed note of the same identifier in place; nothing when
    // it is not listed.
    void replaceListed(const notes::Note& note);
    void replaceListed(LibraryNote note);
    // Lists a note just made: replaces the listed note of its identifier
    // (a creation replayed), else adds it at the list's end, costing the
    // one note rather than a new list.
    void addListed(LibraryNote note);
    const std::vector<notes::NoteLabel>& labels() const noexcept { return m_labels; }
    void setLabels(std::vector<notes::NoteLabel> value);

    const Drafts& drafts() const noexcept { return m_drafts; }
    void setDrafts(Drafts value);
    // Stores or removes one draft and tells it.
    void storeDraft(const QString& id, NoteDraft draft);
    void eraseDraft(const QString& id);
    // Holds an edited draft for its save, telling draftsChanged alone: the
    // save's outcome then tells draftChanged.
    void holdDraft(const QString& id, NoteDraft draft);
    // Stores a draft without telling; the caller tells right after.
    void placeDraft(const QString& id, NoteDraft draft) { m_drafts[id] = std::move(draft); }
    // The account signed in again: a draft whose save it refused is an
    // edit to save again, no longer a failure.
    void signInAnswered();
    // Sets the status of a stored draft and tells it.
    void setDraftStatus(const QString& id, const QString& status);
    // After a fresh list: keeps every draft that is dirty, saving or (with
    // `keepNoteActions`) in a note action, renews the selected note's clean
    // draft (or makes one) and lets the other clean drafts go.
    void mergeDrafts(const std::vector<LibraryNote>& fresh, bool keepNoteActions, const std::optional<QString>& selection);
    bool hasDirtyDrafts() const;

    const std::optional<QString>& conflictID() const noexcept { return m_conflictID; }
    void setConflictID(std::optional<QString> value);
    const QSet<QString>& noteActions() const noexcept { return m_noteActions; }
    void setNoteAction(const QString& id, bool running);
    // The notes whose save runs now; not published.
    const QSet<QString>& saving() const noexcept { return m_saving; }
    void setSaving(const QString& id, bool running);

    // ---- Saving ---------------------------------------------------------------
    // Replaces the field's text in the draft of `id` (which must exist) and
    // saves it: a local note at once, or after the save running for it; a
    // cloud note after a pause of saveDelayMilliseconds. A local note's
    // edits made while its save runs are saved together afterwards, as its
    // newest text; the draft shows "Saved" only once that text is stored.
    void edit(const QString& id, NoteField::Value field, const QString& value);
    // Saves the draft of `id` now, if it is dirty and free to save.
    QCoro::Task<> save(QString id);
    // Whether a local save of `id` runs; saveLocal then ends after it and
    // saves what it left unsaved.
    bool localSaveRunning(const QString& id) const { return m_localSaves.count(id) != 0; }
    QCoro::Task<> saveLocal(QString id);
    // Ends the conflict shown for `id`: keeps the draft on the conflicting
    // note and saves it, or takes that note.
    void resolveConflict(const QString& id, bool keepDraft);
    // Drops the delayed saves not yet started.
    void cancelPendingSaves();
    // The delayed save's pause; 0.7 s.
    static constexpr int saveDelayMilliseconds = 700;

Q_SIGNALS:
    // The list was replaced whole (notesAboutToBeReplaced: it is about to
    // be, the former list still readable); noteChanged: one listed note was
    // replaced in place, at the same position, or added at the end.
    void notesAboutToBeReplaced();
    void notesChanged();
    void noteChanged(const QString& id);
    void labelsChanged();
    // Any change of the drafts. Before it, draftChanged when the one draft
    // of `id` was stored or removed, draftsReplaced when many may have. A
    // local edit held for its save tells draftsChanged alone; the save's
    // outcome then tells draftChanged.
    void draftsChanged();
    void draftChanged(const QString& id);
    void draftsReplaced();
    void conflictIDChanged();
    void noteActionsChanged();

private:
    // Puts `note` at `at` in the list in place of the note there, telling it.
    void replaceAt(std::size_t at, LibraryNote note);
    // Whether a reader on another thread holds the list (listedNotes()).
    bool listHeldElsewhere() const;
    // The list to change in place: a copy of it while listedNotes() is held.
    std::vector<LibraryNote>& changeableNotes();
    // Lets go of a list the window listed, after this turn of the event loop.
    void releaseLater(std::shared_ptr<std::vector<LibraryNote>> notes);
    void scheduleSave(const QString& id);
    QCoro::Task<> saveCloud(QString id);
    void applyLocalSave(const QString& id, LocalNotesWorker::Saved result, qint64 generation);
    void applySaveFailure(const QString& id, const std::exception& error);
    static notes::NoteInput draftInput(const NoteDraft& draft);

    const AccountState& m_account;
    ProductService m_service;
    DraftSaveHooks m_hooks;
    std::shared_ptr<std::vector<LibraryNote>> m_notes = std::make_shared<std::vector<LibraryNote>>();
    bool m_replacementKeepsPlaces = false;
    NoteIndex m_index;
    std::vector<notes::NoteLabel> m_labels;
    Drafts m_drafts;
    std::optional<QString> m_conflictID;
    QSet<QString> m_noteActions;
    QSet<QString> m_saving;
    std::map<QString, std::unique_ptr<QTimer>> m_saves; // the pending delayed save of each note
    // The local save running for each note; its notifier tells the end to
    // whoever awaits it.
    std::map<QString, std::shared_ptr<SharedTaskNotifier>> m_localSaves;
};

} // namespace vellora
