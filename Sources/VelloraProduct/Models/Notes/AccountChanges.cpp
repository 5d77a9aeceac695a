// Changes of account and library: sign-out, sign-in and library switching.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/EmailCodeError.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QPointer>

namespace vellora {

namespace {

// The same user in another tenant counts as another account. Tokens are not compared, so a renewed
// session still belongs to the same account.
bool sameAccount(const AccountSession& a, const AccountSession& b) {
    return a.user.id == b.user.id && a.tenant.id == b.tenant.id;
}

} // namespace

// ---- Sign-out --------------------------------------------------------------------

std::optional<QString> NotesModel::signOutRefusal() {
    if (voice().isBusy()) return QStringLiteral("Finish the current voice session before signing out.");
    // Not a refusal: signOut itself handles these two states, by returning when nobody is signed
    // in and by holding the request during a restore. The test must precede the next one, because
    // a restore also sets m_busy and would otherwise be refused.
    if (!signedIn() || (m_busy && m_account.restoring())) return std::nullopt;
    if (m_busy || m_accountBusy || m_labelBusy || !m_library.saving().isEmpty() || !noteActions().isEmpty())
        return QStringLiteral("Wait for the current note request to finish before signing out.");
    return std::nullopt;
}

// Clears the saved session first, then the workspace, and last asks the service to end the
// session. The user is therefore signed out here even if the service cannot be reached.
QCoro::Task<> NotesModel::signOut() {
    // Each refusal is checked again after the drafts alert: its modal loop
    // lets other work start.
    for (int pass = 0; pass < 2; ++pass) {
        if (const auto refusal = signOutRefusal()) {
            setMessage(*refusal);
            co_return;
        }
        if (!signedIn()) co_return;
        if (m_busy && m_account.restoring()) {
            // The request is remembered instead of refused; restoreSession calls runPendingSignOut
            // when it is done, and that starts signOut again.
            m_account.holdSignOut();
            co_return;
        }
        // Pass 0 checks and asks about drafts; pass 1 repeats the checks and leaves here, so the
        // user is asked only once.
        if (pass == 1) break;
        if (!confirmDiscard(QStringLiteral("Sign out"))) co_return;
    }
    m_account.dropHeldSignOut();
    // Read before the vault is cleared, since ending the session with the service still needs it.
    const std::optional<QString> credential = m_service.vault()->credential();
    try {
        // The only step that can stop the sign-out once it has begun. It comes before any
        // workspace change, so on failure the account stays shown and usable.
        m_service.vault()->clear();
    } catch (const std::exception& error) {
        setMessage(safeMessage(error));
        co_return;
    }
    m_voiceWork.clearWorkspacePresentation(true);
    m_library.cancelPendingSaves();
    m_account.renewGeneration();
    m_refreshGeneration = QUuid::createUuid();
    m_account.stopRetries();
    setSession(std::nullopt);
    setSessionConfirmed(false);
    setAccountCheckFailed(false);
    setNotes({});
    setDrafts({});
    m_navigation.setSelection(std::nullopt);
    setLabels({});
    setBilling(std::nullopt);
    setMessage(QString());
    m_navigation.setSection(QStringLiteral("notes"));
    setNeedsSignIn(false);
    setSignOutNotice(std::nullopt);
    if (!credential) co_return;
    // Taken after the renewal above, so it changes again only if the account or library changes
    // during the request below.
    const QUuid generation = m_account.generation();
    QPointer<NotesModel> self(this);
    const bool ended = co_await endSession(*credential, m_service);
    if (!self || ended) co_return;
    // The notice is shown only to someone still signed out in the cloud library. A sign-in or a
    // switch to the local library during the request makes it pointless.
    if (m_account.generation() == generation && !session() && !isLocal()) setSignOutNotice(sessionNotEndedMessage);
}

// Taking the held request also removes it, so one hold leads to one sign-out. The call is queued
// and starts from the event loop, after the caller has finished its own work.
void NotesModel::runPendingSignOut() {
    if (!m_account.takeHeldSignOut()) return;
    QPointer<NotesModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            // The pointer is passed as a parameter, not captured: parameters are copied into the
            // coroutine's frame, while the captures would die with the temporary lambda at the
            // first suspension.
            [](QPointer<NotesModel> model) -> QCoro::Task<> {
                if (model) co_await model->signOut();
            }(self);
        },
        Qt::QueuedConnection);
}

// ---- Sign-in ---------------------------------------------------------------------

