// The saved account: its confirmation with the service, the retries after a
// passing failure, and the renewal and end of service sessions.
#include "VelloraProduct/Notes/NotesModel.h"

#include "VelloraCloudIntegration/AccountIdentity.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraSupport/InternetDateTime.h"

#include "NotesLib/JSONValue.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

namespace vellora {

namespace {

// Both identifiers must match: the same user in another tenant counts as a different account.
bool sameAccount(const AccountSession& a, const AccountSession& b) {
    return a.user.id == b.user.id && a.tenant.id == b.tenant.id;
}

RequestOptions bearerOptions(const QString& token, bool withBody) {
    RequestOptions options;
    if (withBody) options.body = notes::JSONValue::Object{};
    options.authenticated = true;
    options.bearer = token;
    return options;
}

// An unreadable vault counts as an empty one here. confirmSavedAccount calls restore() directly
// for its first reading, so there the error fails the check.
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
    // A call made while other work holds the busy flag returns without checking and without a
    // message.
    if (m_busy) co_return;
    setBusy(true);
    m_restoringAccount = true;
    const bool wasUnconfirmed = accountUnconfirmed();
    if (wasUnconfirmed) setLoading(true);
    // The model may be destroyed during any co_await, so self is tested after each one before a
    // member is touched.
    QPointer<NotesModel> self(this);
    AccountCheckOutcome outcome = co_await checkSavedAccount();
    if (!self) co_return;
    // A stale outcome gives no verdict on the account, for example because the account changed
    // during the request. One more check covers the account that is current now; a second stale
    // outcome is accepted.
    if (outcome.kind == AccountCheckOutcome::Kind::stale && !isLocal()) {
        outcome = co_await checkSavedAccount();
        if (!self) co_return;
    }
    if (outcome.kind == AccountCheckOutcome::Kind::failed) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            if (isRefusal(error)) {
                m_accountRetryRun.reset();
                std::optional<QString> signedOutUser;
                // Read before the withdrawal below, which may clear the session. The sign-out must
                // belong to this account generation and this user.
                if (m_pendingSignOut && m_pendingSignOut->generation == m_account.generation() && session()
                    && m_pendingSignOut->user == session()->user.id)
                    signedOutUser = m_pendingSignOut->user;
                withdrawUnconfirmedAccount();
                // The withdrawal can decline, for instance over unsaved drafts; the session then
                // remains and the refusal is shown instead. The vault is cleared only if it still
                // holds the user who was signing out, so another user's saved account survives.
                if (signedOutUser && !session()) {
                    const auto saved = restoredOrNone(*m_service.vault());
                    if (saved && saved->user.id == *signedOutUser) {
                        try {
                            m_service.vault()->clear();
                        } catch (const std::exception&) {}
                    }
                    setMessage(QString());
                    setNeedsSignIn(false);
                } else {
                    setMessage(safeMessage(error));
                }
            } else {
                // A failure that is no refusal keeps the saved account and schedules retries while
                // it is unconfirmed.
                if (accountUnconfirmed()) {
                    setAccountCheckFailed(true);
                    retryAccountCheckLater();
                }
                setMessage(safeMessage(error));
            }
        } catch (...) {}
    }
    if (wasUnconfirmed && !sessionConfirmed()) setLoading(false);
    setBusy(false);
    m_restoringAccount = false;
    runPendingSignOut();
}

// The check without the busy and loading states of restoreSession. Returns true while the account
// is still unconfirmed and was not refused. A passing failure schedules retries and shows no
// message; a refusal ends them and is shown.
QCoro::Task<bool> NotesModel::quietAccountCheck() {
    QPointer<NotesModel> self(this);
    const AccountCheckOutcome outcome = co_await checkSavedAccount();
    if (!self) co_return false;
    switch (outcome.kind) {
    case AccountCheckOutcome::Kind::stale:
        co_return false;
    case AccountCheckOutcome::Kind::done:
        co_return accountUnconfirmed();
    case AccountCheckOutcome::Kind::failed:
        break;
    }
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        if (isRefusal(error)) {
            m_accountRetryRun.reset();
            withdrawUnconfirmedAccount();
            setMessage(safeMessage(error));
            co_return false;
        }
    } catch (...) {}
    if (accountUnconfirmed()) retryAccountCheckLater();
    co_return accountUnconfirmed();
}

