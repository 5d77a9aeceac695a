// Note actions (pin, Trash, restore, create), the organization edit guards
// and label changes across notes.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"

#include "NotesLib/NotesAPIError.h"

#include <QPointer>
#include <algorithm>

namespace vellora {

namespace {

// A random UUID in lower-case hexadecimal with hyphens. Pin, Trash, restore and label requests
// take a fresh one per call, while createNote keeps its key from one attempt to the next.
QString newKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace

// Pins or unpins the selected note, and only from a draft with nothing unsaved, because the
// returned note replaces the whole draft. The course is the one trashOrRestore takes too: wait for
// a running local save, check again, mark the note as acted on, write, then show the answer or
// publish the failure.
QCoro::Task<> NotesModel::togglePin() {
    const QString refusal = QStringLiteral("Save this draft before changing its pin.");
    // Without a selection there is no note to hang a failed action on, so this refusal is a plain
    // message.
    if (!selection()) co_return setMessage(refusal);
    const QString id = *selection();
    // The refusal is the pin's of this note: its page says the pin did not change.
    const auto refuse = [this, id, refusal] {
        const auto draft = drafts().find(id);
        const bool pinned = draft != drafts().end() && draft->second.base.pinned;
        refuseAction(pinned ? NoteActionFailure::Action::unpin : NoteActionFailure::Action::pin, id, refusal);
    };
    if (m_labelBusy || m_accountBusy) co_return refuse();
    // The model may be destroyed while the coroutine is suspended. After each co_await this
    // pointer is tested before a member is touched, and a null one ends the coroutine without any
    // clean-up.
    QPointer<NotesModel> self(this);
    if (isLocal() && m_library.localSaveRunning(id)) {
        // The last keys' save is on its way: its outcome decides.
        co_await m_library.saveLocal(id);
        if (!self) co_return;
        // Another note may have been selected during the wait. The refusal still carries the id
        // taken at the start, so it is told of the note whose pin was asked for.
        if (selection() != id) co_return refuse();
    }
    // Looked up only after the wait, since the drafts can change while the coroutine is suspended.
    const auto found = drafts().find(id);
    if (found == drafts().end() || found->second.dirty() || m_library.saving().contains(id) || noteActions().contains(id))
        co_return refuse();
    // A copy, not a reference: the draft may be replaced during the write, and the catch block
    // still needs the pin as it was to name the action that failed.
    const notes::Note base = found->second.base;
    // From here until the mark is cleared at the end, edit() turns keys away and the other actions
    // on this note do not start, so no edit can be lost when the draft is replaced.
    setNoteAction(id, true);
    cutOffLoads();
    notes::NoteInput input;
    // Just the pin and the base revision are filled in: an unpinned note at revision 7 is sent as
    // pinned on top of 7. The title and body are left unset.
    input.pinned = !base.pinned;
    input.baseRevision = base.revision;
    try {
        notes::Note changed;
        if (isLocal()) {
            // The last argument says where the note goes: nothing here, so it stays where it is,
            // whereas trashOrRestore passes true for Trash and false for back.
            changed = co_await localNotes().update(id, input, std::nullopt);
            if (!self) co_return;
        } else {
            const notes::NotesClient client = m_service.notes();
            changed = co_await client.update(id, input, newKey());
            if (!self) co_return;
        }
        cutOffLoads();
        // The new draft takes the returned revision as its base and starts with equal generations,
        // so it is not dirty and the next save builds on the changed note.
        storeDraft(id, NoteDraft(changed));
        replaceListed(changed);
        actionSucceeded();
    } catch (const std::exception& error) {
        if (!self) co_return;
        failAction(base.pinned ? NoteActionFailure::Action::unpin : NoteActionFailure::Action::pin, id, error);
    }
    setNoteAction(id, false);
}

// Moves the selected note to Trash, or back when its saved version has a deletion date. Unsaved
// text is saved first; if that leaves the draft dirty, the note stays and the refusal is published
// on it.
QCoro::Task<> NotesModel::trashOrRestore() {
    if (m_labelBusy || m_accountBusy || !selection()) co_return;
    const QString id = *selection();
    QPointer<NotesModel> self(this);
    if (isLocal() && m_library.localSaveRunning(id)) {
        // The last keys' save is on its way: it ends before the note moves.
        co_await m_library.saveLocal(id);
        if (!self || selection() != id) co_return;
    }
    if (!drafts().count(id) || noteActions().contains(id) || m_library.saving().contains(id)) co_return;
    if (drafts().at(id).dirty()) {
        co_await save(id);
        if (!self) co_return;
        const auto after = drafts().find(id);
        // A save can return with the draft still dirty, for instance at generation 5 with 4 saved.
        // Moving the note then would drop that text when the draft is erased below.
        if (after == drafts().end() || after->second.dirty()) {
            refuseAction(NoteActionFailure::Action::trash, id,
                         QStringLiteral("Save or resolve this draft before moving it to Trash."));
            co_return;
        }
    }
    const auto found = drafts().find(id);
    if (found == drafts().end()) co_return;
    // Read after the save above, which may have given the draft a newer base; a revision taken
    // earlier could be out of date by now.
    const qint64 revision = found->second.base.revision;
    const bool toTrash = !found->second.base.deletedAt;
    setNoteAction(id, true);
    cutOffLoads();
    try {
        // Filled by the local library only. The cloud calls hand no note to this code, so there
        // the list learns of the move from the refresh.
        std::optional<notes::Note> moved;
        if (isLocal()) {
            notes::NoteInput input;
            input.baseRevision = revision;
            moved = co_await localNotes().update(id, input, toTrash);
            if (!self) co_return;
        } else {
            const notes::NotesClient client = m_service.notes();
            if (toTrash)
                co_await client.deleteNote(id, revision, newKey());
            else
                co_await client.restore(id, revision, newKey());
            if (!self) co_return;
        }
        // The list shows the move at once, before the page shows the list
        // again; the load after it reads what else changed.
        if (moved) replaceListed(*moved);
        // The selection goes before the draft, so it does not name a note whose draft is already
        // erased.
        m_navigation.setSelection(std::nullopt);
        eraseDraft(id);
        actionSucceeded();
        co_await refresh();
        if (!self) co_return;
    } catch (const std::exception& error) {
        if (!self) co_return;
        failAction(toTrash ? NoteActionFailure::Action::trash : NoteActionFailure::Action::restore, id, error);
    }
    setNoteAction(id, false);
}

// Makes a note from the text and selects it; true means the library returned the new note. A call
// made while other work is running returns false and leaves the kept key and text as they are.
QCoro::Task<bool> NotesModel::createNote(QString text) {
    if (m_busy || m_accountBusy || m_labelBusy) co_return false;
    setBusy(true);
    const QString body = text.trimmed();
    // The key belongs to one text. A failed "Buy milk" tried again is sent under the same key, but
    // "Buy milk and eggs" gets a new one, so it is not taken for a repeat of the first.
    if (m_createKeyBody && *m_createKeyBody != body) m_createKey = newKey();
    m_createKeyBody = body;
    cutOffLoads();
    notes::NoteInput input;
    input.title = title(body);
    input.bodyMarkdown = body;
    const QString key = m_createKey;
    QPointer<NotesModel> self(this);
    try {
        notes::Note created;
        if (isLocal()) {
            created = co_await localNotes().create(input, key);
            if (!self) co_return false;
        } else {
            const notes::NotesClient client = m_service.notes();
            created = co_await client.create(input, key);
            if (!self) co_return false;
        }
        // The key is retired only once the note exists. After a failure both key and text stay,
        // which is what retryNewNote relies on.
        m_createKey = newKey();
        m_createKeyBody.reset();
        cutOffLoads();
        // A note already listed (a replayed creation) is replaced, never listed twice.
        addListed(created);
        // The section and search are reset before the note is selected, since the list on show
        // might not have held it.
        m_navigation.setSection(QStringLiteral("notes"));
        m_navigation.setSearch(QString());
        select(created);
        setMessage(QString());
        setBusy(false);
        co_return true;
    } catch (const std::exception& error) {
        if (!self) co_return false;
        // No note exists yet, so the id is empty and the title goes along to tell which new note
        // failed.
        failAction(NoteActionFailure::Action::create, QString(), error, input.title.value_or(QString()));
    }
    setBusy(false);
    co_return false;
}

QCoro::Task<bool> NotesModel::retryNewNote() {
    const std::optional<NoteActionFailure> failure = failedAction();
    if (m_busy || !failure || failure->action != NoteActionFailure::Action::create) co_return false;
    // The same text keeps the same idempotency key: a note the service
    // created before its answer was lost comes back instead of a second one.
    const bool created = co_await createNote(m_createKeyBody.value_or(QString()));
    co_return created;
}

std::optional<NoteActionFailure> NotesModel::failedAction() const { return m_notice ? m_notice->failedAction : std::nullopt; }

void NotesModel::failAction(NoteActionFailure::Action action, const QString& id, const std::exception& error,
                            const QString& title) {
    const auto* api = dynamic_cast<const notes::NotesAPIError*>(&error);
    // With these two codes the request may have been carried out though no answer came. Errors of
    // another type, such as those of the local library, never count as unanswered.
    const bool unanswered = api && (api->code() == QLatin1String("network_error") || api->code() == QLatin1String("timeout"));
    QString sentence = safeMessage(error);
    // Not the draft's changes but the new note is unconfirmed, and only
    // Try Again can tell whether the service made it.
    if (action == NoteActionFailure::Action::create && unanswered)
        sentence = QStringLiteral("Cannot reach Notes, so it is not known whether the new note was made. Try Again finds out "
                                  "without making a second one.");
    publishFailure(NoteActionFailure{action, id, sentence, title, unanswered});
}

void NotesModel::refuseAction(NoteActionFailure::Action action, const QString& id, const QString& sentence) {
    publishFailure(NoteActionFailure{action, id, sentence});
}

void NotesModel::publishFailure(NoteActionFailure failure) {
    Notice notice{
        {}, failure.sentence, Notice::Kind::failure, failure.noteID.isEmpty() ? here() : NoticePlace::note(failure.noteID)};
    // The new note asked for is tried again with the same key.
    if (failure.action == NoteActionFailure::Action::create) notice.actions = {NoticeAction::tryAgain};
    // Moved last, because the notice's text, place and actions are read from the failure above.
    notice.failedAction = std::move(failure);
    publish(std::move(notice));
}

void NotesModel::actionSucceeded() {
    // A write reached the library after an action failed or was refused:
    // the busy or full library, or the unsaved draft, that stopped it is
    // gone, so its sentence is no longer true.
    if (m_messageTellsFailedAction) setMessage(QString());
}

namespace {

// The first failing guard step: 0 passes, 1 the library is busy, 2 a note is.
int organizationGuardStep(bool otherLibrary, bool busy, const QSet<QString>& noteIDs, const QSet<QString>& saving,
                          const QSet<QString>& noteActions, const NotesModel::Drafts& drafts) {
    if (otherLibrary || busy) return 1;
    for (const QString& id : noteIDs) {
        if (saving.contains(id) || noteActions.contains(id)) return 2;
    }
    // A note without a draft passes, as it has no unsaved text to lose.
    for (const QString& id : noteIDs) {
        const auto draft = drafts.find(id);
        if (draft != drafts.end() && draft->second.dirty()) return 2;
    }
    return 0;
}

} // namespace

// Throws if cloud label or note changes must not be undone now, and returns quietly otherwise. A
// local library counts as the wrong one here, so it gives the same error as a busy one.
void NotesModel::guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const {
    const bool busy = m_busy || m_accountBusy || m_labelBusy || m_deletionInFlight || m_switchingWorkspace;
    switch (organizationGuardStep(isLocal(), busy, noteIDs, m_library.saving(), noteActions(), drafts())) {
    case 1:
        throw CloudVoiceError(QStringLiteral("Wait for the current library request to finish before undoing these changes."), 0);
    case 2:
        throw CloudVoiceError(QStringLiteral("Save or copy your draft in the affected note before undoing these changes."), 0);
    default:
        return;
    }
}

// The counterpart for the local library: the library test is turned round, and the errors are
// organization conflicts instead of cloud errors.
void NotesModel::guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const {
    const bool busy = m_busy || m_accountBusy || m_labelBusy || m_deletionInFlight || m_switchingWorkspace;
    switch (organizationGuardStep(!isLocal(), busy, noteIDs, m_library.saving(), noteActions(), drafts())) {
    case 1:
        throw VoiceOrganizationError::conflict(QStringLiteral("Wait for the current library request to finish, then retry."));
    case 2:
        throw VoiceOrganizationError::conflict(
            QStringLiteral("Save or copy your draft in the affected note before applying these changes."));
    default:
        return;
    }
}

// Renames the label across notes, or removes it when no new name is given.
QCoro::Task<> NotesModel::renameLabel(QString name, std::optional<QString> to) {
    if (m_labelBusy || m_busy || m_accountBusy) co_return;
    // Any unsaved draft stops the change, whether or not its note has the label, and so do unsaved
    // organization instructions.
    if (hasUnsavedDrafts() || !m_library.saving().isEmpty() || !noteActions().isEmpty()) {
        setMessage(QStringLiteral("Save your drafts before changing a label across notes."));
        co_return;
    }
    if (to) {
        to = to->trimmed();
        // Measured after trimming: a name of blanks has size 0 and is refused, 200 letters pass
        // and 201 do not.
        if (to->isEmpty() || to->size() > 200) {
            setMessage(QStringLiteral("Enter a label name of 1\u2013200 characters."));
            co_return;
        }
    }
    setLabelBusy(true);
    cutOffLoads();
    QPointer<NotesModel> self(this);
    try {
        if (isLocal()) {
            co_await localNotes().renameLabel(name, to);
            if (!self) co_return;
        } else {
            const notes::NotesClient client = m_service.notes();
            if (to)
                co_await client.renameLabel(name, *to, newKey());
            else
                co_await client.deleteLabel(name, newKey());
            if (!self) co_return;
        }
        // A section is named after its label, so the open one must follow: "label:Work" becomes
        // "label:Home" after a rename and "notes" after a removal. Otherwise the refresh would run
        // with a section whose label is gone.
        if (section() == QStringLiteral("label:") + name)
            m_navigation.setSection(to ? QStringLiteral("label:") + *to : QStringLiteral("notes"));
        co_await refresh();
        if (!self) co_return;
    } catch (const std::exception& error) {
        if (!self) co_return;
        failAction(to ? NoteActionFailure::Action::renameLabel : NoteActionFailure::Action::removeLabel, QString(), error);
    }
    setLabelBusy(false);
}

} // namespace vellora