std::optional<QString> NotesModel::accountChangeBlocker() {
    if (voice().isBusy()) return QStringLiteral("Finish the current voice session before changing accounts.");
    if (m_busy || m_accountBusy || m_labelBusy || !m_library.saving().isEmpty() || !noteActions().isEmpty())
        return QStringLiteral("Wait for the current request to finish, then sign in.");
    // Only local drafts block here. Cloud drafts are judged in adopt, once it is known whether the
    // new session is for the same account.
    if (isLocal() && hasUnsavedDrafts()) return QStringLiteral("Save your local drafts before opening a cloud account.");
    return std::nullopt;
}

// Gives the blocker to the sign-in methods as an exception, so that their callers can show it
// where the sign-in was started.
void NotesModel::refuseAccountChange() {
    if (const auto sentence = accountChangeBlocker()) throw CloudError(*sentence, 0);
}

QCoro::Task<EmailCodeRequest> NotesModel::requestEmailCode(QString email, std::stop_token stop) {
    refuseAccountChange();
    // Kept in a local first: GCC 12 mishandles the temporary of a co_return co_await.
    EmailCodeRequest request = co_await EmailCodeSignIn::requestCode(m_service, email, stop);
    co_return request;
}

// The check runs before the code is sent for verification, so a blocked sign-in does not use up
// the code.
QCoro::Task<> NotesModel::signIn(EmailCodeRequest emailCode, QString code, std::stop_token stop) {
    refuseAccountChange();
    co_await signInWith(EmailCodeSignIn::verify(m_service, emailCode, code, stop));
}

QCoro::Task<> NotesModel::browserSignIn(std::optional<BrowserSignIn::Provider> provider) {
    refuseAccountChange();
    if (!m_browser) throw CloudError(QStringLiteral("Sign-in is not available."), 0);
    co_await signInWith(m_browser->signIn(m_service, provider));
}

// Common end of the email and browser sign-ins: holds the busy and switching flags while the
// session is obtained and adopted. The failure is kept and rethrown only after both flags are
// lowered. If the model is gone, an obtained session is not adopted.
QCoro::Task<> NotesModel::signInWith(QCoro::Task<AccountSession> obtaining) {
    setBusy(true);
    setSwitchingWorkspace(true);
    QPointer<NotesModel> self(this);
    std::exception_ptr failure;
    try {
        const AccountSession session = co_await std::move(obtaining);
        if (self) co_await adopt(session);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        setSwitchingWorkspace(false);
        setBusy(false);
    }
    if (failure) std::rethrow_exception(failure);
}

// The form for callers without an error display of their own: failures become the model's message
// instead of being thrown.
QCoro::Task<> NotesModel::signIn() {
    QPointer<NotesModel> self(this);
    try {
        co_await browserSignIn(std::nullopt);
    } catch (const std::exception& error) {
        if (self) setMessage(userMessage(error));
    }
}

void NotesModel::cancelBrowserSignIn() {
    if (m_browser) m_browser->cancel();
}

// The two error types with sentences meant for the user are tried first; anything else goes
// through safeMessage.
QString NotesModel::userMessage(const std::exception& error) {
    if (const auto* code = dynamic_cast<const EmailCodeError*>(&error)) return code->message();
    if (const auto* cloud = dynamic_cast<const CloudError*>(&error)) return cloud->message();
    return safeMessage(error);
}

// Makes a newly obtained session the current one. The draft check and the save to the vault come
// first and may throw; until both succeed nothing shown has changed.
QCoro::Task<> NotesModel::adopt(AccountSession signedIn) {
    if (hasUnsavedDrafts() && session() && !sameAccount(*session(), signedIn))
        throw CloudError(QStringLiteral("Your unsaved drafts belong to another account. Sign in to ") + session()->user.email
                             + QStringLiteral(" to save them first."),
                         0);
    const bool changed = !session() || !sameAccount(*session(), signedIn);
    m_service.vault()->save(signedIn);
    // Signing in again to the same account from the local library clears the voice presentation
    // too, but skips the block below, so notes and drafts stay.
    if (changed || isLocal()) m_voiceWork.clearWorkspacePresentation(true);
    if (changed) {
        m_account.renewGeneration();
        setNotes({});
        setDrafts({});
        m_navigation.setSelection(std::nullopt);
        setLabels({});
        // The creation key and its remembered body are replaced, so neither carries over from one
        // account to the other.
        m_createKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_createKeyBody.reset();
        // What was shown for the other account is not this account's.
        setBilling(std::nullopt);
        m_navigation.setSessionDetailID(std::nullopt);
        m_library.setConflictID(std::nullopt);
    }
    m_account.dropHeldSignOut();
    m_account.stopRetries();
    setSignOutNotice(std::nullopt);
    // The account is in place before the library leaves this computer: a
    // cloud library without it, even for a moment, is the signed-out
    // landing, whose sign-in card would read the methods again.
    setSession(signedIn);
    setSessionConfirmed(true);
    setAccountCheckFailed(false);
    setNeedsSignIn(false);
    if (!changed) m_library.signInAnswered();
    setIsLocal(false);
    storeLibraryMode(QStringLiteral("cloud"));
    m_navigation.setSection(QStringLiteral("notes"));
    m_navigation.setSearch(QString());
    setMessage(QString());
    QPointer<NotesModel> self(this);
    co_await refresh();
    if (!self) co_return;
    // Started without being awaited: the sign-in completes without waiting for the open talk
    // sessions to be finished.
    [](QPointer<NotesModel> model) -> QCoro::Task<> {
        if (model) co_await model->cloudTalk().finishOpenSessions();
    }(self);
}