QCoro::Task<NotesModel::AccountCheckOutcome> NotesModel::checkSavedAccount() {
    QPointer<NotesModel> self(this);
    // A check already running for this generation is joined, so simultaneous callers share one
    // request. A check of an earlier generation is not joined, as it concerns an account since
    // replaced.
    if (m_accountCheck && m_accountCheck->generation == m_account.generation()) {
        const QUuid generation = m_accountCheck->generation;
        const auto task = m_accountCheck->task;
        AccountCheckOutcome outcome = co_await task.result();
        if (!self || staleFor(generation)) co_return AccountCheckOutcome{AccountCheckOutcome::Kind::stale, {}};
        co_return outcome;
    }
    const QUuid generation = m_account.generation();
    auto task = SharedTask<AccountCheckOutcome>::start([self, generation]() -> QCoro::Task<AccountCheckOutcome> {
        if (!self) co_return AccountCheckOutcome{AccountCheckOutcome::Kind::stale, {}};
        try {
            const bool confirmed = co_await self->confirmSavedAccount(generation);
            co_return AccountCheckOutcome{confirmed ? AccountCheckOutcome::Kind::done : AccountCheckOutcome::Kind::stale, {}};
        } catch (...) {
            // The exception travels inside the outcome, so each caller sharing the task can
            // examine it.
            co_return AccountCheckOutcome{AccountCheckOutcome::Kind::failed, std::current_exception()};
        }
    });
    m_accountCheck = AccountCheck{generation, task};
    AccountCheckOutcome outcome = co_await task.result();
    if (!self) co_return AccountCheckOutcome{AccountCheckOutcome::Kind::stale, {}};
    // Another caller may have stored a newer check during the wait; only this call's own entry is
    // removed.
    if (m_accountCheck && m_accountCheck->task.sameAs(task)) m_accountCheck.reset();
    if (staleFor(generation)) co_return AccountCheckOutcome{AccountCheckOutcome::Kind::stale, {}};
    co_return outcome;
}

// Returns true when the check reached a result, including an empty vault, and false when its
// result no longer applies; failures are thrown. Each continue requires attempt 1, so the loop
// runs at most twice, and the second round reads the vault again to pick up a replaced token.
QCoro::Task<bool> NotesModel::confirmSavedAccount(QUuid generation) {
    QPointer<NotesModel> self(this);
    for (int attempt = 1;; ++attempt) {
        const std::optional<AccountSession> saved = m_service.vault()->restore();
        if (!saved) {
            withdrawUnconfirmedAccount();
            co_return true;
        }
        // Drafts belong to the account that is open, so a saved account with another user or
        // tenant is not taken over while some are unsaved.
        if (session() && hasUnsavedDrafts() && !sameAccount(*saved, *session()))
            throw CloudError(QStringLiteral("Save or copy your drafts before changing accounts."), 0);

        std::optional<AccountIdentity> identity;
        std::exception_ptr requestFailure;
        try {
            identity = co_await m_service.request<AccountIdentity>(QStringLiteral("GET"), QStringLiteral("auth/whoami"),
                                                                   bearerOptions(saved->token, false));
        } catch (...) {
            requestFailure = std::current_exception();
        }
        if (!self) co_return false;
        if (requestFailure) {
            if (attempt == 1 && isRefusal(requestFailure)) {
                // The refusal may only mean that a renewal replaced this token during the request.
                // Any running renewal is awaited first, and its own failure is ignored because the
                // vault then shows whether a new token arrived.
                if (const auto running = m_account.runningRenewal(saved->token)) {
                    const auto task = *running;
                    try {
                        co_await task.result();
                    } catch (...) {}
                    if (!self) co_return false;
                }
                const auto again = restoredOrNone(*m_service.vault());
                // No saved session or the same token means that a second request could not fare
                // better, so the first refusal stands.
                if (!again || again->token == saved->token) std::rethrow_exception(requestFailure);
                if (staleFor(generation)) co_return false;
                continue;
            }
            std::rethrow_exception(requestFailure);
        }
        if (staleFor(generation)) co_return false;
        // The answer must name the same user and tenant as the saved session; an answer without a
        // user fails too.
        if (!identity->user || identity->user->id != saved->user.id || identity->tenant.id != saved->tenant.id)
            throw CloudError(QStringLiteral("Your account changed. Sign in again."), 401);

        const AccountSession confirmed = saved->with(identity->tenant);
        if (identity->tenant.plan != saved->tenant.plan || identity->tenant.name != saved->tenant.name) {
            try {
                const auto current = m_service.vault()->restore();
                // Written back only if the vault still holds the token that was checked, so a
                // session saved meanwhile is not overwritten. A failed write is ignored: the
                // confirmed session is published either way.
                if (current && current->token == saved->token) m_service.vault()->save(confirmed);
            } catch (const std::exception&) {}
        }

        AccountSession publish = confirmed;
        const auto expiry = InternetDateTime::parse(saved->expiresAt, InternetDateTime::Fraction::required);
        // An expiry 20 hours away gives 72,000 seconds, below 86,400, and renews; 30 hours gives
        // 108,000 and does not. A past expiry gives a negative number and renews as well, while
        // one that cannot be parsed skips the renewal.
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
                if (attempt == 1 && isRefusal(renewFailure)) {
                    // A refused renewal is forgiven once if the token was replaced in the
                    // meantime; the next round then checks the replacement.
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
            if (staleFor(generation)) co_return false;
            publish = *renewed;
        }

        // No co_await lies between the last test of the generation and these calls, so the account
        // cannot change in between. The refresh follows them and so runs with the confirmed
        // session.
        setSession(publish);
        setSessionConfirmed(true);
        setAccountCheckFailed(false);
        setNeedsSignIn(false);
        setMessage(QString());
        co_await refresh();
        if (!self) co_return false;
        // Not awaited, so finishing open sessions does not delay the result. The model is passed
        // as a parameter because parameters live in the coroutine's frame, whereas captures would
        // die with the temporary lambda.
        [](QPointer<NotesModel> model) -> QCoro::Task<> {
            if (!model) co_return;
            co_await model->cloudTalk().finishOpenSessions();
        }(self);
        co_await cloudRecord().accountConfirmed();
        co_return true;
    }
}

