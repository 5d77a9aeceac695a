// The saved account: its restore and its confirmation with the service, which
// the account's check runs.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraCloudIntegration/AccountIdentity.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraSupport/InternetDateTime.h"

#include "NotesLib/JSONValue.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

namespace vellora {

namespace {

bool sameAccount(const AccountSession& a, const AccountSession& b) {
    return a.user.id == b.user.id && a.tenant.id == b.tenant.id;
}

// The token is given explicitly, because the saved session being confirmed need not be the one
// currently shown.
RequestOptions bearerOptions(const QString& token, bool withBody) {
    RequestOptions options;
    if (withBody) options.body = notes::JSONValue::Object{};
    options.authenticated = true;
    options.bearer = token;
    return options;
}

// A vault that cannot be read counts as one without a session, for callers that have a sensible
// answer to both.
std::optional<AccountSession> restoredOrNone(SessionStorage& vault) {
    try {
        return vault.restore();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

constexpr qint64 renewWithinSeconds = 86'400;

} // namespace

// ---- Confirmation ----------------------------------------------------------------

QCoro::Task<> NotesModel::restoreSession() {
    if (isLocal()) {
        co_await refresh();
        co_return;
    }
    if (m_busy) co_return;
    setBusy(true);
    // Set together with busy: it is what lets a sign-out during the restore be held instead of
    // refused.
    m_account.setRestoring(true);
    const bool wasUnconfirmed = accountUnconfirmed();
    if (wasUnconfirmed) setLoading(true);
    QPointer<NotesModel> self(this);
    AccountState::CheckOutcome outcome = co_await m_account.check();
    if (!self) co_return;
    // A stale outcome gets one more check. If that is stale as well, the method goes on to lower
    // its flags without a message.
    if (outcome.kind == AccountState::CheckOutcome::Kind::stale && !isLocal()) {
        outcome = co_await m_account.check();
        if (!self) co_return;
    }
    if (outcome.kind == AccountState::CheckOutcome::Kind::failed) {
        // The error travels as an exception_ptr; rethrowing it here gives back its type, which
        // decides between a refusal, which may withdraw the account, and a passing failure, which
        // schedules a retry.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            if (AccountState::isRefusal(error)) {
                accountRefused(error, m_account.heldSignOutUser());
            } else {
                if (accountUnconfirmed()) {
                    setAccountCheckFailed(true);
                    m_account.retryCheckLater();
                }
                setMessage(safeMessage(error));
            }
        } catch (...) {}
    }
    // Lowers the loading flag only where this method raised it and the check ended without a
    // confirmed account.
    if (wasUnconfirmed && !sessionConfirmed()) setLoading(false);
    setBusy(false);
    m_account.setRestoring(false);
    // Must come after busy and restoring are cleared, or the sign-out would find the restore still
    // running and be held again.
    runPendingSignOut();
}

// A check without busy flag or error message, except that a refusal is still reported. Returns
// true while the account remains unconfirmed after a completed or failed check, and false when the
// outcome is stale, refused or the account is confirmed.
QCoro::Task<bool> NotesModel::quietAccountCheck() {
    QPointer<NotesModel> self(this);
    const AccountState::CheckOutcome outcome = co_await m_account.check();
    if (!self) co_return false;
    switch (outcome.kind) {
    case AccountState::CheckOutcome::Kind::stale:
        co_return false;
    case AccountState::CheckOutcome::Kind::done:
        // A completed check can still leave the account unconfirmed: withdrawUnconfirmedAccount
        // keeps it while drafts are unsaved or voice work runs.
        co_return accountUnconfirmed();
    case AccountState::CheckOutcome::Kind::failed:
        break;
    }
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        if (AccountState::isRefusal(error)) {
            accountRefused(error, std::nullopt);
            co_return false;
        }
    } catch (...) {}
    if (accountUnconfirmed()) m_account.retryCheckLater();
    co_return accountUnconfirmed();
}

