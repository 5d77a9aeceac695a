#pragma once

#include "VelloraProduct/Notes/NoteDraft.h"
#include "VelloraProduct/Notes/NoteField.h"
#include "VelloraProduct/Notes/NoteIndex.h"
#include "VelloraProduct/Store/LibraryNote.h"

#include "NotesLib/Note.h"
#include "NotesLib/NoteLabel.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vellora {

// The library as the window shows it: the listed notes and their index, the
// labels, the drafts of opened or edited notes, the notes whose save or
// action runs and the conflict shown. Changes tell exactly what changed (see
// the signals); the notes model owns it, runs the loads and saves that feed
// it and re-emits its signals under its own names. Main thread only.
class LibraryDrafts final : public QObject {
    Q_OBJECT

public:
    using Drafts = std::map<QString, NoteDraft>;

    using QObject::QObject;

    const std::vector<LibraryNote>& notes() const noexcept { return m_notes; }
    // The list's parsed instants, identifiers and section orders.
    const NoteIndex& noteIndex() const noexcept { return m_index; }
    // Lists are replaced whole by every load; comparing 100,000 notes would
    // cost more than telling the views, so these always notify.
    void setNotes(std::vector<LibraryNote> value);
    // Replaces the listed note of the same identifier in place; nothing when
    // it is not listed.
    void replaceListed(const notes::Note& note);
    void replaceListed(LibraryNote note);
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

Q_SIGNALS:
    void notesAboutToBeReplaced();
    void notesChanged();
    void noteChanged(const QString& id);
    void labelsChanged();
    void draftsChanged();
    void draftChanged(const QString& id);
    void draftsReplaced();
    void conflictIDChanged();
    void noteActionsChanged();

private:
    std::vector<LibraryNote> m_notes;
    NoteIndex m_index;
    std::vector<notes::NoteLabel> m_labels;
    Drafts m_drafts;
    std::optional<QString> m_conflictID;
    QSet<QString> m_noteActions;
    QSet<QString> m_saving;
};

} // namespace vellora