// Does nothing for a confirmed account, unsaved drafts or busy voice work, so a caller that needs
// the session gone must test session() afterwards.
void NotesModel::withdrawUnconfirmedAccount() {
    if (!accountUnconfirmed() || hasUnsavedDrafts() || voice().isBusy()) return;
    resetWorkspace();
    setSession(std::nullopt);
}

// ---- Retries ---------------------------------------------------------------------

void NotesModel::retryAccountCheckLater() {
    // One run at a time: m_accountRetryRun holds the identifier of the current one. An empty list
    // of delays means no retries.
    if (m_accountRetryRun || m_account.retry().delays.empty()) return;
    const QUuid run = QUuid::createUuid();
    m_accountRetryRun = run;
    [](QPointer<NotesModel> model, QUuid run) -> QCoro::Task<> {
        if (!model) co_return;
        co_await model->runAccountRetries(run);
    }(QPointer<NotesModel>(this), run);
}

QCoro::Task<> NotesModel::runAccountRetries(QUuid run) {
    QPointer<NotesModel> self(this);
    // A copy, because the loop walks the list across suspensions.
    const std::vector<double> delays = m_account.retry().delays;
    auto settled = [this] { return !accountUnconfirmed(); };
    for (const double delay : delays) {
        co_await m_account.retry().pause(delay);
        if (!self) co_return;
        // Clearing or replacing m_accountRetryRun is how a run is ended from outside. If run A is
        // cleared during its pause and B starts, A wakes, finds B's identifier and stops.
        if (m_accountRetryRun != run || settled()) break;
        const AccountCheckOutcome outcome = co_await checkSavedAccount();
        if (!self) co_return;
        if (outcome.kind == AccountCheckOutcome::Kind::stale) break;
        if (outcome.kind == AccountCheckOutcome::Kind::failed && isRefusal(outcome.error)) {
            m_accountRetryRun.reset();
            withdrawUnconfirmedAccount();
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                setMessage(safeMessage(error));
            } catch (...) {}
            break;
        }
        // While this run still owns the mark, the call returns at once. If the mark was cleared
        // during the check, it starts a new run, and the identifier test below ends this one.
        if (outcome.kind == AccountCheckOutcome::Kind::failed && accountUnconfirmed()) retryAccountCheckLater();
        if (settled()) break;
        if (m_accountRetryRun != run) break;
    }
    // Only the run's own mark is removed, so a newer run keeps its own.
    if (m_accountRetryRun == run) m_accountRetryRun.reset();
}

} // namespace vellora
