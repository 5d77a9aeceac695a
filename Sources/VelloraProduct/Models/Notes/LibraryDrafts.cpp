#include "VelloraProduct/Models/Notes/LibraryDrafts.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace vellora {

namespace {

// A list read again after one note action mostly holds the same notes at the
// same places: past this many changed notes it is told as a new list.
constexpr std::size_t fewChanges = 64;

// How a list read again differs from the one listed: whether both hold the
// same identifiers in the same order, and then the positions where `fresh`
// holds another note.
struct ListedChanges {
    bool sameIdentifiers = false;
    std::vector<std::size_t> changed;
};

ListedChanges listedChanges(const std::vector<LibraryNote>& listed, const std::vector<LibraryNote>& fresh) {
    if (listed.empty() || listed.size() != fresh.size()) return {};
    ListedChanges changes{true, {}};
    for (std::size_t at = 0; at < fresh.size(); ++at) {
        // Equal notes have equal identifiers: those are compared apart only
        // for the notes that changed.
        if (listed[at] == fresh[at]) continue;
        if (!equalTexts(listed[at].id, fresh[at].id)) return {};
        // A change to many notes changes most: room for all at once.
        if (changes.changed.empty()) changes.changed.reserve(fresh.size() - at);
        changes.changed.push_back(at);
    }
    return changes;
}

// Letting go of a list of 100,000 notes takes the main thread about 10 ms:
// a thread of the pool does it.
void releaseElsewhere(std::shared_ptr<std::vector<LibraryNote>> notes) {
    constexpr std::size_t fewNotes = 1000;
    if (notes->size() < fewNotes) return;
    QThreadPool::globalInstance()->start([held = std::move(notes)]() mutable { held.reset(); });
}

void releaseElsewhere(std::vector<LibraryNote>&& notes) {
    releaseElsewhere(std::make_shared<std::vector<LibraryNote>>(std::move(notes)));
}

} // namespace

void LibraryDrafts::setNotes(std::vector<LibraryNote> value) { setNotes(std::move(value), std::nullopt); }

void LibraryDrafts::setNotes(std::vector<LibraryNote> value, std::optional<NoteIndex::Prepared> prepared) {
    const ListedChanges changes = listedChanges(*m_notes, value);
    // The same notes read again keep their index and rows: only the notes
    // that changed are replaced, each told as a change of one note.
    if (changes.sameIdentifiers && changes.changed.size() <= fewChanges) {
        for (const std::size_t at : changes.changed) replaceAt(at, std::move(value[at]));
        releaseElsewhere(std::move(value));
        return;
    }
    m_replacementKeepsPlaces = changes.sameIdentifiers;
    Q_EMIT notesAboutToBeReplaced();
    // The list stays the one object callers hold while no other thread reads
    // it; one read elsewhere is left as it is, and the window lists another.
    std::shared_ptr<std::vector<LibraryNote>> former;
    if (!listHeldElsewhere())
        former = std::make_shared<std::vector<LibraryNote>>(std::exchange(*m_notes, std::move(value)));
    else
        former = std::exchange(m_notes, std::make_shared<std::vector<LibraryNote>>(std::move(value)));
    // Many notes changed in place (a label renamed on each): the index keeps
    // what they did not change.
    if (changes.sameIdentifiers)
        m_index.refill(*m_notes, *former, changes.changed);
    else if (prepared)
        m_index.reset(*m_notes, std::move(*prepared));
    else
        m_index.reset(*m_notes);
    Q_EMIT notesChanged();
    releaseLater(std::move(former));
}

void LibraryDrafts::replaceListed(const notes::Note& note) {
    if (const auto at = m_index.find(note.id)) replaceAt(*at, LibraryNote(note));
}

void LibraryDrafts::replaceListed(LibraryNote note) {
    if (const auto at = m_index.find(note.id)) replaceAt(*at, std::move(note));
}

void LibraryDrafts::replaceAt(std::size_t at, LibraryNote note) {
    const QString id = note.id;
    std::vector<LibraryNote>& notes = changeableNotes();
    LibraryNote before = std::exchange(notes[at], std::move(note));
    m_index.replace(at, before, notes[at]);
    Q_EMIT noteChanged(id);
}

bool LibraryDrafts::listHeldElsewhere() const {
    const bool held = m_notes.use_count() > 1;
    // A reader that let go has read its last before: this thread's changes
    // come after that.
    std::atomic_thread_fence(std::memory_order_acquire);
    return held;
}

