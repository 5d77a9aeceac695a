/*
 * Edits one instruction draft against saved revisions and shows, opens and undoes recorded note
 * changes. Work that may take time runs as coroutines: the draft or page position is copied, the
 * store is used on a connection of its own, and the result is applied once the model is known to
 * be alive and local. Saves, undos and instruction reads share the m_writes queue, so an
 * instruction read sees the saves asked for before it; history reads do not wait there. Counters
 * mark presentations and history readings, so late answers to abandoned reads are dropped. Views
 * follow through settingsChanged and historyChanged.
 */
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/Utf8.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <limits>

namespace vellora {

namespace {
// History is asked for entries before a sequence number, so the largest qint64 works as no bound
// and yields the newest page.
constexpr qint64 newest = std::numeric_limits<qint64>::max();
} // namespace

// The voice work tells settingsChanged when the notes model's flags that
// saving depends on change.
VoiceOrganizationModel::VoiceOrganizationModel(VoiceContext& context, VoiceWork& siblings)
    : m_context(context), m_work(siblings) {}

QString VoiceOrganizationModel::newEventID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool VoiceOrganizationModel::isLocal() const { return m_context.isLocal(); }

std::optional<QString> VoiceOrganizationModel::undoEventID(qint64 sequence) const {
    const auto found = m_undoEvents.find(sequence);
    if (found == m_undoEvents.end()) return std::nullopt;
    return found->second;
}

// ---- Draft ---------------------------------------------------------------------

void VoiceOrganizationModel::setBody(const QString& value) {
    // QString equality compares UTF-16 units, which differ exactly when the
    // UTF-8 bytes do: two normalisations of one text count as different.
    if (value != m_body) m_saveEventID = newEventID();
    m_body = value;
    Q_EMIT settingsChanged();
}

void VoiceOrganizationModel::setAutomation(VoiceAutomationPolicy value) {
    // The event id belongs to one exact draft. A real edit renews it, while a failed save leaves
    // it alone, so saving the unchanged draft again carries the same id.
    if (value != m_automation) m_saveEventID = newEventID();
    m_automation = value;
    Q_EMIT settingsChanged();
}

QString VoiceOrganizationModel::automationName() const { return rawValue(m_automation); }

void VoiceOrganizationModel::setAutomationName(const QString& value) {
    // Anything other than "review", an empty string included, selects automatic.
    setAutomation(value == QLatin1String("review") ? VoiceAutomationPolicy::review : VoiceAutomationPolicy::automatic);
}

bool VoiceOrganizationModel::instructionsDirty() const {
    if (m_instructions) return m_body != m_instructions->body || m_automation != m_instructions->automation;
    // Without a loaded revision, an empty body with the automatic policy counts as clean. That is
    // the state after clearWorkspacePresentation(), so the next read can present a revision
    // instead of reporting a conflict.
    return !m_body.isEmpty() || m_automation == VoiceAutomationPolicy::review;
}

// Exactly 16384 bytes still fit and 16385 do not; the size is that of the UTF-8 form, not the
// number of characters.
bool VoiceOrganizationModel::bodyTooLong() const { return utf8::byteLength(m_body) > maximumBodyBytes; }

bool VoiceOrganizationModel::canSaveInstructions() const {
    // An open conflict blocks saving until the draft is kept against the newer revision or dropped
    // for it. A loaded revision is required because a save names the id of the revision it builds
    // on.
    return isLocal() && m_instructions && instructionsDirty() && !m_conflicting && !voicetext::isBlank(m_body) && !bodyTooLong()
           && !m_context.libraryWorkRuns();
}

QString VoiceOrganizationModel::conflictTitle() const {
    if (!m_conflicting) return {};
    return QStringLiteral("Saved in another window \u00B7 Revision ") + QString::number(m_conflicting->revision);
}

QString VoiceOrganizationModel::conflictMessage() const {
    if (!m_conflicting) return {};
    return m_conflicting->body + QLatin1Char('\n')
           + (m_conflicting->automation == VoiceAutomationPolicy::review ? QStringLiteral("Requires review before changes.")
                                                                         : QStringLiteral("Applies changes automatically."));
}

void VoiceOrganizationModel::setSettingsStatus(const QString& value) {
    m_settingsStatus = value;
    Q_EMIT settingsChanged();
}

void VoiceOrganizationModel::present(const VoiceInstructionRevision& revision) {
    // The setters below signal while the state is half replaced: the first one shows the new body
    // with the old policy and conflict. The status setter comes last so that its signal covers the
    // finished state.
    m_instructions = revision;
    setBody(revision.body);
    setAutomation(revision.automation);
    m_conflicting.reset();
    // Renewed explicitly, because the setters keep the old id when the revision equals the draft,
    // as it does right after a save.
    m_saveEventID = newEventID();
    setSettingsStatus(QStringLiteral("Saved \u00B7 Revision ") + QString::number(revision.revision));
}

// After the saves asked for before it; none when the read failed (its
// sentence shown) or the model, or what it presents, is gone by then.
QCoro::Task<std::optional<VoiceInstructionRevision>> VoiceOrganizationModel::readCurrent() {
    const QPointer<VoiceOrganizationModel> self(this);
    const quint64 presentation = m_presentation;
    std::optional<VoiceInstructionRevision> current;
    std::optional<QString> failure;
    try {
        auto reading = [](LocalNotesStore& library) { return library.currentVoiceInstructions(); };
        QCoro::Task<VoiceInstructionRevision> read =
            onOwnConnection(m_writes, m_context.localStore().directory(), std::move(reading));
        current = co_await std::move(read);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // The model may have been destroyed during the await, so self is tested before any member is
    // read. A changed presentation number means the answer belongs to a workspace that has since
    // been cleared.
    if (!self || m_presentation != presentation || !isLocal()) co_return std::nullopt;
    if (failure) setSettingsStatus(*failure);
    co_return current;
}

// ---- Instruction operations --------------------------------------------------

QCoro::Task<> VoiceOrganizationModel::readInstructions() {
    if (!isLocal()) co_return;
    const QPointer<VoiceOrganizationModel> self(this);
    QCoro::Task<std::optional<VoiceInstructionRevision>> reading = readCurrent();
    const std::optional<VoiceInstructionRevision> current = co_await std::move(reading);
    if (!self || !current) co_return;
    // Tested after the read, so text typed while it was under way counts as a draft and is not
    // overwritten.
    if (!instructionsDirty()) {
        present(*current);
        co_return;
    }
    // The draft already builds on the newest revision, so nothing conflicts. With a draft over
    // revision 4 and revision 5 in the store, the ids differ and revision 5 becomes the conflict.
    if (m_instructions && m_instructions->id == current->id) co_return;
    m_conflicting = *current;
    setSettingsStatus(QStringLiteral("Instructions changed in another window. Your draft is kept."));
}

QCoro::Task<> VoiceOrganizationModel::saveInstructions() {
    if (!canSaveInstructions() || !m_instructions) co_return;
    const QPointer<VoiceOrganizationModel> self(this);
    const QString directory = m_context.localStore().directory();
    // Base, body and policy are copied before the await because the draft stays editable
    // meanwhile. The copies also show afterwards whether it was edited.
    const QString baseID = m_instructions->id;
    const QString body = m_body;
    const VoiceAutomationPolicy automation = m_automation;
    auto saving = [baseID, eventID = m_saveEventID, body, automation](LocalNotesStore& library) {
        return library.saveVoiceInstructions(baseID, eventID, body, automation);
    };
    std::optional<VoiceInstructionRevision> saved;
    try {
        QCoro::Task<VoiceInstructionRevision> storing = onOwnConnection(m_writes, directory, std::move(saving));
        saved = co_await std::move(storing);
    } catch (const std::exception& error) {
        // No return here: the failure goes on to the second read below, which finds out whether a
        // newer revision stands in the way.
        if (self) setSettingsStatus(sentenceOf(error));
    }
    if (!self || !isLocal()) co_return;
    if (saved) {
        // The draft is still what was stored, so the saved revision can replace it without losing
        // an edit.
        if (m_body == body && m_automation == automation) {
            present(*saved);
            co_return;
        }
        // Edited while it was stored: the edit (with its own event id) stays
        // the draft over the saved revision.
        m_instructions = *saved;
        m_conflicting.reset();
        setSettingsStatus(QStringLiteral("Saved \u00B7 Revision ") + QString::number(saved->revision));
        co_return;
    }
    // A revision saved meanwhile becomes the conflict; the save's sentence stays.
    std::optional<VoiceInstructionRevision> current;
    try {
        auto reading = [](LocalNotesStore& library) { return library.currentVoiceInstructions(); };
        // Uses the directory copied at the start, so the comparison is made in the library the
        // save was aimed at.
        QCoro::Task<VoiceInstructionRevision> read = onOwnConnection(m_writes, directory, std::move(reading));
        current = co_await std::move(read);
    } catch (const std::exception&) {
        // The sentence of the failed save is already shown, so a second failure adds nothing.
        co_return;
    }
    if (!self) co_return;
    // If the newest revision is still the base, the save failed for another reason and the draft
    // can be saved again. The signal is sent directly because setSettingsStatus() would need a
    // sentence and replace the one shown.
    if (current->id != baseID) {
        m_conflicting = *current;
        Q_EMIT settingsChanged();
    }
}

// A QCoro task starts at the call and carries on after its handle is dropped, so the view does not
// wait.
void VoiceOrganizationModel::startSavingInstructions() { (void)saveInstructions(); }

void VoiceOrganizationModel::useDefaults() {
    if (!isLocal() || !m_instructions) return;
    // This changes the draft alone; the store keeps its revision until a save. If the loaded
    // revision already holds the defaults, the draft comes out clean.
    setBody(VoiceInstructionRevision::defaultBody());
    setAutomation(VoiceAutomationPolicy::automatic);
}

QCoro::Task<> VoiceOrganizationModel::dropInstructionDraft() {
    if (!isLocal()) co_return;
    const QPointer<VoiceOrganizationModel> self(this);
    QCoro::Task<std::optional<VoiceInstructionRevision>> reading = readCurrent();
    const std::optional<VoiceInstructionRevision> current = co_await std::move(reading);
    // The draft is given up only once its replacement has arrived. A failed read leaves it in
    // place under the error sentence set by readCurrent().
    if (self && current) present(*current);
}

void VoiceOrganizationModel::keepInstructionDraft() {
    if (!m_conflicting || !isLocal()) return;
    // The conflicting revision becomes the new base: a draft over revision 4 with revision 5 in
    // conflict is now compared with 5, and its next save names the id of 5.
    m_instructions = m_conflicting;
    m_conflicting.reset();
    // The text is unchanged but the base is not, so the next save counts as a new event.
    m_saveEventID = newEventID();
    setSettingsStatus(QStringLiteral("Draft kept against revision ") + QString::number(m_instructions->revision)
                      + QStringLiteral(". Save when ready."));
}

// ---- History -------------------------------------------------------------------

void VoiceOrganizationModel::setHistoryStatus(const QString& value) {
    m_historyStatus = value;
    Q_EMIT historyChanged();
}

QCoro::Task<> VoiceOrganizationModel::readHistory(bool loadMore) {
    if (!isLocal()) {
        m_history.clear();
        m_hasMoreHistory = false;
        if (!m_changedNotes.isEmpty()) m_changedNotes.clear();
        Q_EMIT historyChanged();
        co_return;
    }
    // A newest page makes the pages asked for before it moot; an older page
    // already asked for is not asked again.
    if (loadMore && m_loadingMoreHistory) co_return;
    // Raising the number makes an older page still on its way fail the check after its await, so
    // it cannot be appended to a list that has been replaced.
    if (!loadMore) ++m_historyReading;
    m_loadingMoreHistory = loadMore;
    const quint64 generation = m_historyReading;
    const quint64 presentation = m_presentation;
    const QPointer<VoiceOrganizationModel> self(this);
    // The last entry held is the oldest one, so its sequence bounds the next page: if the list
    // ends at 41, entries before 41 are asked for. An empty list falls back to the newest page.
    const qint64 bound = loadMore && !m_history.empty() ? m_history.back().sequence : newest;
    History page;
    std::optional<QString> failure;
    try {
        auto reading = [bound](LocalNotesStore& library) {
            return library.organizationHistory(std::nullopt, std::nullopt, bound, historyPage);
        };
        QCoro::Task<History> read = onOwnConnection(m_context.localStore().directory(), std::move(reading));
        page = co_await std::move(read);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // A dropped answer leaves before the loading flag is touched, since that flag may by now
    // belong to a newer reading.
    if (!self || m_historyReading != generation || m_presentation != presentation || !isLocal()) co_return;
    m_loadingMoreHistory = false;
    if (failure) {
        // A failed read keeps the entries already listed and changes the status alone.
        setHistoryStatus(*failure);
    } else {
        // A full page is taken as a sign of more. With exactly 100 entries stored this is true
        // once, and the next page comes back empty and sets it to false; a page of 37 sets it to
        // false at once.
        m_hasMoreHistory = qint64(page.size()) == historyPage;
        if (loadMore)
            m_history.insert(m_history.end(), page.begin(), page.end());
        else
            m_history = std::move(page);
        m_historyStatus.clear();
        Q_EMIT historyChanged();
    }
    // The counts follow on their own; the page is shown already.
    if (!loadMore) (void)refreshChangedNotes();
}

QCoro::Task<> VoiceOrganizationModel::refreshChangedNotes() {
    if (!isLocal()) {
        if (!m_changedNotes.isEmpty()) {
            m_changedNotes.clear();
            Q_EMIT historyChanged();
        }
        co_return;
    }
    const quint64 presentation = m_presentation;
    const QPointer<VoiceOrganizationModel> self(this);
    std::optional<QMap<QString, qint64>> counts;
    std::optional<QString> failure;
    try {
        auto counting = [](LocalNotesStore& library) { return library.organizationChangedNoteCounts(); };
        QCoro::Task<QMap<QString, qint64>> read = onOwnConnection(m_context.localStore().directory(), std::move(counting));
        counts = co_await std::move(read);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!self || m_presentation != presentation || !isLocal()) co_return;
    if (failure) {
        setHistoryStatus(*failure);
        co_return;
    }
    // Equal counts send no signal, so views are not refreshed for nothing.
    if (*counts == m_changedNotes) co_return;
    m_changedNotes = std::move(*counts);
    Q_EMIT historyChanged();
}

VoiceOrganizationModel::History VoiceOrganizationModel::historyPageOf(const std::optional<QString>& sessionID,
                                                                      const std::optional<QString>& noteID,
                                                                      std::optional<qint64> before) const {
    if (!isLocal()) return {};
    // Reads directly on the caller's thread through the context's store, unlike readHistory(), and
    // lets its exceptions pass to the caller. For the next page, pass the last entry's sequence as
    // the bound.
    return m_context.localStore().organizationHistory(sessionID, noteID, before.value_or(newest), historyPage);
}

VoiceOrganizationModel::History VoiceOrganizationModel::sessionHistory(const QString& sessionID,
                                                                       std::optional<qint64> before) const {
    return historyPageOf(sessionID, std::nullopt, before);
}

VoiceOrganizationModel::History VoiceOrganizationModel::noteHistory(const QString& noteID, std::optional<qint64> before) const {
    return historyPageOf(std::nullopt, noteID, before);
}

QCoro::Task<> VoiceOrganizationModel::openNote(QString noteID) {
    if (!isLocal()) co_return;
    QPointer<QObject> notes(m_context.object());
    QPointer<VoiceOrganizationModel> self(this);
    // The list is refreshed before the lookup, so a note deleted since the history was read leads
    // to the message below rather than to a stale entry.
    co_await m_context.refresh();
    if (!notes || !self) co_return;
    const auto& listed = m_context.notes();
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const LibraryNote& n) { return n.id == noteID; });
    if (found == listed.end()) {
        setHistoryStatus(noteGoneMessage);
        co_return;
    }
    // The iterator points into the context's list; a copy stays valid even if that list is
    // replaced while the note is being shown.
    const LibraryNote note = *found;
    m_context.showNote(note, true);
}

bool VoiceOrganizationModel::sessionStored(LocalNotesStore& library, const QString& sessionID) {
    try {
        // A session that is not stored throws VoiceJournalError.missing.
        library.voiceSession(sessionID);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool VoiceOrganizationModel::sessionExists(const QString& sessionID) const {
    return isLocal() && sessionStored(m_context.localStore(), sessionID);
}

void VoiceOrganizationModel::openSession(const QString& sessionID) { (void)showSession(sessionID); }

// The id is taken by value because openSession() drops the task and returns, and a reference to
// the caller's string could dangle after the await.
QCoro::Task<> VoiceOrganizationModel::showSession(QString sessionID) {
    bool exists = false;
    if (isLocal()) {
        const QPointer<VoiceOrganizationModel> self(this);
        try {
            auto reading = [sessionID](LocalNotesStore& library) { return sessionStored(library, sessionID); };
            QCoro::Task<bool> read = onOwnConnection(m_context.localStore().directory(), std::move(reading));
            exists = co_await std::move(read);
        } catch (const std::exception&) {}
        if (!self) co_return;
    }
    // Locality is checked again because the library may have been switched during the read. A read
    // that threw left exists false and ends in the same message as a missing conversation.
    if (exists && isLocal()) {
        m_context.showSessionDetail(sessionID);
        co_return;
    }
    setHistoryStatus(conversationGoneMessage);
}

QCoro::Task<> VoiceOrganizationModel::undo(VoiceOrganizationHistoryEntry entry) {
    if (!isLocal() || entry.undo) co_return;
    QSet<QString> noteIDs;
    // The set folds repeated changes to one note into a single id for the guard.
    for (const VoiceChangedNote& change : entry.receipt.changes) noteIDs.insert(change.noteID);
    try {
        // The guard can refuse by throwing, so it runs before an event id is created or a write is
        // queued.
        m_context.guardLocalOrganizationEdits(noteIDs);
    } catch (const std::exception& error) {
        setHistoryStatus(sentenceOf(error));
        co_return;
    }
    auto kept = m_undoEvents.find(entry.sequence);
    // One id is kept for each entry. If undoing entry 12 fails, the next attempt finds the stored
    // id and sends the same one again.
    if (kept == m_undoEvents.end()) kept = m_undoEvents.emplace(entry.sequence, newEventID()).first;
    const QString eventID = kept->second;
    QPointer<QObject> notes(m_context.object());
    QPointer<VoiceOrganizationModel> self(this);
    std::optional<QString> failure;
    try {
        VoiceOrganizationProposal::identifier(eventID);
        auto undoing = [sessionID = entry.receipt.sessionID, batchID = entry.receipt.batchID, eventID](LocalNotesStore& library) {
            library.undoOrganizationBatch(sessionID, batchID, eventID);
        };
        QCoro::Task<> undone = onOwnConnection(m_writes, m_context.localStore().directory(), std::move(undoing));
        co_await std::move(undone);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!notes || !self) co_return;
    if (failure) {
        setHistoryStatus(*failure);
        co_return;
    }
    // Notes are reloaded first and the history after them, so both reflect the undo before it is
    // announced. Each await can outlive the notes model or this one, hence the repeated checks.
    co_await m_context.refresh();
    if (!notes || !self) co_return;
    QCoro::Task<> reading = readHistory(false);
    co_await std::move(reading);
    if (!notes || !self) co_return;
    // Set last, because a successful readHistory() clears the history status and would wipe the
    // message.
    setHistoryStatus(undoneMessage);
}

void VoiceOrganizationModel::clearWorkspacePresentation() {
    // Instruction, history and count reads under way compare this number after their await, so
    // their answers cannot fill the cleared workspace.
    ++m_presentation;
    // A history read dropped by the new number leaves before it resets this flag. Left true, it
    // would make readHistory(true) return at once until a newest page was read.
    m_loadingMoreHistory = false;
    m_instructions.reset();
    setBody(QString());
    setAutomation(VoiceAutomationPolicy::automatic);
    m_conflicting.reset();
    m_settingsStatus.clear();
    m_history.clear();
    m_hasMoreHistory = false;
    m_historyStatus.clear();
    m_changedNotes.clear();
    // The setters above keep the id if the draft was already empty and automatic, so it is renewed
    // here in every case.
    m_saveEventID = newEventID();
    // These ids are keyed by sequence alone; kept, one could be reused for an entry of the same
    // number in the next library.
    m_undoEvents.clear();
    // The fields reset directly above send no signal of their own, so both signals go out once
    // everything is cleared.
    Q_EMIT settingsChanged();
    Q_EMIT historyChanged();
}

} // namespace vellora