// Confirms the vault's session with the service, renews it if it ends soon, and publishes it. True
// means the check ran to its end, also when nothing was saved; false means its result no longer
// applies; failures are thrown. Both continue statements require attempt 1, so there are at most
// two rounds.
QCoro::Task<bool> NotesModel::confirmSavedAccount(QUuid generation) {
    QPointer<NotesModel> self(this);
    for (int attempt = 1;; ++attempt) {
        const std::optional<AccountSession> saved = m_service.vault()->restore();
        if (!saved) {
            withdrawUnconfirmedAccount();
            co_return true;
        }
        if (session() && hasUnsavedDrafts() && !sameAccount(*saved, *session()))
            throw CloudError(QStringLiteral("Save or copy your drafts before changing accounts."), 0);

        std::optional<AccountIdentity> identity;
        std::exception_ptr requestFailure;
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block, and the recovery below has to wait.
        try {
            identity = co_await m_service.request<AccountIdentity>(QStringLiteral("GET"), QStringLiteral("auth/whoami"),
                                                                   bearerOptions(saved->token, false));
        } catch (...) {
            requestFailure = std::current_exception();
        }
        if (!self) co_return false;
        if (requestFailure) {
            if (attempt == 1 && AccountState::isRefusal(requestFailure)) {
                // The refusal may only mean that a renewal replaced the token during the request.
                // So a running renewal is awaited, whatever its result, and the vault is read
                // again: the same token makes the refusal real, a different one earns a second
                // round.
                if (const auto running = m_account.runningRenewal(saved->token)) {
                    const auto task = *running;
                    try {
                        co_await task.result();
                    } catch (...) {}
                    if (!self) co_return false;
                }
                const auto again = restoredOrNone(*m_service.vault());
                if (!again || again->token == saved->token) std::rethrow_exception(requestFailure);
                if (staleFor(generation)) co_return false;
                continue;
            }
            std::rethrow_exception(requestFailure);
        }
        if (staleFor(generation)) co_return false;
        if (!identity->user || identity->user->id != saved->user.id || identity->tenant.id != saved->tenant.id)
            throw CloudError(QStringLiteral("Your account changed. Sign in again."), 401);

        const AccountSession confirmed = saved->with(identity->tenant);
        if (identity->tenant.plan != saved->tenant.plan || identity->tenant.name != saved->tenant.name) {
            try {
                const auto current = m_service.vault()->restore();
                // The vault is read again so that new tenant details do not overwrite a session
                // with another token saved during the request. A failed save is ignored; the
                // confirmed copy is still published.
                if (current && current->token == saved->token) m_service.vault()->save(confirmed);
            } catch (const std::exception&) {}
        }

        AccountSession publish = confirmed;
        const auto expiry = InternetDateTime::parse(saved->expiresAt, InternetDateTime::Fraction::required);
        // With 10 hours left, 36,000 is below 86,400 and the session is renewed; with two days
        // left, 172,800 is not. An expiry already past gives a negative number and is renewed too.
        // One that does not parse skips the renewal.
        if (expiry && QDateTime::currentDateTimeUtc().secsTo(*expiry) < renewWithinSeconds) {
            std::optional<AccountSession> renewed;
            std::exception_ptr renewFailure;
            try {
                renewed = co_await m_account.renewal(confirmed);
            } catch (...) {
                renewFailure = std::current_exception();
            }
            if (!self) co_return false;
            if (renewFailure) {
                if (attempt == 1 && AccountState::isRefusal(renewFailure)) {
                    // A refused renewal is final only if the token was not replaced meanwhile;
                    // otherwise the loop starts over with the session now in the vault.
                    const bool wasReplaced = co_await m_account.replaced(saved->token);
                    if (!self) co_return false;
                    if (wasReplaced) {
                        if (staleFor(generation)) co_return false;
                        continue;
                    }
                }
                std::rethrow_exception(renewFailure);
            }
            if (!renewed) co_return false;
            // Checked again because the renewal suspended: a sign-out or account change in that
            // time must not be undone by publishing this session.
            if (staleFor(generation)) co_return false;
            publish = *renewed;
        }

        setSession(publish);
        setSessionConfirmed(true);
        setAccountCheckFailed(false);
        setNeedsSignIn(false);
        setMessage(QString());
        co_await refresh();
        if (!self) co_return false;
        [](QPointer<NotesModel> model) -> QCoro::Task<> {
            if (!model) co_return;
            co_await model->cloudTalk().finishOpenSessions();
        }(self);
        co_await cloudRecord().accountConfirmed();
        co_return true;
    }
}

// Stops the retries and withdraws the account, then tells the user why, unless a sign-out was
// being held: then the refusal completes it silently.
void NotesModel::accountRefused(const std::exception& error, const std::optional<QString>& heldSignOutUser) {
    m_account.stopRetries();
    withdrawUnconfirmedAccount();
    if (heldSignOutUser && !session()) {
        // The user asked to sign out: the refusal finishes that, so the
        // keyring's copy goes too and there is nothing to tell.
        const auto saved = restoredOrNone(*m_service.vault());
        // Only the copy of the user who asked to sign out is cleared; a session saved for someone
        // else stays.
        if (saved && saved->user.id == *heldSignOutUser) {
            try {
                m_service.vault()->clear();
            } catch (const std::exception&) {}
        }
        setMessage(QString());
        setNeedsSignIn(false);
        return;
    }
    setMessage(safeMessage(error));
}

void NotesModel::withdrawUnconfirmedAccount() {
    // Unsaved drafts or running voice work keep the unconfirmed account in place, since the reset
    // would take the workspace away from under them.
    if (!accountUnconfirmed() || hasUnsavedDrafts() || voice().isBusy()) return;
    resetWorkspace();
    setSession(std::nullopt);
}

} // namespace vellora