std::vector<LibraryNote>& LibraryDrafts::changeableNotes() {
    if (listHeldElsewhere()) {
        auto held = std::exchange(m_notes, std::make_shared<std::vector<LibraryNote>>(*m_notes));
        m_index.relocate(*m_notes);
        releaseLater(std::move(held));
    }
    return *m_notes;
}

void LibraryDrafts::releaseLater(std::shared_ptr<std::vector<LibraryNote>> notes) {
    // A caller still reading the list it held (the window's work of this
    // turn) reads it to its end: it goes once this turn is over.
    QMetaObject::invokeMethod(
        this, [held = std::move(notes)]() mutable { releaseElsewhere(std::move(held)); }, Qt::QueuedConnection);
}

void LibraryDrafts::addListed(LibraryNote note) {
    if (const auto at = m_index.find(note.id)) {
        replaceAt(*at, std::move(note));
        return;
    }
    const QString id = note.id;
    changeableNotes().push_back(std::move(note));
    m_index.append();
    Q_EMIT noteChanged(id);
}

void LibraryDrafts::setLabels(std::vector<notes::NoteLabel> value) {
    m_labels = std::move(value);
    Q_EMIT labelsChanged();
}

void LibraryDrafts::setDrafts(Drafts value) {
    m_drafts = std::move(value);
    Q_EMIT draftsReplaced();
    Q_EMIT draftsChanged();
}

void LibraryDrafts::storeDraft(const QString& id, NoteDraft draft) {
    m_drafts[id] = std::move(draft);
    Q_EMIT draftChanged(id);
    Q_EMIT draftsChanged();
}

void LibraryDrafts::eraseDraft(const QString& id) {
    if (!m_drafts.erase(id)) return;
    Q_EMIT draftChanged(id);
    Q_EMIT draftsChanged();
}

void LibraryDrafts::holdDraft(const QString& id, NoteDraft draft) {
    m_drafts[id] = std::move(draft);
    Q_EMIT draftsChanged();
}

void LibraryDrafts::setDraftStatus(const QString& id, const QString& status) {
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end()) return;
    found->second.status = status;
    Q_EMIT draftChanged(id);
    Q_EMIT draftsChanged();
}

void LibraryDrafts::mergeDrafts(const std::vector<LibraryNote>& fresh, bool keepNoteActions,
                                const std::optional<QString>& selection) {
    // Drafts are the editing state of the notes opened in this window and
    // of notes with unsaved or conflicting edits; the list reads the notes
    // themselves. A fresh list renews the open note's clean draft and lets
    // the other clean drafts go.
    const auto listed = [&](const QString& id) -> const LibraryNote* {
        if (&fresh == m_notes.get()) {
            const auto at = m_index.find(id);
            return at ? &fresh[*at] : nullptr;
        }
        const auto found = std::find_if(fresh.begin(), fresh.end(), [&](const LibraryNote& n) { return n.id == id; });
        return found == fresh.end() ? nullptr : &*found;
    };
    bool changed = false;
    for (auto it = m_drafts.begin(); it != m_drafts.end();) {
        const QString& id = it->first;
        const bool held = it->second.dirty() || m_saving.contains(id) || (keepNoteActions && m_noteActions.contains(id));
        if (held) {
            ++it;
            continue;
        }
        const LibraryNote* note = listed(id);
        if (selection == id) {
            if (note) {
                it->second = NoteDraft(note->toNote());
                changed = true;
            }
            ++it;
            continue;
        }
        it = m_drafts.erase(it);
        changed = true;
    }
    if (selection && !m_drafts.count(*selection) && !m_saving.contains(*selection)
        && !(keepNoteActions && m_noteActions.contains(*selection))) {
        if (const LibraryNote* note = listed(*selection)) {
            m_drafts.emplace(*selection, NoteDraft(note->toNote()));
            changed = true;
        }
    }
    if (!changed) return;
    Q_EMIT draftsReplaced();
    Q_EMIT draftsChanged();
}

bool LibraryDrafts::hasDirtyDrafts() const {
    return std::any_of(m_drafts.begin(), m_drafts.end(), [](const auto& entry) { return entry.second.dirty(); });
}

void LibraryDrafts::setConflictID(std::optional<QString> value) {
    if (m_conflictID == value) return;
    m_conflictID = std::move(value);
    Q_EMIT conflictIDChanged();
}

void LibraryDrafts::setNoteAction(const QString& id, bool running) {
    if (running == m_noteActions.contains(id)) return;
    if (running)
        m_noteActions.insert(id);
    else
        m_noteActions.remove(id);
    Q_EMIT noteActionsChanged();
}

void LibraryDrafts::setSaving(const QString& id, bool running) {
    if (running)
        m_saving.insert(id);
    else
        m_saving.remove(id);
}

} // namespace vellora
