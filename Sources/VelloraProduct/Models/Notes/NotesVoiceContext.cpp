/*
 * Gives the voice models their view of the library and account by passing readings and operations
 * straight to the notes model. No value is cached here, so an answer is as current as the notes
 * model at the moment of the call. Requests to show a page become section, search and selection
 * changes on the window's navigation. The constructor folds five change signals into
 * libraryWorkChanged, which tells listeners to read again.
 */
#include "VelloraProduct/Models/Notes/NotesVoiceContext.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"

namespace vellora {

NotesVoiceContext::NotesVoiceContext(NotesModel& notes) : m_notes(notes) {
    // These four signals match the four flags that libraryWorkRuns() reads; a flag added there
    // needs its signal here, or listeners keep the old answer. The braced list has one element
    // type, so a signal of another signature must be connected separately.
    for (auto signal : {&NotesModel::busyChanged, &NotesModel::accountBusyChanged, &NotesModel::deletionInFlightChanged,
                        &NotesModel::switchingWorkspaceChanged})
        connect(&notes, signal, this, &VoiceContext::libraryWorkChanged);
    // The library's mode is not part of libraryWorkRuns(), yet listeners may depend on it too, so
    // its change raises the same signal.
    connect(&notes.account(), &AccountState::isLocalChanged, this, &VoiceContext::libraryWorkChanged);
}

QObject* NotesVoiceContext::object() noexcept { return &m_notes; }
VoiceWork& NotesVoiceContext::voiceWork() noexcept { return m_notes.voiceWork(); }

const ProductService& NotesVoiceContext::service() const noexcept { return m_notes.service(); }
LocalNotesStore& NotesVoiceContext::localStore() const noexcept { return m_notes.localStore(); }
const std::shared_ptr<UserDefaults>& NotesVoiceContext::preferences() const noexcept { return m_notes.preferences(); }
const SpeechSetup& NotesVoiceContext::speechSetup() const noexcept { return m_notes.speechSetup(); }

bool NotesVoiceContext::isLocal() const noexcept { return m_notes.account().isLocal(); }
const std::optional<AccountSession>& NotesVoiceContext::session() const noexcept { return m_notes.account().session(); }
bool NotesVoiceContext::sessionConfirmed() const noexcept { return m_notes.account().sessionConfirmed(); }
bool NotesVoiceContext::cloudReady() const noexcept { return m_notes.account().cloudReady(); }
bool NotesVoiceContext::accountUnconfirmed() const noexcept { return m_notes.account().accountUnconfirmed(); }
bool NotesVoiceContext::accountCheckFailed() const noexcept { return m_notes.account().accountCheckFailed(); }
bool NotesVoiceContext::needsSignIn() const noexcept { return m_notes.account().needsSignIn(); }
const std::optional<BillingStatus>& NotesVoiceContext::billing() const noexcept { return m_notes.account().billing(); }

// One set flag is enough for true. Loading is left out: with the four flags clear this is false
// even while loading() is true.
bool NotesVoiceContext::libraryWorkRuns() const noexcept {
    return m_notes.busy() || m_notes.accountBusy() || m_notes.switchingWorkspace() || m_notes.deletionInFlight();
}
bool NotesVoiceContext::loading() const noexcept { return m_notes.loading(); }
QCoro::Task<> NotesVoiceContext::loadingChange() { return m_notes.loadingChange(); }

const std::vector<LibraryNote>& NotesVoiceContext::notes() const noexcept { return m_notes.library().notes(); }
const std::vector<notes::NoteLabel>& NotesVoiceContext::labels() const noexcept { return m_notes.library().labels(); }

std::optional<QString> NotesVoiceContext::openNoteID() const {
    // The draft decides whether a note counts as open, and the selection then supplies its
    // identifier. A draft whose base has deletedAt set gives no identifier, although selection()
    // may hold one.
    const std::optional<NoteDraft> draft = m_notes.currentDraft();
    if (!draft || draft->base.deletedAt) return std::nullopt;
    return m_notes.selection();
}

TalkAvailability NotesVoiceContext::talkAvailability() { return m_notes.talkAvailability(); }

QCoro::Task<> NotesVoiceContext::refresh() { return m_notes.refresh(); }
QCoro::Task<> NotesVoiceContext::restoreSession() { return m_notes.restoreSession(); }
QCoro::Task<> NotesVoiceContext::useLocalLibrary() { return m_notes.useLocalLibrary(); }
QCoro::Task<> NotesVoiceContext::networkReturned() { return m_notes.networkReturned(); }
QCoro::Task<std::optional<BillingStatus>> NotesVoiceContext::reloadBilling() { return m_notes.reloadBilling(); }
QCoro::Task<std::optional<BillingStatus>> NotesVoiceContext::reloadBilling(AccountSession account) {
    return m_notes.reloadBilling(std::move(account));
}
QCoro::Task<> NotesVoiceContext::refreshBilling() { return m_notes.refreshBilling(); }

QCoro::Task<std::optional<QString>> NotesVoiceContext::navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                                       QString expectedUserID, std::function<bool()> isCurrent) {
    return m_notes.navigateForTalk(std::move(navigation), std::move(expectedTenantID), std::move(expectedUserID),
                                   std::move(isCurrent));
}

void NotesVoiceContext::guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const {
    m_notes.guardCloudOrganizationEdits(noteIDs);
}
void NotesVoiceContext::guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const {
    m_notes.guardLocalOrganizationEdits(noteIDs);
}

void NotesVoiceContext::showSection(const QString& section) { m_notes.navigation().setSection(section); }

void NotesVoiceContext::showNote(const LibraryNote& note, bool clearSearch) {
    // The section follows the note, not the page shown before: coming from a label's list, a note
    // that is not deleted still opens under "notes".
    m_notes.navigation().setSection(note.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"));
    if (clearSearch) m_notes.navigation().setSearch(QString());
    m_notes.select(note);
}

void NotesVoiceContext::showSessionDetail(const QString& sessionID) {
    // The note selection is dropped so that no note stays selected beside the session's details.
    m_notes.navigation().setSelection(std::nullopt);
    m_notes.navigation().setSection(QStringLiteral("sessions"));
    m_notes.navigation().setSessionDetailID(sessionID);
}

} // namespace vellora
