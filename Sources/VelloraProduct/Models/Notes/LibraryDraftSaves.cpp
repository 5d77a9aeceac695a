// The saving of drafts: a local note's saves one after the other on the
// store's thread, a cloud note's after a pause, and their outcomes.
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"

#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraSupport/SharedTask.h"

#include "NotesLib/NotesAPIError.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace vellora {

LibraryDrafts::LibraryDrafts(const AccountState& account, ProductService service, DraftSaveHooks hooks)
    : m_account(account), m_service(std::move(service)), m_hooks(std::move(hooks)) {}

LibraryDrafts::~LibraryDrafts() { cancelPendingSaves(); }

void LibraryDrafts::edit(const QString& id, NoteField::Value field, const QString& value) {
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end()) return;
    NoteDraft draft = found->second;
    switch (field) {
    case NoteField::Title:
        if (draft.title == value) return;
        draft.title = value;
        break;
    case NoteField::Body:
        if (draft.body == value) return;
        draft.body = value;
        break;
    case NoteField::Labels:
        if (draft.labelsText == value) return;
        draft.labelsText = value;
        draft.labelsEdited = true;
        break;
    }
    draft.generation += 1;
    draft.retryKey = NoteDraft::newRetryKey();
    const bool failed = draft.status.startsWith(draft_status::notSavedPrefix);
    draft.status = draft_status::unsaved;
    if (m_account.isLocal() && !draft.conflict) {
        if (failed) {
            // A library that just failed (busy, full) is not asked again on
            // every key: the failure stays shown with Retry Save, and the
            // edits are saved after a pause, as in the cloud.
            draft.status = found->second.status;
            storeDraft(id, std::move(draft));
            scheduleSave(id);
            return;
        }
        // The edited draft is held until its save's outcome replaces it, so
        // that its row hears of the edit once (draftChanged); the editor,
        // which compares what it shows with the draft, reads the held draft
        // at once. While a save runs, the edit waits in the draft: the
        // running save saves the newest text after its own, so keys typed
        // meanwhile cost one save, not one each.
        holdDraft(id, std::move(draft));
        if (!localSaveRunning(id)) saveLocal(id);
        return;
    }
    storeDraft(id, std::move(draft));
    if (!m_account.isLocal()) scheduleSave(id);
}

void LibraryDrafts::scheduleSave(const QString& id) {
    // A timer owned by the library, not a suspended task: cancelling or
    // destroying it leaves nothing waiting, and it never fires into a model
    // that is gone.
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, this, [this, id] {
        const auto pending = m_saves.find(id);
        if (pending == m_saves.end()) return;
        // The timer is deleted later: this slot runs inside its signal.
        pending->second.release()->deleteLater();
        m_saves.erase(pending);
        [](QPointer<LibraryDrafts> library, QString id) -> QCoro::Task<> {
            if (library) co_await library->save(id);
        }(QPointer<LibraryDrafts>(this), id);
    });
    timer->start(saveDelayMilliseconds);
    m_saves[id] = std::move(timer);
}

void LibraryDrafts::cancelPendingSaves() { m_saves.clear(); }

QCoro::Task<> LibraryDrafts::save(QString id) {
    m_saves.erase(id);
    if (m_account.isLocal()) {
        co_await saveLocal(id);
        co_return;
    }
    co_await saveCloud(id);
}

QCoro::Task<> LibraryDrafts::saveCloud(QString id) {
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end() || !found->second.dirty() || found->second.conflict || m_saving.contains(id)
        || m_noteActions.contains(id) || m_account.needsSignIn())
        co_return;
    const qint64 generation = found->second.generation;
    const QUuid account = m_account.generation();
    setSaving(id, true);
    setDraftStatus(id, draft_status::saving);
    m_hooks.cutOffLoads();
    const notes::NoteInput input = draftInput(found->second);
    const QString key = found->second.retryKey;
    QPointer<LibraryDrafts> self(this);
    std::optional<notes::Note> saved;
    std::exception_ptr failure;
    try {
        const notes::NotesClient client = m_service.notes();
        saved = co_await client.update(id, input, key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (m_account.generation() != account) {
        setSaving(id, false);
        co_return;
    }
    const auto current = m_drafts.find(id);
    if (current != m_drafts.end()) {
        if (saved) {
            m_hooks.cutOffLoads();
            NoteDraft draft = current->second;
            draft.base = *saved;
            draft.savedGeneration = generation;
            draft.conflict.reset();
            if (draft.generation == generation) {
                draft.status = draft_status::saved;
                draft.labelsEdited = false;
                draft.labelsText = saved->labels.join(QStringLiteral(", "));
            } else {
                draft.status = draft_status::unsaved;
            }
            const bool stillDirty = draft.dirty();
            storeDraft(id, std::move(draft));
            replaceListed(*saved);
            if (m_hooks.landed) m_hooks.landed();
            if (stillDirty) scheduleSave(id);
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                applySaveFailure(id, error);
            } catch (...) {}
        }
    }
    setSaving(id, false);
}

