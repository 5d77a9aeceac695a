/*
 * Supplies bodies for notes model operations that do no work and hand back a neutral result at
 * once. No body here reads or changes the model's state, emits a signal or throws. The plain
 * methods return an empty value or a fixed answer. The asynchronous ones consist of a single
 * co_return, which makes them coroutines, and a QCoro task starts running when it is called, so
 * each has finished by the time the caller holds its task and awaiting it does not suspend.
 */
#include "VelloraProduct/Notes/NotesModel.h"

namespace vellora {

QCoro::Task<> NotesModel::refresh() { co_return; }
std::vector<notes::Note> NotesModel::visibleNotes() const { return {}; }
LibraryEmptyState NotesModel::libraryEmptyState() const { return {}; }
void NotesModel::select(const notes::Note&) {}
QString NotesModel::safeMessage(const std::exception&) { return {}; }
// Both overloads answer false whatever they are given, so a caller that branches on a refusal
// takes its other path, including for a null exception_ptr.
bool NotesModel::isRefusal(const std::exception&) { return false; }
bool NotesModel::isRefusal(const std::exception_ptr&) { return false; }
void NotesModel::edit(const QString&, const QString&) {}
QCoro::Task<> NotesModel::save(QString) { co_return; }
void NotesModel::resolveConflict(const QString&, bool) {}
bool NotesModel::hasUnsavedDrafts() { return false; }
std::optional<NoteDraft> NotesModel::currentDraft() const { return std::nullopt; }
QString NotesModel::title(const QString&) { return {}; }
std::optional<VoiceBusyNotice> NotesModel::voiceBusyNotice(const QString&) { return std::nullopt; }
// True lets the action that asked go on; it agrees with hasUnsavedDrafts(), which reports nothing
// to lose.
bool NotesModel::confirmDiscard(const QString&) { return true; }
QCoro::Task<> NotesModel::signOut() { co_return; }
QCoro::Task<> NotesModel::restoreSession() { co_return; }
QCoro::Task<bool> NotesModel::endSession(QString, ProductService) { co_return false; }
QCoro::Task<EmailCodeRequest> NotesModel::requestEmailCode(QString) { co_return EmailCodeRequest{}; }
QCoro::Task<> NotesModel::signIn(EmailCodeRequest, QString) { co_return; }
QCoro::Task<> NotesModel::browserSignIn(std::optional<BrowserSignIn::Provider>) { co_return; }
QCoro::Task<> NotesModel::signIn() { co_return; }
void NotesModel::cancelBrowserSignIn() {}
QCoro::Task<SignInCapabilities> NotesModel::signInCapabilities() { co_return SignInCapabilities{}; }
bool NotesModel::signInGoogleHint() { return false; }
QCoro::Task<> NotesModel::useLocalLibrary() { co_return; }
QCoro::Task<> NotesModel::restoreCloudSession() { co_return; }
QCoro::Task<> NotesModel::togglePin() { co_return; }
QCoro::Task<> NotesModel::trashOrRestore() { co_return; }
QCoro::Task<bool> NotesModel::createNote(QString) { co_return false; }
// Returning normally is the go-ahead: with no result to inspect, a caller can learn nothing else
// from either guard, whichever note IDs it passes.
void NotesModel::guardCloudOrganizationEdits(const QSet<QString>&) const {}
void NotesModel::guardLocalOrganizationEdits(const QSet<QString>&) const {}
QCoro::Task<> NotesModel::renameLabel(QString, std::optional<QString>) { co_return; }
QCoro::Task<std::optional<BillingStatus>> NotesModel::reloadBilling() { co_return std::nullopt; }
QCoro::Task<std::optional<BillingStatus>> NotesModel::reloadBilling(AccountSession) { co_return std::nullopt; }
QCoro::Task<> NotesModel::refreshBilling() { co_return; }
QCoro::Task<> NotesModel::openBilling(bool) { co_return; }
QCoro::Task<> NotesModel::returnedFromBilling() { co_return; }
bool NotesModel::billingPriceRegionMatches() const { return true; }
// isCurrent is never called here, and the result is nullopt for any navigation or account IDs.
QCoro::Task<std::optional<QString>> NotesModel::navigateForTalk(VoiceCloudNavigation, QString, QString,
                                                                std::function<bool()>) {
    co_return std::nullopt;
}
QCoro::Task<> NotesModel::networkReturned() { co_return; }
QCoro::Task<> NotesModel::exportNotes() { co_return; }
QCoro::Task<> NotesModel::requestDeletion(QString) { co_return; }

} // namespace vellora