// The key contains the API base, so an answer from one server is not used as the hint for another.
QString NotesModel::googleHintKey() const {
    return m_service.configuration().bundleID() + QStringLiteral(".signInOffersGoogle.")
           + m_service.configuration().apiBase().toString();
}

QCoro::Task<SignInCapabilities> NotesModel::signInCapabilities() {
    // The sign-in views made at the same moment (the landing's card as the
    // window changes screens, the sheet) share one reading.
    if (!m_capabilitiesReading || m_capabilitiesReading->isFinished())
        m_capabilitiesReading = SharedTask<SignInCapabilities>::start(
            [self = QPointer<NotesModel>(this), service = m_service]() -> QCoro::Task<SignInCapabilities> {
                QCoro::Task<SignInCapabilities> reading = SignInCapabilities::read(service);
                const SignInCapabilities capabilities = co_await std::move(reading);
                if (self) {
                    self->m_signInGoogleHint = capabilities.offersGoogle();
                    if (self->m_modeDefaults) self->m_modeDefaults->setValue(self->googleHintKey(), capabilities.offersGoogle());
                }
                co_return capabilities;
            });
    // A local copy, because another call may replace the member while this one is suspended.
    const SharedTask<SignInCapabilities> reading = *m_capabilitiesReading;
    const SignInCapabilities capabilities = co_await reading.result();
    co_return capabilities;
}

// Answers at once from the last known reading, without a request. The stored value is looked up
// only the first time; a missing entry or one that is not a Bool gives false. A completed
// signInCapabilities reading overwrites the result.
bool NotesModel::signInGoogleHint() {
    if (!m_signInGoogleHint) {
        const QVariant stored = m_modeDefaults ? m_modeDefaults->value(googleHintKey()) : QVariant();
        m_signInGoogleHint = stored.typeId() == QMetaType::Bool && stored.toBool();
    }
    return *m_signInGoogleHint;
}

// ---- Library mode ----------------------------------------------------------------

QCoro::Task<> NotesModel::useLocalLibrary() {
    if (voice().isBusy()) {
        setMessage(QStringLiteral("Finish the current voice session before switching libraries."));
        co_return;
    }
    if (m_busy || m_accountBusy || m_labelBusy || !m_library.saving().isEmpty() || !noteActions().isEmpty()) {
        setMessage(QStringLiteral("Wait for the current request to finish before switching libraries."));
        co_return;
    }
    if (hasUnsavedDrafts()) {
        setMessage(QStringLiteral("Save or copy your drafts before switching libraries."));
        co_return;
    }
    // All refusals are behind, so the workspace can be emptied. Unlike signOut, this method does
    // not ask the service to end the session.
    resetWorkspace();
    setSession(std::nullopt);
    setSessionConfirmed(false);
    setIsLocal(true);
    storeLibraryMode(QStringLiteral("local"));
    co_await refresh();
}

// Switches from the local to the cloud library. Voice work is refused with a message, while other
// pending work or unsaved drafts make the call return silently.
QCoro::Task<> NotesModel::restoreCloudSession(bool onlyWithSavedAccount) {
    if (voice().isBusy()) {
        setMessage(QStringLiteral("Finish the current voice session before switching libraries."));
        co_return;
    }
    if (!isLocal()) co_return;
    if (m_busy || m_accountBusy || m_labelBusy || hasUnsavedDrafts() || !m_library.saving().isEmpty() || !noteActions().isEmpty())
        co_return;
    // Open Saved Account with nothing to restore: the local library stays
    // rather than giving way to the sign-in landing.
    if (onlyWithSavedAccount && !m_service.vault()->mayHoldSession()) {
        setMessage(QStringLiteral("No account is saved on this computer. Sign in to open your cloud library."));
        co_return;
    }
    resetWorkspace();
    // Must precede restoreSession, which in local mode only refreshes and never checks the
    // account.
    setIsLocal(false);
    storeLibraryMode(QStringLiteral("cloud"));
    co_await restoreSession();
}

} // namespace vellora