void LibraryDrafts::applySaveFailure(const QString& id, const std::exception& error) {
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end()) return;
    const auto* api = dynamic_cast<const notes::NotesAPIError*>(&error);
    std::optional<notes::Note> current = api ? api->currentNote() : std::nullopt;
    if (current) {
        NoteDraft draft = found->second;
        draft.conflict = std::move(current);
        draft.status = draft_status::conflict;
        storeDraft(id, std::move(draft));
        setConflictID(id);
        return;
    }
    QString sentence = m_hooks.failureSentence(error);
    // The draft stays in the editor with Retry Save: here the edit is kept.
    if (dynamic_cast<const store::LibraryBusyError*>(&error)) sentence = store::LibraryBusyError::draftKeptSentence();
    const auto again = m_drafts.find(id);
    if (again == m_drafts.end()) return;
    NoteDraft draft = again->second;
    draft.status = draft_status::notSavedPrefix + sentence;
    draft.awaitsSignIn = m_account.needsSignIn();
    storeDraft(id, std::move(draft));
}

void LibraryDrafts::signInAnswered() {
    std::vector<QString> answered;
    for (const auto& [id, draft] : m_drafts)
        if (draft.awaitsSignIn && draft.status.startsWith(draft_status::notSavedPrefix)) answered.push_back(id);
    for (const QString& id : answered) {
        NoteDraft draft = m_drafts.at(id);
        // The refusal's cause is gone: the draft is an edit to save again.
        draft.awaitsSignIn = false;
        draft.status = draft_status::unsaved;
        storeDraft(id, std::move(draft));
    }
}

QCoro::Task<> LibraryDrafts::saveLocal(QString id) {
    QPointer<LibraryDrafts> self(this);
    // One save of a note at a time, so that each is based on the revision
    // the one before it made: wait for the running one first.
    for (auto running = m_localSaves.find(id); running != m_localSaves.end(); running = m_localSaves.find(id)) {
        const std::shared_ptr<SharedTaskNotifier> done = running->second;
        co_await qCoro(done.get(), &SharedTaskNotifier::finished);
        if (!self) co_return;
    }
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end() || !found->second.dirty() || found->second.conflict) co_return;
    const auto done = std::make_shared<SharedTaskNotifier>();
    m_localSaves[id] = done;
    setSaving(id, true);
    const QUuid account = m_account.generation();
    // The draft as it stands, again after each save while edits came in
    // during it: only the newest text is ever waiting, never a text per key.
    for (;;) {
        const auto draft = m_drafts.find(id);
        if (draft == m_drafts.end() || !draft->second.dirty() || draft->second.conflict) break;
        const qint64 generation = draft->second.generation;
        notes::NoteInput input = draftInput(draft->second);
        notes::Note read = draft->second.base;
        std::optional<LocalNotesWorker::Saved> saved;
        std::exception_ptr failure;
        try {
            saved = co_await m_hooks.localNotes().save(id, std::move(input), std::move(read));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            Q_EMIT done->finished();
            co_return;
        }
        if (m_account.generation() != account) break;
        if (saved) {
            applyLocalSave(id, std::move(*saved), generation);
            if (m_hooks.landed) m_hooks.landed();
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            applySaveFailure(id, error);
        } catch (...) {}
        break;
    }
    setSaving(id, false);
    m_localSaves.erase(id);
    Q_EMIT done->finished();
}

void LibraryDrafts::applyLocalSave(const QString& id, LocalNotesWorker::Saved result, qint64 generation) {
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end()) return;
    const notes::Note& saved = result.note;
    const auto listed = m_index.find(id);
    const bool labelsMoved = !listed || notes()[*listed].labels != saved.labels;
    NoteDraft draft(saved);
    if (found->second.generation != generation) {
        // Edited while it was saved: the texts typed since stay, on the
        // revision just saved, and are saved next.
        draft = found->second;
        draft.base = saved;
        draft.savedGeneration = generation;
    }
    // The note first: its row then shows the saved note and its draft
    // together, and the draft's change after it is no change of the row.
    placeDraft(id, draft);
    replaceListed(std::move(result.listed));
    storeDraft(id, std::move(draft));
    // The label list follows the list the user sees, which now holds the
    // committed note; it is the store's list of those same notes, and only a
    // change of this note's labels can change it.
    if (labelsMoved) setLabels(LocalNotesStore::labels(notes()));
}

notes::NoteInput LibraryDrafts::draftInput(const NoteDraft& draft) {
    notes::NoteInput input;
    input.title = draft.title;
    input.bodyMarkdown = draft.body;
    if (draft.labelsEdited) {
        QStringList labels;
        for (const QString& piece : draft.labelsText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty() && !labels.contains(trimmed)) labels.append(trimmed);
        }
        std::sort(labels.begin(), labels.end());
        input.labels = labels;
    }
    input.baseRevision = draft.base.revision;
    return input;
}

void LibraryDrafts::resolveConflict(const QString& id, bool keepDraft) {
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end() || !found->second.conflict) return;
    const notes::Note conflicting = *found->second.conflict;
    replaceListed(conflicting);
    setConflictID(std::nullopt);
    if (!keepDraft) {
        storeDraft(id, NoteDraft(conflicting));
        return;
    }
    NoteDraft draft = found->second;
    draft.base = conflicting;
    draft.conflict.reset();
    draft.retryKey = NoteDraft::newRetryKey();
    draft.status = draft_status::unsaved;
    storeDraft(id, std::move(draft));
    if (m_account.isLocal())
        saveLocal(id);
    else
        scheduleSave(id);
}

} // namespace vellora
